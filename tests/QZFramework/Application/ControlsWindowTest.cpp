// The standard controls from a skin in a real window under the offscreen
// driver, driven by simulated pointer and key events and the application's
// clock: the button's looks, toggle, radio, autorepeat and simulated clicks,
// Tab through nested panels, keys that climb the panels to the siblings and
// the application's hot keys, and a truncated label's tool tip.

#include "QZFramework/Application/SkinWindowFixture.h"

#include "QZFramework/ControlBase/InputParams.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/ToolTip.h"
#include "QZFramework/Notification/Notification.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace QZ {
namespace {

// The edge label at (240, 110), 60 by 40, reaches the window's right and bottom edges, where the
// tip test needs it.
constexpr std::int32_t kWidth = 300;
constexpr std::int32_t kHeight = 150;

constexpr std::uint32_t kGray = 0xFF808080;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;

// One colour per button look that the tests tell apart; the rest are gray.
struct SLookColor {
  const char* name;
  std::uint32_t argb;
};
// Entries are indexed by button look, and Look(i) gives the pixel expected for look i. From the
// tests' messages, 0 is plain, 1 hover, 5 focused and pressed, 10 on and focused, 11 on, focused
// and hovered, 6 disabled and 13 disabled and on. Indexes 0, 8, 9 and 12 are all gray and cannot
// be told apart.
constexpr SLookColor kButtonLooks[14] = {
    {"Gray", kGray},      {"Green", 0xFF00FF00},   {"Red", kRed},         {"Blue", 0xFF0000FF},
    {"Cyan", 0xFF00FFFF}, {"Magenta", 0xFFFF00FF}, {"White", kWhite},     {"Yellow", 0xFFFFFF00},
    {"Gray", kGray},      {"Gray", kGray},         {"Black", 0xFF000000}, {"Orange", 0xFFFF8000},
    {"Gray", kGray},      {"Purple", 0xFF800080},
};

// Eight upper-case hex digits plus the terminator fill the 9-byte buffer; for example, 0xFF00FF00
// gives "FF00FF00".
std::string Hex(std::uint32_t argb) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", argb);
  return text;
}

// Every button shares skin "s" and the fourteen-look list. The params text goes in before the Skin
// element.
std::string Button(const char* name, int x, int y, int w, int h, const std::string& params = "") {
  return "<SubControl Class=\"Framework.Button\" Name=\"" + std::string(name) + "\" XPositionAbs=\"" +
         std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) +
         "\" YSizeAbs=\"" + std::to_string(h) + "\">" + params +
         "<Skin Name=\"s\" LookList=\"Button14\"/></SubControl>";
}

// extra is raw attribute text written after the size attributes, for example the tool tip's
// ClipToParent and Z_Order.
std::string Control(const char* cls, const char* name, int x, int y, int w, int h, const char* looks,
                    const std::string& children = "", const std::string& extra = "") {
  std::string text = "<SubControl Class=\"Framework." + std::string(cls) + "\" Name=\"" + name +
                     "\" XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) +
                     "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" + std::to_string(h) + "\" " + extra +
                     ">";
  return text + "<Skin Name=\"s\" LookList=\"" + looks + "\">" + children + "</Skin></SubControl>";
}

// Pairs become CreateParam elements in the given order, each holding its value as written.
std::string Params(std::initializer_list<std::pair<const char*, const char*>> params) {
  std::string text = "<CreateParamList>";
  for (const auto& [id, value] : params)
    text += "<CreateParam ID=\"" + std::string(id) + "\">" + value + "</CreateParam>";
  return text + "</CreateParamList>";
}

