// The root window's routing of mouse, wheel, key and drop input to a small
// tree of controls, with the native window faked.

#include "QZFramework/Application/RootWindow.h"

#include "QZFramework/Application/OSWindow.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "Support/FakeFrameworkApp.h"
#include "Support/FakeRootWindow.h"
#include "Support/Platform/InputSimulator.h"
#include "Support/TestControl.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QZ {
namespace {

using Log = std::vector<std::string>;

// A control at a rectangle of its parent, opaque everywhere, that writes down
// the input it receives.
class Probe : public test::TestControl {
public:
  // Gives the probe an empty layout descriptor, sets its bounds directly in its parent's
  // coordinates, adds one null look with weight 1 and passes false for both focus flags.
  Probe(const RCPtr<LControl>& parent, const char16_t* name, const RectT<double>& bounds, Log* log)
      : TestControl(parent, WideString(name)), mLog(log) {
    SetLayout(MakeRCPtr<LLayoutDescriptor>());
    mBounds = bounds;
    AddLook(RCPtr<LLook>());
    SetLookWeight(0, 1.0f, true);
    SetFocusFlags(false, false);
  }

  std::uint32_t GetLookColorAtPoint(const PointT<std::int32_t>&, std::int32_t) const override {
    return 0xFF000000u;
  }
  // Logs the button, the double-click flag and the point in the probe's own coordinates. For
  // example, window point (20, 30) on a, whose origin is (10, 10), logs "down(1,0,10,20)". It then
  // returns TestControl's result, so the base handling still runs.
  QZRESULT OnMouseDown(const RCPtr<LMouseButtonParam>& param) override {
    Add("down(" + std::to_string(param->mButton) + "," + std::to_string(param->mDoubleClick) + "," +
        std::to_string(param->mPoint.x) + "," + std::to_string(param->mPoint.y) + ")");
    return TestControl::OnMouseDown(param);
  }
  QZRESULT OnMouseUp(const RCPtr<LMouseButtonParam>& param) override {
    Add("up(" + std::to_string(param->mButton) + "," + std::to_string(param->mDoubleClick) + "," +
        std::to_string(param->mPoint.x) + "," + std::to_string(param->mPoint.y) + ")");
    return TestControl::OnMouseUp(param);
  }
  QZRESULT OnMouseEnter() override {
    Add("enter");
    return TestControl::OnMouseEnter();
  }
  QZRESULT OnMouseLeave() override {
    Add("leave");
    return TestControl::OnMouseLeave();
  }
  // The wheel step is not passed to the base class, so the root window sees mWheelResult. The
  // tests show that the default 1 lets the step go on to the focused control, while S_OK stops it
  // there.
  QZRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override {
    Add("wheel(" + std::to_string(param->mDirection) + "," + std::to_string(param->mPoint.x) + ")");
    return mWheelResult;
  }
  // The virtual key is logged in decimal, so key 0x4F is written as "key(79)" and 0x41 as
  // "key(65)".
  void OnKey(const RCPtr<LKeyParam>& key) override {
    Add("key(" + std::to_string(key->mKey.GetVirtualKey()) + ")");
  }
  // Logs the file count, or 0 for a null list, and answers with mTakesFiles.
  bool CanDrop(const RCPtr<LDropFileList>& files) override {
    Add("canDrop(" + std::to_string(files ? files->GetCount() : 0) + ")");
    return mTakesFiles;
  }
  QZRESULT Drop(const RCPtr<LDropFileList>& files) override {
    Add("drop(" + std::to_string(files ? files->GetCount() : 0) + ")");
    return S_OK;
  }

  // Only logs the request, so the tests can see each show and hide without a real tooltip.
  QZRESULT CreateToolTip(bool show) override {
    Add(show ? "showTip" : "hideTip");
    return S_OK;
  }
  // The "TOOLTIP" and "USE_PARENT_TOOLTIP" values a skin would give.
  void SetToolTip(const char16_t* text, bool useParent) {
    mToolTipText = WideString(text);
    mUseParentToolTip = useParent;
  }

  // Each entry is prefixed with the control's name and a dot, as in "a.enter", which is what Of()
  // filters on. Nothing is logged when mLog is null.
  void Add(const std::string& what) {
    if (mLog)
      mLog->push_back(GetName().ToNarrow().GetChars() + std::string(".") + what);
  }