// The render fixture's looks with more solid colours, the fourteen-look button
// list and this window:
//   main panel > [outer panel > [first (toggle), nested panel > [a, b (radio)], d], after,
//                 caption and edge (labels)]
// with the top-level "toolTip" entry the controls' tips are made from.
std::string Skin() {
  // Each insertion goes just before a closing tag of the fixture's text. If a tag were absent,
  // find would return npos and std::string::insert would throw out_of_range.
  std::string text = test::RenderTreeSkinText();
  std::string colorizers, parts, looks;
  for (const SLookColor& color : kButtonLooks) {
    const std::string name = color.name;
    // Gray, Red, Green, Blue and White are not defined again here, and a name already added is
    // skipped, so each new colour gets one colorizer, part and look.
    if (name == "Gray" || name == "Red" || name == "Green" || name == "Blue" || name == "White" ||
        looks.find("\"" + name + "Look\"") != std::string::npos)
      continue;
    colorizers += "<Colorizer Name=\"" + name + "\" ColorType=\"SolidFill\" Color=\"" + Hex(color.argb) + "\"/>";
    parts += "<Part Name=\"" + name + "Fill\" ColorizerName=\"" + name +
             "\" Width=\"10\" Height=\"10\" ResizeType=\"Stretch\"/>";
    looks += "<Look Name=\"" + name + "Look\"><ClientPart Name=\"" + name +
             "Fill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/></Look>";
  }
  // Each of the 14 indexes names its colour's look, so the repeated Gray entries share one look.
  std::string list = "<LookList Name=\"Button14\" NumLooks=\"14\">";
  for (int i = 0; i < 14; ++i)
    list += "<Look Name=\"" + std::string(kButtonLooks[i].name) + "Look\" Index=\"" + std::to_string(i) + "\"/>";
  list += "</LookList>";
  text.insert(text.find("</Colorizers>"), colorizers);
  text.insert(text.find("</Parts>"), parts);
  text.insert(text.find("</Looks>"), looks);
  text.insert(text.find("</LookLists>"), list);

  const std::string radio = Params({{"IS_RADIO", "True"}, {"AUTO_VALUE_SET", "True"}});
  // nested sits at x 50 inside outer, so a covers window x 50 to 70 and b covers x 80 to 100, both
  // over y 10 to 30. The tests click them at (55, 20) and (85, 20); first is at (20, 20), d at
  // (170, 20) and after at (20, 80).
  const std::string nested = Control("Panel", "nested", 50, 0, 100, 40, "White",
                                     Button("a", 0, 10, 20, 20, radio) + Button("b", 30, 10, 20, 20, radio));
  const std::string outer = Control("Panel", "outer", 0, 0, 200, 60, "White",
                                    Button("first", 10, 10, 30, 20, Params({{"AUTO_VALUE_SET", "true"}})) +
                                        nested + Button("d", 160, 10, 30, 20));
  const std::string main =
      Control("Panel", "main", 0, 0, kWidth, kHeight, "White",
              outer + Button("after", 10, 70, 30, 20) + Control("Label", "caption", 60, 70, 40, 20, "Gray") +
                  Control("Label", "edge", 240, 110, 60, 40, "Gray"));
  // The tip's 60 by 12 size matches the expected position (kWidth - 60, kHeight - 12) when it is
  // pushed inside at the corner.
  const std::string tip =
      Control("ToolTip", "toolTip", 0, 0, 60, 12, "Red", "", "ClipToParent=\"False\" Z_Order=\"9999\"");
  return test::WithSkins(text, "<Skin Name=\"Main\">" + main + tip + "</Skin>");
}

// Keeps every notification ID in arrival order, so tests can compare the order or count one ID.
class Log : public LNotificationClient {
public:
  std::int32_t Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override {
    mEntries.push_back(WideString(notification->GetID()).ToNarrow().GetChars());
    return 0;
  }
  int Count(const std::string& id) const {
    int count = 0;
    for (const std::string& entry : mEntries)
      count += entry == id ? 1 : 0;
    return count;
  }
  std::vector<std::string> mEntries;
};

class ControlsWindowTest : public test::SkinWindowFixture {
protected:
  void SetUp() override {
    SkinWindowFixture::SetUp();
    // The last hide time is reset so a tip hidden earlier cannot satisfy the 50 ms rule and make
    // the first tip of this test show at once.
    LToolTip::LastHideTime() = 0;
    OpenSkinWindow(Skin(), kWidth, kHeight);
    ASSERT_TRUE(DynamicCast<LPanel>(mMain));
    ASSERT_TRUE(mSimulator.Change(mId, test::SimulatedWindowChange::kFocusGained));
    ASSERT_TRUE(OSWindow::PumpWindowEvents());
    // TearDown unregisters this log from every control that Listen registered it on.
    mLog = MakeRCPtr<Log>();
  }
  void TearDown() override {
    for (const RCPtr<LControl>& control : mListened)
      control->UnregisterClientFromAll(mLog);
    mListened.clear();
    SkinWindowFixture::TearDown();
  }

  // Walks a dotted path from the main panel one name at a time; "outer.nested.a" goes to outer,
  // then nested, then a. A missing name makes control null, which ends the loop and returns null.
  template <class T = LButton>
  RCPtr<T> Find(const char16_t* path) {
    RCPtr<LControl> control = mMain;
    std::u16string rest = path;
    while (control && !rest.empty()) {
      const std::size_t dot = rest.find(u'.');
      control = control->FindChild(WideString(rest.substr(0, dot).c_str()));
      rest = dot == std::u16string::npos ? u"" : rest.substr(dot + 1);
    }
    return DynamicCast<T>(control);
  }
  void Listen(const RCPtr<LControl>& control) {
    for (const char16_t* id : {u"NID_LEFT_CLICK", u"NID_VALUE_CHANGE", u"NID_BUTTON_AUTOREPEAT"})
      control->RegisterClient(mLog, id);
    mListened.push_back(control);
  }
  void Move(Platform::WindowPoint point) {
    ASSERT_TRUE(mSimulator.MovePointer(mId, point));
    ASSERT_TRUE(OSWindow::PumpWindowEvents());
  }
  // With release false the button stays held, which the pressed-look, autorepeat and removal tests
  // need.
  void Click(Platform::WindowPoint point, bool release = true) {
    Move(point);
    ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, point));
    ASSERT_TRUE(OSWindow::PumpWindowEvents());
    if (release) {
      ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, point));
      ASSERT_TRUE(OSWindow::PumpWindowEvents());
    }
  }
  // Shift (0x10) is held around the key's press and release when shift is set.
  void Key(std::uint32_t virtualKey, bool shift = false) {
    if (shift) {
      ASSERT_TRUE(mSimulator.Key(mId, 0x10, true));
    }
    ASSERT_TRUE(mSimulator.Key(mId, virtualKey, true));
    ASSERT_TRUE(mSimulator.Key(mId, virtualKey, false));
    if (shift) {
      ASSERT_TRUE(mSimulator.Key(mId, 0x10, false));
    }
    ASSERT_TRUE(OSWindow::PumpWindowEvents());
  }
  // Returns "none" when no control has the focus.
  std::string Focused() {
    const RCPtr<LControl> focus = mWindow->GetRootWindow()->GetFocusedControl();
    return focus ? focus->GetName().ToNarrow().GetChars() : "none";
  }

  RCPtr<Log> mLog;
  std::vector<RCPtr<LControl>> mListened;
};

std::uint32_t Look(std::int32_t index) { return kButtonLooks[index].argb; }