  // The value returned from OnMouseWheel; see the note there on 1 and S_OK.
  QZRESULT mWheelResult = 1;
  bool mTakesFiles = true;
  Log* mLog;
};

class RootWindowRoutingTest : public ::testing::Test {
protected:
  // Resets the live-control counter so that TearDown can check every probe made here is released.
  void SetUp() override {
    test::TestControl::sLive = 0;
    mFactory = MakeRCPtr<LControlFactory>(WideString(u"App"));
    // The app holds only a raw pointer to the factory; mFactory keeps it alive for the whole test.
    mApp.mControlFactory = mFactory.Get();
    // The fake native window is active, has the keyboard focus and is 200 by 200. Without activity
    // the root window drops input, as one test below shows.
    mNative.mActive = true;
    mNative.mHasFocus = true;
    mNative.mClientSize = {200, 200};
    // The root window is created with a null renderer; these tests only route input.
    mRoot = LRootWindow::Create(RCPtr<LRenderer>(), &mNative);
    // top has no parent and covers the whole client area. a covers x 10..60 and b covers x
    // 100..150, both at y 10..60, so points outside them fall to top alone.
    const RCPtr<Probe> top = MakeRCPtr<Probe>(RCPtr<LControl>(), u"top", RectT<double>{0, 0, 200, 200}, &mLog);
    mA = MakeRCPtr<Probe>(top, u"a", RectT<double>{10, 10, 50, 50}, &mLog);
    mB = MakeRCPtr<Probe>(top, u"b", RectT<double>{100, 10, 50, 50}, &mLog);
    ASSERT_EQ(mRoot->SetRootControl(top), S_OK);
    mTop = top;
    // Clears whatever installing the tree logged, so each test starts from an empty log.
    mLog.clear();
  }
  // The probes and the root window are released before the live count is checked; a nonzero count
  // means something still holds a control.
  void TearDown() override {
    mA = RCPtr<Probe>();
    mB = RCPtr<Probe>();
    mTop = RCPtr<Probe>();
    mRoot = RCPtr<LRootWindow>();
    EXPECT_EQ(test::TestControl::sLive, 0) << "controls left alive";
  }

  // A press or a release as the native window hands it over, with the buttons held.
  void Press(std::uint32_t button, PointT<std::int32_t> point, bool doubleClick = false) {
    // The button bit is set before the dispatch, so the root window reads the held buttons just as
    // a native press would report them.
    mNative.mButtons |= button;
    mNative.mCursorPosition = point;
    mRoot->DispatchMouseButton(doubleClick ? kMouseActionDoubleClick : kMouseActionPress, button, 0, point, 0);
  }
  void Release(std::uint32_t button, PointT<std::int32_t> point) {
    // The bit is cleared before the dispatch, so at the release the button no longer counts as
    // held.
    mNative.mButtons &= ~button;
    mNative.mCursorPosition = point;
    mRoot->DispatchMouseButton(kMouseActionRelease, button, 0, point, 0);
  }
  void Move(PointT<std::int32_t> point) {
    mNative.mCursorPosition = point;
    mRoot->DispatchMouseMove(point, 0, 0);
  }
  // The entries of one control.
  Log Of(const std::string& name) const {
    Log entries;
    for (const std::string& entry : mLog) {
      // rfind with position 0 is a prefix test on name plus dot, so "a" never picks up "b." or
      // "top." entries.
      if (entry.rfind(name + ".", 0) == 0)
        entries.push_back(entry.substr(name.size() + 1));
    }
    return entries;
  }