// The focus is first put on "after", so "first" starts in its plain look 0 and its own click
// focuses it.
TEST_F(ControlsWindowTest, TheButtonsLookFollowsThePointerTheToggleFlipsAndARadioButtonTurnsTheOthersOff) {
  const RCPtr<LButton> first = Find(u"outer.first");
  const RCPtr<LButton> a = Find(u"outer.nested.a");
  const RCPtr<LButton> b = Find(u"outer.nested.b");
  ASSERT_TRUE(first && a && b);
  Listen(first);
  ASSERT_EQ(Find(u"after")->SetFocus(true), S_OK);
  EXPECT_EQ(PaintAndRead(20, 20), Look(0));
  Move({20, 20});
  EXPECT_EQ(PaintAndRead(20, 20), Look(1)) << "hover";
  Click({20, 20}, false);
  EXPECT_EQ(PaintAndRead(20, 20), Look(5)) << "focused and pressed";
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {20, 20}));
  EXPECT_EQ(PaintAndRead(20, 20), Look(11)) << "on, focused, hovered";
  // The toggle's value change is logged before its left click.
  EXPECT_EQ(mLog->mEntries, (std::vector<std::string>{"NID_VALUE_CHANGE", "NID_LEFT_CLICK"}));
  // The point (250, 30) lies outside every button, so first loses its hover look but keeps on and
  // focused.
  Move({250, 30});
  EXPECT_EQ(PaintAndRead(20, 20), Look(10)) << "on and focused";
  Click({20, 20});
  EXPECT_FALSE(first->IsOn()) << "a toggle flips back";

  // A press on b turns a off. A second press on b leaves it on.
  Click({55, 20});
  EXPECT_TRUE(a->IsOn());
  Click({85, 20});
  EXPECT_TRUE(b->IsOn());
  EXPECT_FALSE(a->IsOn());
  EXPECT_EQ(PaintAndRead(55, 20), Look(0));
  EXPECT_EQ(PaintAndRead(85, 20), Look(11));
  Click({85, 20});
  EXPECT_TRUE(b->IsOn()) << "a radio button stays on";

  // Disabling the nested panel changes the looks of both buttons in it.
  Find<LPanel>(u"outer.nested")->SetEnabled(false);
  EXPECT_EQ(PaintAndRead(55, 20), Look(6)) << "disabled";
  EXPECT_EQ(PaintAndRead(85, 20), Look(13)) << "disabled and on";
}

TEST_F(ControlsWindowTest, AutorepeatAndSimulatedClicksRunOnTheApplicationsClock) {
  const RCPtr<LButton> d = Find(u"outer.d");
  ASSERT_TRUE(d);
  Listen(d);
  d->SetAutoRepeat(true);
  // Time starts at 1000 for the press. The samples place the first repeat between 1299 and 1301
  // and the next between 1400 and 1402.
  mApp->mMilliseconds = 1000;
  Click({170, 20}, false);
  EXPECT_EQ(mLog->Count("NID_BUTTON_AUTOREPEAT"), 1) << "the press is the first repeat";
  for (const auto& [ms, repeats] : {std::pair{1299u, 1}, {1301u, 2}, {1400u, 2}, {1402u, 3}}) {
    SCOPED_TRACE(ms);
    IdleAt(ms);
    EXPECT_EQ(mLog->Count("NID_BUTTON_AUTOREPEAT"), repeats);
  }
  // After the release no repeat comes, even by 2000, and the release counts as one left click.
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {170, 20}));
  ASSERT_TRUE(OSWindow::PumpWindowEvents());
  IdleAt(2000);
  EXPECT_EQ(mLog->Count("NID_BUTTON_AUTOREPEAT"), 3);
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 1);
  d->SetAutoRepeat(false);

  // Enter on the focused button: the pressed look for 0.15 s, then the click.
  ASSERT_EQ(Focused(), "d");
  // The pointer is moved off d so hover does not change the look being read.
  Move({250, 30});
  Key(0x0D);
  EXPECT_TRUE(d->IsSimulatedClickPending());
  EXPECT_EQ(PaintAndRead(170, 20), Look(2));
  // The click is due 150 ms after the key at 2000, so it has not come by 2149 but has come by
  // 2151.
  IdleAt(2149);
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 1);
  IdleAt(2151);
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 2);
  EXPECT_EQ(PaintAndRead(170, 20), Look(3)) << "focused after the click";

  // "NID_SIMULATE_CLICK" is ignored while the button is disabled.
  const RCPtr<LNotification> simulate = LNotification::Create(u"NID_SIMULATE_CLICK");
  Find<LPanel>(u"outer")->SetEnabled(false);
  // Receive returns 1 whether the button is enabled or not, so the pending flag is what shows
  // whether the click was taken.
  EXPECT_EQ(d->Receive(RCPtr<LNotificationDistributor>(), simulate), 1);
  EXPECT_FALSE(d->IsSimulatedClickPending());
  Find<LPanel>(u"outer")->SetEnabled(true);
  EXPECT_EQ(d->Receive(RCPtr<LNotificationDistributor>(), simulate), 1);
  EXPECT_TRUE(d->IsSimulatedClickPending());
  IdleAt(2400);
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 3);
}

// Tab goes into nested, out to d, then up to after and wraps to first at the top; Shift+Tab from
// first goes back to after.
TEST_F(ControlsWindowTest, TabWalksTheNestedPanelsAndPassesAPanelOfDisabledButtonsBy) {
  ASSERT_EQ(Find(u"outer.first")->SetFocus(true), S_OK);
  for (const char* expected : {"a", "b", "d", "after", "first"}) {
    Key(0x09);
    EXPECT_EQ(Focused(), expected) << "labels are skipped; only the top wraps";
  }
  Key(0x09, true);
  EXPECT_EQ(Focused(), "after");

  // With both of nested's buttons disabled, Tab and Shift+Tab pass the panel by in both
  // directions.
  Find(u"outer.nested.a")->SetEnabled(false);
  Find(u"outer.nested.b")->SetEnabled(false);
  ASSERT_EQ(Find(u"outer.first")->SetFocus(true), S_OK);
  Key(0x09);
  EXPECT_EQ(Focused(), "d");
  Key(0x09, true);
  EXPECT_EQ(Focused(), "first");
}

TEST_F(ControlsWindowTest, UnusedKeysClimbThePanelsToASiblingsHotKeyAndToTheApplications) {
  const RCPtr<LButton> a = Find(u"outer.nested.a");
  Listen(a);
  // F5 on "a" clicks it, as a skin's local hot key would bind it.
  ASSERT_EQ(a->AddLocalHotKey(KeyCode(0x74, true, 0, 0), WideString(u"NID_SIMULATE_CLICK")), S_OK);
  // The local key is loaded after it is added, before any key is sent.
  ASSERT_EQ(a->LoadLocalHotKeys(), S_OK);
  ASSERT_EQ(
      mApp->GetGlobalHotKeyManager()->GetHotKeyMap().AddKey(KeyCode(0x77, true, 0, 0), WideString(u"NID_TEST_F8")),
      S_OK);
  // This log subscribes to the application's notification center, not to a control, so it is
  // unsubscribed at the end of the test rather than in TearDown.
  const RCPtr<Log> application = MakeRCPtr<Log>();
  application->Subscribe(RCPtr<LNotificationDistributor>(GetApplicationNotificationCenter().GetRaw()),
                         u"NID_TEST_F8");

  // From "after" in the main panel the key goes down through outer and nested.
  ASSERT_EQ(Find(u"after")->SetFocus(true), S_OK);
  // The simulated click's 150 ms runs from 1000, so by 1151 it has fired.
  mApp->mMilliseconds = 1000;
  Key(0x74);
  EXPECT_TRUE(a->IsSimulatedClickPending());
  EXPECT_EQ(Focused(), "a");
  IdleAt(1151);
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 1);

  // From "d" in outer: up one panel, then down into nested.
  ASSERT_EQ(Find(u"outer.d")->SetFocus(true), S_OK);
  Key(0x74);
  EXPECT_TRUE(a->IsSimulatedClickPending());
  // The second F5 comes after 1151, and its click has landed by 1400.
  IdleAt(1400);
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 2);

  // A key nobody binds climbs from "b" to the top and on to the application.
  ASSERT_EQ(Find(u"outer.nested.b")->SetFocus(true), S_OK);
  Key(0x77);
  IdleAt(1500);
  EXPECT_EQ(application->mEntries, std::vector<std::string>{"NID_TEST_F8"});
  application->UnsubscribeAll();
}