  test::FakeFrameworkApp mApp;
  RCPtr<LControlFactory> mFactory;
  test::FakeWindowOSServices mNative;
  RCPtr<LRootWindow> mRoot;
  RCPtr<Probe> mTop;
  RCPtr<Probe> mA;
  RCPtr<Probe> mB;
  Log mLog;
};

TEST_F(RootWindowRoutingTest, ADoubleClickIsPressReleasePressReleaseWithTheFlagOnTheSecondPair) {
  // The first press also makes a the hovered control, which is why "enter" comes first without any
  // Move.
  Press(kMouseButtonLeft, {20, 30});
  Release(kMouseButtonLeft, {20, 30});
  Press(kMouseButtonLeft, {20, 30}, true);
  Release(kMouseButtonLeft, {20, 30});
  // Window point (20, 30) minus a's origin (10, 10) gives (10, 20). Only the pair sent as a double
  // click carries flag 1.
  const Log expected = {"enter", "down(1,0,10,20)", "up(1,0,10,20)", "down(1,1,10,20)", "up(1,1,10,20)"};
  EXPECT_EQ(Of("a"), expected);
  EXPECT_EQ(mRoot->GetDoubleClickPending(), 0u);
}

// The pointer leaving a while a holds the capture ends a's hover without starting b's. The release
// outside the window still goes to a: (300, -40) minus (10, 10) is (290, -50). The release then
// ends the capture.
TEST_F(RootWindowRoutingTest, TheCaptureHolderGetsTheReleaseOutsideAndIsTheOnlyHover) {
  Press(kMouseButtonLeft, {20, 20});
  ASSERT_EQ(mRoot->GetCaptureControl(), RCPtr<LControl>(mA));
  Move({120, 20}); // over b: a stops hovering, b does not start
  EXPECT_FALSE(mRoot->GetHoverControl());
  Move({30, 30}); // back over a
  EXPECT_EQ(mRoot->GetHoverControl(), RCPtr<LControl>(mA));
  Release(kMouseButtonLeft, {300, -40}); // outside the window
  const Log expected = {"enter", "down(1,0,10,10)", "leave", "enter", "up(1,0,290,-50)"};
  EXPECT_EQ(Of("a"), expected);
  EXPECT_TRUE(Of("b").empty());
  EXPECT_FALSE(mRoot->GetCaptureControl());
}

TEST_F(RootWindowRoutingTest, HoverFollowsThePointerAndTheWindowLosingTheFocusEndsIt) {
  // The pointer moves over a, then b, then only top. Each control gets one enter and one leave,
  // and top's leave comes from the focus loss.
  Move({20, 20});
  Move({120, 20});
  Move({190, 190}); // over the top control only
  mRoot->OnWindowFocusLost();
  EXPECT_EQ(Of("a"), (Log{"enter", "leave"}));
  EXPECT_EQ(Of("b"), (Log{"enter", "leave"}));
  EXPECT_EQ(Of("top"), (Log{"enter", "leave"}));
  EXPECT_FALSE(mRoot->GetHoverControl());
}

TEST_F(RootWindowRoutingTest, InputIsDroppedWhileTheWindowIsNotActive) {
  // With the native window inactive, the press, the move and the wheel step all log nothing, and
  // no capture is taken.
  mNative.mActive = false;
  Press(kMouseButtonLeft, {20, 20});
  Move({120, 20});
  mRoot->DispatchMouseWheel({20, 20}, 0, kWheelUp);
  EXPECT_TRUE(mLog.empty());
  EXPECT_FALSE(mRoot->GetCaptureControl());
}

TEST_F(RootWindowRoutingTest, AnUnusedWheelStepGoesToTheFocusWithClientCoordinates) {
  // The focus goes to b while the pointer is over a, so the two targets of a wheel step differ.
  ASSERT_EQ(mB->SetFocus(true), S_OK);
  ASSERT_EQ(mRoot->GetFocusedControl(), RCPtr<LControl>(mB));
  mLog.clear();
  // a is hovered and returns 1, so b (the focus) gets the step too. Both log x 20, the client
  // coordinate; it is not made relative to a's or b's origin. kWheelUp is logged as direction 1.
  mRoot->DispatchMouseWheel({20, 20}, 0, kWheelUp);
  EXPECT_EQ(Of("a"), (Log{"enter", "wheel(1,20)"}));
  EXPECT_EQ(Of("b"), (Log{"wheel(1,20)"}));

  mLog.clear();
  // With a returning S_OK, the step stops at a and b logs nothing; kWheelDown is logged as
  // direction 0.
  mA->mWheelResult = S_OK;
  mRoot->DispatchMouseWheel({20, 20}, 0, kWheelDown);
  EXPECT_EQ(Of("a"), (Log{"wheel(0,20)"}));
  EXPECT_TRUE(Of("b").empty());
}

TEST_F(RootWindowRoutingTest, KeysGoToTheFocusOnlyAndQueuedKeysInTheIdlePass) {
  // Installing the tree in a window with the keyboard focus gave the first control the focus.
  EXPECT_EQ(mRoot->GetFocusedControl(), RCPtr<LControl>(mA));
  // Losing the window focus clears the focused control but remembers a as the previous one, which
  // RestoreFocus later gives the focus back to.
  mRoot->OnWindowFocusLost();
  EXPECT_FALSE(mRoot->GetFocusedControl());
  EXPECT_EQ(mRoot->GetPreviousFocusControl(), RCPtr<LControl>(mA));
  mLog.clear();
  const RCPtr<LKeyParam> key = LKeyParam::Create(KeyCode(0x4F, true, 0, kModifierCtrl), 1);
  mRoot->DispatchKey(key); // nobody has the focus: dropped
  EXPECT_TRUE(mLog.empty());
  mRoot->RestoreFocus();
  EXPECT_EQ(mRoot->GetFocusedControl(), RCPtr<LControl>(mA));
  mLog.clear();
  // DispatchKey delivers at once, while QueueKey holds the key until the next idle pass, as the
  // two checks around ProcessIdle show.
  mRoot->DispatchKey(key);
  mRoot->QueueKey(LKeyParam::Create(KeyCode(0x41, true, 0, 0), 1));
  EXPECT_EQ(Of("a"), (Log{"key(79)"}));
  (void)mRoot->ProcessIdle(false);
  EXPECT_EQ(Of("a"), (Log{"key(79)", "key(65)"}));
  EXPECT_TRUE(Of("b").empty());
}

TEST_F(RootWindowRoutingTest, TheHoveredTipOwnerShowsItsTipAndAPressAWheelStepOrAKeyHidesIt) {
  // inner covers window x 10..30 inside a, and plain covers x 100..120 inside b, so the pointer
  // can sit on a child with or without its own tip.
  const RCPtr<Probe> inner = MakeRCPtr<Probe>(mA, u"inner", RectT<double>{0, 0, 20, 20}, &mLog);
  const RCPtr<Probe> plain = MakeRCPtr<Probe>(mB, u"plain", RectT<double>{0, 0, 20, 20}, &mLog);
  mA->SetToolTip(u"from a", false);
  inner->SetToolTip(u"", true);
  plain->SetToolTip(u"", false);
  mB->SetToolTip(u"from b", false);
  // Collects only the tip entries and clears the whole log, so each check sees just what the last
  // steps produced.
  const auto tips = [this] {
    Log entries;
    for (const std::string& entry : mLog)
      if (entry.find("Tip") != std::string::npos)
        entries.push_back(entry);
    mLog.clear();
    return entries;
  };
  // At (15, 15) the pointer is over inner, which uses its parent's tip, so a becomes the owner and
  // shows its tip.
  Move({15, 15}); // inner, which uses its parent's tip
  EXPECT_EQ(tips(), Log{"a.showTip"});
  EXPECT_EQ(mRoot->GetToolTipOwner(), RCPtr<LControl>(mA));
  Move({40, 40}); // a itself: the same owner, nothing new
  EXPECT_EQ(tips(), Log{});
  // plain has no text and does not use its parent's tip, so a's tip is hidden and b's is not
  // shown.
  Move({105, 15}); // plain uses no parent's tip and has none
  EXPECT_EQ(tips(), Log{"a.hideTip"});
  Move({140, 40});
  EXPECT_EQ(tips(), Log{"b.showTip"});

  // Each of these four inputs hides b's tip once, but b stays the owner.
  Press(kMouseButtonLeft, {140, 40});
  Release(kMouseButtonLeft, {140, 40});
  mRoot->DispatchMouseWheel({140, 40}, 0, kWheelUp);
  mRoot->DispatchKey(LKeyParam::Create(KeyCode(0x41, true, 0, 0), 1));
  EXPECT_EQ(tips(), (Log{"b.hideTip", "b.hideTip", "b.hideTip", "b.hideTip"}))
      << "the press, the release, the wheel step and the key; b stays the owner";
  EXPECT_EQ(mRoot->GetToolTipOwner(), RCPtr<LControl>(mB));
}

TEST_F(RootWindowRoutingTest, ADropReachesTheControlUnderThePointAndTheAnswerIsKeptPerTarget) {
  auto files = MakeRCPtr<LDropFileList>();
  (void)files->InsertItem(0, WideString(u"/tmp/a.pvp"));
  mRoot->SetDropData(files);
  // a accepts, and moving within a does not ask again: a logs a single canDrop.
  EXPECT_TRUE(mRoot->UpdateDropTarget({20, 20}));
  EXPECT_TRUE(mRoot->UpdateDropTarget({25, 25})); // same control: the answer kept
  EXPECT_EQ(mRoot->Drop(), S_OK);
  // Clearing between the two drags drops the old target, so b is asked afresh.
  mRoot->ClearDrop();
  mB->mTakesFiles = false;
  mRoot->SetDropData(files);
  // b refuses, so the update reports false and no drop follows.
  EXPECT_FALSE(mRoot->UpdateDropTarget({120, 20}));
  mRoot->ClearDrop();
  EXPECT_EQ(Of("a"), (Log{"canDrop(1)", "drop(1)"}));
  EXPECT_EQ(Of("b"), (Log{"canDrop(1)"}));
  EXPECT_FALSE(mRoot->GetDropTarget());
  EXPECT_FALSE(mRoot->GetDropData());
  // With no data and no target left after ClearDrop, Drop fails with E_FAIL.
  EXPECT_EQ(mRoot->Drop(), E_FAIL);
}

TEST_F(RootWindowRoutingTest, TabWithOneWindowWrapsTheFocusInsideIt) {
  // There is only this root window, so Tab moves the focus among its own controls: forward lands
  // on a and Shift+Tab on b.
  mRoot->TabToNextWindow(LKeyParam::Create(KeyCode(0x09, true, 0, 0), 1));
  EXPECT_EQ(mRoot->GetFocusedControl(), RCPtr<LControl>(mA));
  mRoot->TabToNextWindow(LKeyParam::Create(KeyCode(0x09, true, 0, kModifierShift), 1));
  EXPECT_EQ(mRoot->GetFocusedControl(), RCPtr<LControl>(mB));
}

// The whole way: events pushed into the window system's queue, the native
// window, the root window and the controls.
class NativeInputTest : public ::testing::Test {
protected:
  // The offscreen window system must already be running. Modifiers are cleared so keys and clicks
  // carry none unless a test sets them.
  void SetUp() override {
    ASSERT_TRUE(mSystem.IsStarted());
    mSimulator.SetModifiers(0);
    test::TestControl::sLive = 0;
    mFactory = MakeRCPtr<LControlFactory>(WideString(u"App"));
    mApp.mControlFactory = mFactory.Get();
    OSWindow::SCreateParams params;
    // The window's client area is placed at (100, 100) and is 200 by 200. The simulated points are
    // in client coordinates, as the logged points show.
    params.clientBounds = {100, 100, 200, 200};
    mWindow = OSWindow::Create(params);
    ASSERT_NE(mWindow, nullptr);
    ASSERT_EQ(mWindow->AttachRenderer(RCPtr<LRenderer>()), S_OK);
    const RCPtr<Probe> top = MakeRCPtr<Probe>(RCPtr<LControl>(), u"top", RectT<double>{0, 0, 200, 200}, &mLog);
    mA = MakeRCPtr<Probe>(top, u"a", RectT<double>{10, 10, 50, 50}, &mLog);
    ASSERT_EQ(mWindow->GetRootWindow()->SetRootControl(top), S_OK);
    mId = mWindow->GetPlatformWindow().GetId();
    // A simulated focus gain, pumped through, makes the window active; without it the input is
    // dropped, as the last test shows.
    ASSERT_TRUE(mSimulator.Change(mId, test::SimulatedWindowChange::kFocusGained));
    OSWindow::PumpWindowEvents();
    mLog.clear();
  }
  void TearDown() override {
    mA = RCPtr<Probe>();
    if (mWindow)
      mWindow->DestroyWindow();
    EXPECT_EQ(test::TestControl::sLive, 0) << "controls left alive";
    // Takes the window events still queued, so they cannot reach the next test's window.
    test::OffscreenWindowSystem::TakeWindowEvents();
  }
  Log Of(const std::string& name) const {
    Log entries;
    for (const std::string& entry : mLog) {
      if (entry.rfind(name + ".", 0) == 0)
        entries.push_back(entry.substr(name.size() + 1));
    }
    return entries;
  }