// The pointer reaches caption at 1000. The tip is still waiting at 1500 and shown at 1501, 20
// pixels below the pointer at (70, 95). The sampled pixel (75, 100) falls inside its 60 by 12
// area.
TEST_F(ControlsWindowTest, ATruncatedLabelsTipWaitsShowsBelowThePointerGoesAndTheNextComesAtOnce) {
  const RCPtr<LLabel> caption = Find<LLabel>(u"caption");
  const RCPtr<LLabel> edge = Find<LLabel>(u"edge");
  ASSERT_TRUE(caption && edge);
  static_cast<void>(caption->SetText(WideString(u"a caption much too long")));
  static_cast<void>(edge->SetText(WideString(u"another long one")));
  ASSERT_TRUE(caption->IsTextTruncated());

  mApp->mMilliseconds = 1000;
  Move({70, 75});
  const RCPtr<LToolTip> tip = DynamicCast<LToolTip>(caption->FindChild(WideString(u"toolTip")));
  ASSERT_TRUE(tip) << "made from the skin's entry by the base";
  EXPECT_TRUE(tip->GetText().IsEqual(u"a caption much too long"));
  EXPECT_EQ(tip->GetDisplayState(), LToolTip::kWaiting);
  IdleAt(1500);
  EXPECT_EQ(PaintAndRead(75, 100), kWhite) << "still waiting";
  IdleAt(1501);
  EXPECT_EQ(tip->GetDisplayState(), LToolTip::kShown);
  EXPECT_EQ(tip->GetPositionInRoot(), (PointT<double>{70, 95})) << "20 pixels below the pointer";
  EXPECT_EQ(PaintAndRead(75, 100), kRed);
  // Shown from 1501, it is hidden by 6502, 5 s later, and removed from the label one tick after.
  IdleAt(6502);
  EXPECT_EQ(tip->GetDisplayState(), LToolTip::kHidden) << "gone after 5 s";
  IdleAt(6503);
  EXPECT_FALSE(caption->FindChild(WideString(u"toolTip"))) << "closed";
  EXPECT_EQ(PaintAndRead(75, 100), kWhite);

  // The next tip within 50 ms of that one shows at once, pushed back inside
  // the window at the right and bottom edges.
  mApp->mMilliseconds = 6540;
  Move({295, 140});
  const RCPtr<LToolTip> next = DynamicCast<LToolTip>(edge->FindChild(WideString(u"toolTip")));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetDisplayState(), LToolTip::kShown);
  EXPECT_EQ(next->GetPositionInRoot(), (PointT<double>{kWidth - 60, kHeight - 12}));
  EXPECT_EQ(PaintAndRead(kWidth - 1, kHeight - 1), kRed);

  // A press hides it.
  Click({295, 140});
  EXPECT_EQ(next->GetDisplayState(), LToolTip::kHidden);
  // The pressed-away tip has left the label by 6600.
  IdleAt(6600);
  EXPECT_FALSE(edge->FindChild(WideString(u"toolTip")));
}

// Closes a control when the button it listens to is clicked: the common case of a dialog's Close button.
class CloseOnClick : public LNotificationClient {
public:
  explicit CloseOnClick(RCPtr<LControl> target) : mTarget(std::move(target)) {}
  std::int32_t Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override {
    if (mTarget)
      static_cast<void>(mTarget->Close());
    mTarget = RCPtr<LControl>();
    return 0;
  }
  RCPtr<LControl> mTarget;
};