  test::OffscreenWindowSystem mSystem;
  test::InputSimulator mSimulator;
  test::FakeFrameworkApp mApp;
  RCPtr<LControlFactory> mFactory;
  OSWindow* mWindow = nullptr;
  Platform::WindowId mId = Platform::kNoWindow;
  RCPtr<Probe> mA;
  Log mLog;
};

TEST_F(NativeInputTest, ClicksDoubleClicksAndAReleaseOutsideReachTheControl) {
  ASSERT_TRUE(mWindow->IsActive());
  ASSERT_TRUE(mSimulator.MovePointer(mId, {20, 30}));
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, {20, 30}));
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {20, 30}));
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, {20, 30}, 2));
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {20, 30}, 2));
  OSWindow::PumpWindowEvents();
  // Press and release with count 2 arrive with the double-click flag. The points are client
  // coordinates made relative to a: (20, 30) becomes (10, 20).
  EXPECT_EQ(Of("a"), (Log{"enter", "down(1,0,10,20)", "up(1,0,10,20)", "down(1,1,10,20)", "up(1,1,10,20)"}));

  // Pressed on the control, released outside the window: the release is the control's.
  mLog.clear();
  // (Pumped step by step: the simulated buttons are those held now, not at the event.)
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, {20, 30}));
  OSWindow::PumpWindowEvents();
  ASSERT_TRUE(mSimulator.MovePointer(mId, {-30, -40}));
  OSWindow::PumpWindowEvents();
  // Moving outside logged a's leave, but the native window keeps the capture while the button is
  // held.
  EXPECT_TRUE(mWindow->HasCaptureFlag());
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {-30, -40}));
  OSWindow::PumpWindowEvents();
  EXPECT_FALSE(mWindow->HasCaptureFlag());
  // The release at (-30, -40) still reaches a, as (-40, -50) relative to a's origin.
  EXPECT_EQ(Of("a"), (Log{"down(1,0,10,20)", "leave", "up(1,0,-40,-50)"}));
  EXPECT_FALSE(mWindow->GetRootWindow()->GetCaptureControl());
}

TEST_F(NativeInputTest, WheelNotchesAndKeysArriveWithTheirValues) {
  ASSERT_TRUE(mSimulator.Wheel(mId, Platform::WheelAxis::kVertical, 60, {20, 30}));
  ASSERT_TRUE(mSimulator.Wheel(mId, Platform::WheelAxis::kVertical, 60, {20, 30}));
  ASSERT_TRUE(mSimulator.Wheel(mId, Platform::WheelAxis::kVertical, -130, {20, 30}));
  ASSERT_TRUE(mSimulator.Key(mId, 0x41, true));
  ASSERT_TRUE(mSimulator.Key(mId, 0x41, true, true));
  OSWindow::PumpWindowEvents();
  // a leaves the wheel steps unused, so a (the focus) gets each one twice.
  EXPECT_EQ(Of("a"),
            (Log{"enter", "wheel(1,20)", "wheel(1,20)", "wheel(0,20)", "wheel(0,20)", "key(65)", "key(65)"}));
  EXPECT_EQ(mWindow->GetWheelAccumulator(0), -10);
}

TEST_F(NativeInputTest, ADroppedBatchReachesTheControlUnderThePointerAndLeavesNothingBehind) {
  ASSERT_TRUE(mSimulator.MovePointer(mId, {20, 30}));
  OSWindow::PumpWindowEvents();
  mLog.clear();
  // The pointer already sits over a, so both files go to a in one canDrop and one drop.
  ASSERT_TRUE(mSimulator.DropFiles(mId, {"/tmp/a.pvp", "/tmp/b.pvp"}));
  OSWindow::PumpWindowEvents();
  Log drops;
  for (const std::string& entry : mLog) {
    // "rop(" matches both "canDrop(" and "drop(" entries.
    if (entry.find("rop(") != std::string::npos)
      drops.push_back(entry.substr(entry.find('.') + 1));
  }
  EXPECT_EQ(drops, (Log{"canDrop(2)", "drop(2)"}));
  EXPECT_FALSE(mWindow->GetRootWindow()->GetDropData());
  EXPECT_FALSE(mWindow->GetRootWindow()->GetDropTarget());
}

TEST_F(NativeInputTest, AWindowThatIsNotActiveDropsTheInput) {
  // Losing the focus makes the window inactive, so the click that follows never reaches a.
  ASSERT_TRUE(mSimulator.Change(mId, test::SimulatedWindowChange::kFocusLost));
  OSWindow::PumpWindowEvents();
  mLog.clear();
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, {20, 30}));
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {20, 30}));
  OSWindow::PumpWindowEvents();
  EXPECT_TRUE(Of("a").empty());
}

} // namespace
} // namespace QZ