// Only after is logged with mLog, so a's own click is not counted and the single click comes from
// after.
TEST_F(ControlsWindowTest, AButtonThatClosesItsPanelInItsClickLeavesTheWindowFreeForTheNextClick) {
  const RCPtr<LButton> a = Find(u"outer.nested.a");
  const RCPtr<LPanel> nested = Find<LPanel>(u"outer.nested");
  const RCPtr<LButton> after = Find(u"after");
  ASSERT_TRUE(a && nested && after);
  const RCPtr<CloseOnClick> closer = MakeRCPtr<CloseOnClick>(nested);
  a->RegisterClient(closer, u"NID_LEFT_CLICK");
  Listen(after);

  Click({55, 20});
  EXPECT_FALSE(nested->GetParent()) << "the panel left the tree in the click";
  EXPECT_FALSE(mWindow->GetRootWindow()->GetCaptureControl());
  EXPECT_FALSE(a->IsCaptured());

  Move({20, 80});
  EXPECT_EQ(mWindow->GetRootWindow()->GetHoverControl(), RCPtr<LControl>(after)) << "hover follows at once";
  Click({20, 80});
  EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 1) << "the sibling gets its click";
  a->UnregisterClientFromAll(closer);
}

// Each round rebuilds the window with TearDown and SetUp, because first has been removed. The last
// SetUp leaves a fresh window for the framework's own TearDown.
TEST_F(ControlsWindowTest, AButtonTakenOutOfTheTreeWhilePressedGivesUpThePointerAndNeverClicks) {
  enum class How { kClose, kCloseLater, kDetach };
  for (const How how : {How::kClose, How::kCloseLater, How::kDetach}) {
    SCOPED_TRACE(static_cast<int>(how));
    const RCPtr<LPanel> outer = Find<LPanel>(u"outer");
    const RCPtr<LButton> first = Find(u"outer.first");
    const RCPtr<LButton> after = Find(u"after");
    ASSERT_TRUE(outer && first && after);
    Listen(first);
    Listen(after);
    Click({20, 20}, false);
    ASSERT_TRUE(first->IsCaptured());
    switch (how) {
    case How::kClose:
      static_cast<void>(first->Close());
      break;
    case How::kCloseLater:
      ASSERT_EQ(outer->CloseChildLater(first), S_OK);
      break;
    case How::kDetach:
      static_cast<void>(first->SetParent(RCPtr<LControl>()));
      break;
    }
    EXPECT_FALSE(first->IsCaptured());
    EXPECT_FALSE(mWindow->GetRootWindow()->GetCaptureControl());
    // The release at (20, 20) now falls where first was, and it must produce no click.
    ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {20, 20}));
    ASSERT_TRUE(OSWindow::PumpWindowEvents());
    EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 0) << "the hidden button does not click";
    Click({20, 80});
    EXPECT_EQ(mLog->Count("NID_LEFT_CLICK"), 1) << "the next click reaches the sibling";
    // Idling lets CloseChildLater finish, so no close is left pending.
    IdleAt(1000);
    EXPECT_EQ(outer->GetCloseLaterCount(), 0u);

    // A fresh window for the next way.
    TearDown();
    SetUp();
  }
}

TEST_F(ControlsWindowTest, AFocusedButtonThatShrinksToNothingHandsTheFocusOn) {
  const RCPtr<LButton> after = Find(u"after");
  ASSERT_TRUE(after);
  ASSERT_EQ(after->SetFocus(true), S_OK);
  ASSERT_EQ(Focused(), "after");
  const RCPtr<LLayoutDescriptor>& layout = after->GetLayout();
  ASSERT_TRUE(layout);
  // The size spec is copied and only its absolute width is zeroed, then passed back with the
  // layout's own placement.
  SizeSpec width = layout->mSize[0];
  width.mAbsolute = 0;
  static_cast<void>(after->SetAxisPlacement(0, layout->mPlacement[0], width));
  ASSERT_EQ(after->GetBounds().width, 0);
  EXPECT_EQ(Focused(), "first") << "the parent passed the focus to its first focusable control";
  Key(0x09); // Tab
  EXPECT_EQ(Focused(), "a") << "the keyboard works on";
}

} // namespace
} // namespace QZ
