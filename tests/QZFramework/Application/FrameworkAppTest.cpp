/*
 * Tests the framework application object against fake root windows, a fake message box, fake key
 * state and a real host. The fixture loads two skins and a string table with one global hot key
 * into a control factory, then builds a TestFrameworkApp. Covered: construction, idle passes and
 * periods, the exit request, Run and the message loop's wait, skins and the stored skin index, the
 * root-window list, and mouse state. TearDown releases the windows before the application and
 * checks that the global application pointer is cleared; tests that need the host's loop use SDL's
 * offscreen driver and skip when SDL cannot start.
 */
#include "QZFramework/Application/FrameworkApp.h"

#include "Platform/App/AppHost.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenterManager.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/IniFileManager.h"
#include "Support/FakeKeyState.h"
#include "Support/FakeMessageBox.h"
#include "Support/FakeRootWindow.h"
#include "Support/NotificationTestSupport.h"
#include "Support/TempFolder.h"
#include "Support/TestFrameworkApp.h"
#include "Support/ThrownText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace QZ {
namespace {

using test::FakeRootWindow;
using test::FakeWindowOSServices;
using test::LoggingClient;
using test::TestFrameworkApp;

// A view of the string's own bytes, without a copy: it stays valid only while text lives and is
// unchanged.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Two top-level skins; the first names its own font, the second only a size.
const std::string kTwoSkins = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Veskor_Skin_Definitions><Application Name=\"App\"><Skins>"
                              "<Skin Name=\"A\" FontName=\"Skin Face\" FontSize=\"11\"></Skin>"
                              "<Skin Name=\"B\" FontSize=\"14\"></Skin>"
                              "</Skins></Application></Veskor_Skin_Definitions>";
// The application's string table with one global hot key.
const std::string kAppStrings = "<r><StringTable ID=\"|App\">"
                                "<String ID=\"GHK.NID_OPEN\"><Locale LCID=\"9\">Ctrl+VKEY_O</Locale></String>"
                                "</StringTable></r>";

// These two entries are the text and caption the startup error box must show, as checked after a
// loop throws.
RCPtr<LStringTable> FrameworkStrings() {
  LStringTable::Entries entries;
  entries[WideString(u"STARTUP_ERROR")] =
      WideString(u"The application encountered problems during startup and will now close.");
  entries[WideString(u"STARTUP_ERROR_CAPTION")] = WideString(u"Error");
  return MakeRCPtr<LStringTable>(entries);
}

class FrameworkAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    mFactory = MakeRCPtr<LControlFactory>(WideString(u"App"));
    // Both texts must be loaded before the application is built, so that its construction finds
    // the skins and the "GHK" hot key entry.
    ASSERT_EQ(mFactory->LoadSkinsFromText(Bytes(kTwoSkins)), S_OK);
    mFactory->LoadStringTablesFromText(Bytes(kAppStrings), Bytes(std::string()), 0x0409);
    mApp = MakeRCPtr<TestFrameworkApp>(mFactory, FrameworkStrings(), mHost);
  }
  // TearDown is also called in the middle of tests to rebuild the application, so it must leave
  // the fixture ready for SetUp. The windows go before the application, and mWindows before
  // mNatives, because each fake window holds the address of its native.
  void TearDown() override {
    mWindows.clear();
    mNatives.clear();
    mApp = RCPtr<TestFrameworkApp>();
    // The application's destructor must have unregistered itself globally.
    EXPECT_EQ(GetFrameworkApp(), nullptr);
  }

  // Root windows named w0, w1, ... logging into mLog, added to the application.
  void AddWindows(int count) {
    for (int i = 0; i < count; ++i) {
      // A deque's emplace_back keeps the addresses of earlier elements valid, so earlier windows
      // still point at their own natives.
      auto window = MakeRCPtr<FakeRootWindow>(&mNatives.emplace_back());
      window->mName = "w" + std::to_string(mWindows.size());
      window->mLog = &mLog;
      // The expected index is the count before the push: 0, 1, 2, ... in the order added.
      EXPECT_EQ(mApp->AddRootWindow(window), static_cast<std::int32_t>(mWindows.size()));
      mWindows.push_back(window);
    }
  }

  Platform::AppHost mHost;
  test::ScopedFakeMessageBox mBoxes;
  RCPtr<LControlFactory> mFactory;
  RCPtr<TestFrameworkApp> mApp;
  std::deque<FakeWindowOSServices> mNatives; // stable addresses; mNatives[i] is window i's
  std::vector<RCPtr<FakeRootWindow>> mWindows;
  std::vector<std::string> mLog;
};

TEST_F(FrameworkAppTest, ConstructionRegistersTheApplicationAndAimsTheHotKeysAtTheApplicationCenter) {
  EXPECT_EQ(GetFrameworkApp(), mApp.Get());
  EXPECT_FALSE(mApp->IsExitRequested());
  EXPECT_FALSE(mApp->GetClipboard()->IsInitialized());
  EXPECT_EQ(mApp->GetControlFactory(), mFactory.Get());
  ASSERT_TRUE(mApp->GetApplicationStringTable());
  // The clipboard is initialized by startup, not by construction.
  ASSERT_EQ(mApp->RunApplicationStartup(), S_OK);
  EXPECT_TRUE(mApp->GetClipboard()->IsInitialized());

  // The "GHK" entry is bound; the fired key is queued on the application
  // center and delivered in the next idle pass (with the key as payload).
  std::vector<std::string> log;
  auto client = MakeRCPtr<LoggingClient>("client", &log);
  client->Subscribe(RCPtr<LNotificationDistributor>(GetApplicationNotificationCenter().GetRaw()), u"NID_OPEN");
  // The key is only queued here: the log stays empty until the idle pass below delivers it.
  EXPECT_EQ(mApp->GetGlobalHotKeyManager()->ProcessKey(KeyCode::Parse(WideString(u"Ctrl+VKEY_O"))), 0);
  EXPECT_TRUE(log.empty());
  mApp->ProcessIdle(false);
  EXPECT_EQ(log, (std::vector<std::string>{"client:NID_OPEN:-1"}));
  client->UnsubscribeAll();
}

// One idle pass delivers what was posted to the center before the center's own NID_IDLE, then
// idles the windows from index 2 down to 0.
TEST_F(FrameworkAppTest, IdlePassRunsTheCentersThenEveryRootWindowFromTheLast) {
  AddWindows(3);
  std::vector<std::string>& log = mLog;
  auto client = MakeRCPtr<LoggingClient>("center", &log);
  const RCPtr<LNotificationDistributor> center(GetApplicationNotificationCenter().GetRaw());
  client->Subscribe(center, u"NID_IDLE");
  client->Subscribe(center, u"NID_POSTED");
  GetApplicationNotificationCenter()->Post(LNotification::Create(u"NID_POSTED"));

  // Every window runs even when an earlier one reported work.
  mWindows[2]->mMoreWork = true;
  // The pass reports more work when any window has it; here only the last one does.
  EXPECT_TRUE(mApp->ProcessIdle(true));
  EXPECT_EQ(log,
            (std::vector<std::string>{"center:NID_POSTED", "center:NID_IDLE", "w2.idle", "w1.idle", "w0.idle"}));

  log.clear();
  mWindows[2]->mMoreWork = false;
  EXPECT_FALSE(mApp->ProcessIdle(false));
  EXPECT_EQ(log, (std::vector<std::string>{"w2.idle", "w1.idle", "w0.idle"}));
  // Each idle call records the flag ProcessIdle was given: true from the first pass, false from
  // the second.
  EXPECT_EQ(mWindows[0]->mIdleCalls, (std::vector<bool>{true, false}));
  client->UnsubscribeAll();
}

// The platform's idle calls of one idle period: counts 0, 1, 2, ... while the
// handler asks for more.
int RunIdlePeriod(LFrameworkApp& app) {
  // passes is the count passed to the platform idle call; the cap of 100 ends a handler that never
  // stops asking. The result is the number of calls made: a first call that answers false gives 0
  // and returns 1, and a handler that stops after the third call (count 2) returns 3.
  int passes = 0;
  while (app.OnPlatformIdle(passes) && passes < 100)
    ++passes;
  return passes + 1;
}

TEST_F(FrameworkAppTest, AnIdlePeriodHasAtMostThreePassesAndOneIdleNotification) {
  AddWindows(1);
  struct Case {
    const char* name;
    bool moreWork;
    int passes;
  };
  // With work left the period still stops after three calls; without work it stops after one.
  for (const Case& c : {Case{"work remains", true, 3}, Case{"no work", false, 1}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    auto client = MakeRCPtr<LoggingClient>("idle", &log);
    // Whatever the number of passes, the window sends NID_IDLE once per period, as the log checks
    // below.
    client->Subscribe(RCPtr<LNotificationDistributor>(mWindows[0].Get()), u"NID_IDLE");
    mWindows[0]->mMoreWork = c.moreWork;
    mWindows[0]->mIdleCalls.clear();
    EXPECT_EQ(RunIdlePeriod(*mApp), c.passes);
    EXPECT_EQ(mWindows[0]->mIdleCalls.size(), static_cast<std::size_t>(c.passes));
    EXPECT_EQ(log, (std::vector<std::string>{"idle:NID_IDLE"}));
    client->UnsubscribeAll();
  }

  // Once the exit is requested there are no more passes.
  mApp->Receive(RCPtr<LNotificationDistributor>(), LNotification::Create(kNidAppExitRequest));
  mWindows[0]->mIdleCalls.clear();
  // Once exit is requested the platform idle call neither asks for more nor idles any window.
  EXPECT_FALSE(mApp->OnPlatformIdle(0));
  EXPECT_TRUE(mWindows[0]->mIdleCalls.empty());
}

TEST_F(FrameworkAppTest, TheExitRequestClosesEveryWindowButTheMainOneFromTheLast) {
  struct Case {
    int windows;
    std::vector<std::string> closed;
  };
  // Window 0 is the main window and is never closed, so zero or one window closes nothing, and
  // three close w2 then w1.
  for (const Case& c : {Case{0, {}}, Case{1, {}}, Case{3, {"w2.close(0)", "w1.close(0)"}}}) {
    SCOPED_TRACE(c.windows);
    // A fresh application per case, so the exit flag of one case cannot carry into the next.
    TearDown();
    mLog.clear();
    SetUp();
    AddWindows(c.windows);
    // Delivered the way the application subscribes it: through the center in
    // an idle pass.
    mApp->Subscribe(RCPtr<LNotificationDistributor>(GetApplicationNotificationCenter().GetRaw()),
                    kNidAppExitRequest);
    GetApplicationNotificationCenter()->Post(LNotification::Create(kNidAppExitRequest));
    // Posting alone does nothing; the request acts only when an idle pass delivers it.
    EXPECT_FALSE(mApp->IsExitRequested());
    mApp->ProcessIdle(false);
    EXPECT_TRUE(mApp->IsExitRequested());
    std::vector<std::string> closed;
    for (const std::string& entry : mLog)
      if (entry.find(".close") != std::string::npos)
        closed.push_back(entry);
    EXPECT_EQ(closed, c.closed);
  }
  // Other identifiers are ignored.
  TearDown();
  SetUp();
  // A fresh application is rebuilt first so the flag starts clear.
  mApp->Receive(RCPtr<LNotificationDistributor>(), LNotification::Create(u"NID_OTHER"));
  EXPECT_FALSE(mApp->IsExitRequested());
}

TEST_F(FrameworkAppTest, RunRepaintsTheMainWindowAndRunsTheLoopBetweenTwoIdlePasses) {
  AddWindows(2);
  // mLoop stands in for the message loop; its return value is the loop's result.
  mApp->mLoop = [this] {
    mLog.push_back("loop");
    return 0;
  };
  // Only the main window is repainted, and the log shows one idle pass before the loop and one
  // after it.
  EXPECT_FALSE(mApp->Run());
  EXPECT_EQ(mLog, (std::vector<std::string>{"w0.redraw", "w1.idle", "w0.idle", "loop", "w1.idle", "w0.idle"}));
  EXPECT_TRUE(mBoxes->mShown.empty());
}

TEST_F(FrameworkAppTest, AnExceptionOutOfTheLoopShowsTheStartupErrorOnceAndRequestsTheExit) {
  mApp->Subscribe(RCPtr<LNotificationDistributor>(GetApplicationNotificationCenter().GetRaw()),
                  kNidAppExitRequest);
  for (const bool standard : {true, false}) {
    SCOPED_TRACE(standard);
    mBoxes->mShown.clear();
    // One case throws a std::exception and the other a plain int; both must end in the same single
    // box.
    mApp->mLoop = [standard]() -> std::int32_t {
      if (standard)
        throw std::runtime_error("loop failed");
      throw 42;
    };
    // No root window: no repaint, and Run still returns after its last pass.
    EXPECT_FALSE(mApp->Run());
    ASSERT_EQ(mBoxes->mShown.size(), 1u);
    EXPECT_EQ(mBoxes->mShown[0].text, "The application encountered problems during startup and will now close.");
    EXPECT_EQ(mBoxes->mShown[0].caption, "Error");
    EXPECT_EQ(mBoxes->mShown[0].style, 0x10u);
    // The exit request reaches the application through the subscription made before the loop, as
    // in the exit test.
    EXPECT_TRUE(mApp->IsExitRequested());
  }
}

TEST_F(FrameworkAppTest, TheDefaultLoopIsTheHostsAndEndsOnAQuitRequest) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!mHost.InitApplication())
    GTEST_SKIP() << "SDL could not start";
  // The client below subscribes to a window's NID_IDLE, so the loop waits the host's fixed time, 1
  // here, between periods.
  mHost.SetWaitTime(1);
  AddWindows(1);
  int passes = 0;
  auto client = MakeRCPtr<LoggingClient>("idle", nullptr);
  // The third idle notification asks the host to quit with 5; RunMessageLoop still answers
  // kLoopQuit, and no period runs after the quit.
  client->hook = [&](LoggingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
    if (++passes == 3)
      mHost.PostQuit(5);
  };
  client->Subscribe(RCPtr<LNotificationDistributor>(mWindows[0].Get()), u"NID_IDLE");
  EXPECT_EQ(mApp->RunMessageLoop(), Platform::AppHost::kLoopQuit);
  EXPECT_EQ(passes, 3);
  client->UnsubscribeAll();
}

// The loop's wait: at once while the last pass left work, the host's fixed wait while a control of a root window
// asks for idle passes (its timers), else until something happens.
TEST_F(FrameworkAppTest, TheLoopWaitsForTheNextDueIdleWork) {
  AddWindows(2);
  mHost.SetWaitTime(40);
  // With nobody subscribed to idle and no work left, the loop may wait without a time limit.
  EXPECT_EQ(mApp->GetIdleWaitTime(), Platform::AppHost::kWaitForever) << "nothing due";

  auto control = MakeRCPtr<LoggingClient>("control", nullptr);
  control->Subscribe(RCPtr<LNotificationDistributor>(mWindows[1].Get()), u"NID_IDLE");
  // A control subscribed to a root window's NID_IDLE brings the host's fixed wait set above, 40.
  EXPECT_EQ(mApp->GetIdleWaitTime(), 40u) << "a control's timer";
  auto center = MakeRCPtr<LoggingClient>("center", nullptr);
  center->Subscribe(RCPtr<LNotificationDistributor>(GetApplicationNotificationCenter().GetRaw()), u"NID_IDLE");
  control->UnsubscribeAll();
  // With the control gone, a subscriber on the application center alone does not shorten the wait.
  EXPECT_EQ(mApp->GetIdleWaitTime(), Platform::AppHost::kWaitForever) << "a center's idle needs no period";

  mWindows[0]->mMoreWork = true;
  (void)mApp->ProcessIdle(false);
  // The last pass reported work, so the next wait is zero.
  EXPECT_EQ(mApp->GetIdleWaitTime(), 0u) << "work left";
  mWindows[0]->mMoreWork = false;
  (void)mApp->ProcessIdle(false);
  EXPECT_EQ(mApp->GetIdleWaitTime(), Platform::AppHost::kWaitForever);

  // A poll interval gives a bound of its own even with nothing else due.
  mApp->SetIdlePollInterval(250);
  EXPECT_EQ(mApp->GetIdleWaitTime(), 250u) << "polled work";
  control->Subscribe(RCPtr<LNotificationDistributor>(mWindows[1].Get()), u"NID_IDLE");
  // Both the poll of 250 and the control's 40 apply; the smaller, 40, wins.
  EXPECT_EQ(mApp->GetIdleWaitTime(), 40u) << "the sooner of the two";
  control->UnsubscribeAll();
  mApp->SetIdlePollInterval(0);
  center->UnsubscribeAll();
}

// A quiet loop sleeps: no idle period comes until a worker thread posts to the application center, and that post
// wakes it (nothing else would: a quiet loop waits without a time limit).
TEST_F(FrameworkAppTest, AQuietLoopSleepsUntilAWorkersPostWakesIt) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!mHost.InitApplication())
    GTEST_SKIP() << "SDL could not start";
  AddWindows(1);
  const RCPtr<LNotificationDistributor> center(GetApplicationNotificationCenter().GetRaw());
  // Atomic because the loop's hook counts on this thread while the worker reads the count.
  std::atomic<int> periods{0};
  auto idle = MakeRCPtr<LoggingClient>("idle", nullptr);
  idle->hook = [&](LoggingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
    ++periods;
  };
  idle->Subscribe(center, u"NID_IDLE");
  bool delivered = false;
  auto work = MakeRCPtr<LoggingClient>("work", nullptr);
  work->hook = [&](LoggingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
    delivered = true;
    // Quitting from the delivered notification ends the loop only after the worker's post has
    // arrived.
    mHost.PostQuit(7);
  };
  work->Subscribe(center, u"NID_WORK");
  int periodsBeforePost = -1;
  // The post is made from another thread, so it must wake the host's wait from outside the loop.
  std::thread worker([&] {
    // A quiet time in which the loop has nothing to do.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    periodsBeforePost = periods.load();
    (void)GetApplicationNotificationCenter()->Post(LNotification::Create(u"NID_WORK"));
  });
  // Should the post not wake the loop, this ends it, long after any loaded machine would have delivered it.
  std::atomic<bool> watchdogFired{false};
  // Polls every 20 ms and, after 60 s without a quit, ends the loop with 99 and marks itself
  // fired.
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!mHost.IsQuitRequested()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        watchdogFired = true;
        mHost.PostQuit(99);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  EXPECT_EQ(mApp->RunMessageLoop(), Platform::AppHost::kLoopQuit);
  worker.join();
  watchdog.join();
  // A loop that woke on a timer would run far more than three periods in 400 ms of nothing to do.
  EXPECT_LE(periodsBeforePost, 3) << "idle periods in 400 ms of nothing to do";
  EXPECT_TRUE(delivered) << "the post was not delivered";
  EXPECT_FALSE(watchdogFired) << "the post did not wake the loop";
  idle->UnsubscribeAll();
  work->UnsubscribeAll();
}

// Adds a user settings file in a temporary folder, opened through an LIniFileManager whose pointer
// and handle are given to the application.
class SkinTest : public FrameworkAppTest {
protected:
  void SetUp() override {
    FrameworkAppTest::SetUp();
    ASSERT_FALSE(mFolder.Path().empty());
    mSettings = MakeRCPtr<LIniFileManager>(1);
    // Reserved(0) must succeed before OpenFile is called on the manager.
    ASSERT_EQ(mSettings->Reserved(0), kIniFileOk);
    ASSERT_EQ(mSettings->OpenFile(WideString(mFolder.File("UserSettings.ini").c_str()), WideString(u"1_0_0"),
                                  WideString(u"App"), mFile),
              kIniFileOk);
    mApp->mSettings = mSettings.Get();
    mApp->mUserFile = mFile;
  }
  // The stored skin index is an int under kSettingCurrentSkinIndex; Stored answers -99 when the
  // read finds no value.
  void Store(std::int32_t index) { mSettings->SetInt(mFile, WideString(kSettingCurrentSkinIndex), index); }
  std::int32_t Stored() {
    std::int32_t value = -99;
    mSettings->GetInt(mFile, WideString(kSettingCurrentSkinIndex), -99, value);
    return value;
  }

  test::TempFolder mFolder;
  RCPtr<LIniFileManager> mSettings;
  IniFileHandle mFile = 0;
};

TEST_F(SkinTest, StartUpSelectsTheStoredSkinWithinTheSkinsThereAre) {
  struct Case {
    const char* name;
    bool fileOpen;
    std::int32_t stored;
    std::int32_t selected;
  };
  // With two skins the stored index is kept within 0 to 1: 7 selects 1 and -3 selects 0. Without a
  // settings file (handle 0) the stored 1 is ignored and skin 0 is chosen.
  const Case cases[] = {
      {"no settings file", false, 1, 0}, {"first", true, 0, 0},     {"second", true, 1, 1},
      {"beyond the last", true, 7, 1},   {"negative", true, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.stored);
    // Handle 0 stands for no open settings file.
    mApp->mUserFile = c.fileOpen ? mFile : 0;
    // The other skin is selected beforehand, so a startup that changed nothing would fail the
    // check.
    ASSERT_EQ(mFactory->SetCurrentSkinIndex(1 - c.selected), S_OK);
    EXPECT_EQ(mApp->RunApplicationStartup(), S_OK);
    EXPECT_EQ(mFactory->GetCurrentSkinIndex(), c.selected);
    // Stored back only with the file open.
    EXPECT_EQ(Stored(), c.fileOpen ? c.selected : c.stored);
  }
}

TEST_F(SkinTest, StartUpWithoutAnySkinFails) {
  // TearDown does not touch the settings, so they survive; the new factory has no skins loaded.
  TearDown();
  mFactory = MakeRCPtr<LControlFactory>(WideString(u"App"));
  mApp = MakeRCPtr<TestFrameworkApp>(mFactory, FrameworkStrings(), mHost);
  mApp->mSettings = mSettings.Get();
  mApp->mUserFile = mFile;
  Store(0);
  // Without any skin startup fails, and -1 is refused without writing the stored index.
  EXPECT_EQ(mApp->RunApplicationStartup(), E_FAIL);
  EXPECT_EQ(mApp->SetSkin(-1), E_INVALIDARG);
  EXPECT_EQ(Stored(), 0);
}

TEST_F(SkinTest, TheSkinFontReplacesTheSystemFontPartByPart) {
  // Skin A names both a face and a size, so both come from the skin.
  ASSERT_EQ(mApp->SetSkin(0), S_OK);
  EXPECT_TRUE(mApp->GetDefaultFont()->GetFace().IsEqual(u"Skin Face"));
  EXPECT_EQ(mApp->GetDefaultFont()->GetSize(), 11.0f);
  // Skin B names only a size: its size is used, and the face is the one the application has when
  // no skin names one.
  ASSERT_EQ(mApp->SetSkin(1), S_OK);
  EXPECT_TRUE(mApp->GetDefaultFont()->GetFace().IsEqual(u"DejaVu Sans"));
  EXPECT_EQ(mApp->GetDefaultFont()->GetSize(), 14.0f);
  EXPECT_EQ(Stored(), 1);

  // An index without a skin changes nothing.
  EXPECT_EQ(mApp->SetSkin(2), E_INVALIDARG);
  EXPECT_EQ(mFactory->GetCurrentSkinIndex(), 1);
  EXPECT_EQ(Stored(), 1);
}

TEST_F(SkinTest, ASystemFontFailureRaisesAndFailsTheStartUp) {
  // mSystemFontResult makes the system font fail; SetSkin throws, and startup answers E_FAIL
  // instead of letting the exception out.
  mApp->mSystemFontResult = E_FAIL;
  EXPECT_EQ(
      test::ThrownText<FailedResultException>([&] { (void)mApp->SetSkin(0); }),
      "Failed Result : QZRESULT = 80004005 : QZ::LFrameworkApp::SetSkin : Application\\FrameworkApp : Line 234");
  EXPECT_EQ(mApp->RunApplicationStartup(), E_FAIL);
}

// Window 1 is the active one; window 0 gets explicit bounds so the invalidated rectangle can be
// checked.
TEST_F(SkinTest, EveryWindowIsRebuiltAndOnlyTheActiveOneLosesAndRegainsTheFocus) {
  AddWindows(2);
  mNatives[1].mActive = true;
  mWindows[0]->mBounds = {10, 20, 300, 200};
  ASSERT_EQ(mApp->SetSkin(1), S_OK);
  // Only the active window loses focus before its rebuild and regains it after its invalidation;
  // every window is resized and invalidated.
  EXPECT_EQ(mLog, (std::vector<std::string>{"w0.bounds", "w0.invalidate", "w1.focusLost", "w1.bounds",
                                            "w1.invalidate", "w1.restoreFocus"}));
  ASSERT_EQ(mWindows[0]->mInvalidated.size(), 1u);
  // The invalidated rectangle starts at 0, 0 and keeps the 300 and 200 of the window's bounds.
  EXPECT_EQ(mWindows[0]->mInvalidated[0], (RectT<std::int32_t>{0, 0, 300, 200}));
}

TEST_F(FrameworkAppTest, RootWindowListAndTheActiveWindow) {
  EXPECT_FALSE(mApp->GetActiveRootWindow());
  EXPECT_FALSE(mApp->GetRenderer());
  AddWindows(3);
  // Adding a listed window gives its index and changes nothing.
  EXPECT_EQ(mApp->AddRootWindow(mWindows[1]), 1);
  EXPECT_EQ(mApp->GetRootWindowCount(), 3u);
  EXPECT_EQ(mApp->AddRootWindow(RCPtr<IRootWindow>()), -1);

  // The last active window, searched from the last.
  mNatives[0].mActive = true;
  mNatives[1].mActive = true;
  EXPECT_EQ(mApp->GetActiveRootWindow().Get(), mWindows[1].Get());

  // The first removal succeeds, the second finds nothing and answers -1; window 2 moves down to
  // index 1.
  EXPECT_EQ(mApp->RemoveRootWindow(mWindows[1]), S_OK);
  EXPECT_EQ(mApp->RemoveRootWindow(mWindows[1]), -1);
  EXPECT_EQ(mApp->GetRootWindowCount(), 2u);
  EXPECT_EQ(mApp->IndexOfRootWindow(mWindows[2]), 1);
  EXPECT_EQ(mApp->GetActiveRootWindow().Get(), mWindows[0].Get());
  // The main window stays first while it lives.
  EXPECT_EQ(mApp->GetRootWindow(0).Get(), mWindows[0].Get());
}

TEST_F(FrameworkAppTest, MouseStateAndCursorComeFromTheActiveWindowElseFromThePlatform) {
  AddWindows(1);
  test::ScopedFakeKeyState keys;
  // Key codes 1, 2 and 4 are left, right and middle; in the state they are bits 1, 4 and 2, so
  // left with right gives 5 and left with middle gives 3.
  keys->SetDown(0x01, true); // left
  keys->SetDown(0x02, true); // right
  EXPECT_EQ(mApp->GetMouseButtonState(), 1u | 4u);
  keys->SetDown(0x02, false);
  keys->SetDown(0x04, true); // middle
  EXPECT_EQ(mApp->GetMouseButtonState(), 1u | 2u);

  // With an active window the state is the window's own buttons, and the cursor is its client
  // origin plus its cursor: 100 + 7 and 50 + 8 give 107, 58.
  mNatives[0].mActive = true;
  mNatives[0].mClientOrigin = {100, 50};
  mWindows[0]->mButtons = 4;
  mWindows[0]->mCursor = {7, 8};
  EXPECT_EQ(mApp->GetMouseButtonState(), 4u);
  EXPECT_EQ(mApp->GetCursorPosition(), (PointT<std::int32_t>{107, 58}));
}

TEST_F(FrameworkAppTest, ThereIsNoStatusBar) {
  AddWindows(1);
  // Both status calls fail while no status bar exists.
  EXPECT_EQ(mApp->SetStatusText(WideString(u"Loading Skin..."), true), E_FAIL);
  EXPECT_EQ(mApp->RefreshStatusText(false), E_FAIL);
}

TEST_F(FrameworkAppTest, ShutdownReleasesTheFactoryTheHotKeysAndTheClipboard) {
  ASSERT_EQ(mApp->RunApplicationStartup(), S_OK);
  // Shutdown drops the factory, the hot key manager and the clipboard.
  EXPECT_EQ(mApp->RunApplicationShutdown(), S_OK);
  EXPECT_EQ(mApp->GetControlFactory(), nullptr);
  EXPECT_FALSE(mApp->GetGlobalHotKeyManager());
  EXPECT_FALSE(mApp->GetClipboard());
}

TEST_F(FrameworkAppTest, DestructionLeavesEverySubscriptionAndTheNotificationCenters) {
  ASSERT_EQ(mApp->RunApplicationStartup(), S_OK);
  // The center is kept to check after the application is gone that nobody is still subscribed to
  // it.
  const RCPtr<LNotificationCenter> center = GetApplicationNotificationCenter();
  mApp->Subscribe(RCPtr<LNotificationDistributor>(center.GetRaw()), kNidAppExitRequest);
  mApp = RCPtr<TestFrameworkApp>();
  EXPECT_EQ(GetFrameworkApp(), nullptr);
  // The manager went with the application: the center we kept is no longer its.
  EXPECT_NE(GetApplicationNotificationCenter().Get(), center.Get());
  // Resets the global manager instance that the lookup above brought back, so later tests start
  // without it.
  LNotificationCenterManager::GetInstance() = RCPtr<LNotificationCenterManager>();
  // Nobody is left subscribed: posting to the kept center reaches no one.
  EXPECT_EQ(center->Notify(LNotification::Create(kNidAppExitRequest)), kNotifyNothingDone);
}

TEST(CursorNames, TheDefaultIsTheArrowAndEveryNameIsDistinct) {
  // The pairwise loop checks every one of the 22 names for the common prefix and against each
  // later name.
  EXPECT_EQ(kCursorNames.size(), 22u);
  EXPECT_EQ(std::u16string_view(kCursorDefault), u"UI_CURSOR_ARROW");
  for (std::size_t i = 0; i < kCursorNames.size(); ++i) {
    EXPECT_EQ(std::u16string_view(kCursorNames[i]).substr(0, 10), u"UI_CURSOR_");
    for (std::size_t j = i + 1; j < kCursorNames.size(); ++j)
      EXPECT_NE(std::u16string_view(kCursorNames[i]), std::u16string_view(kCursorNames[j]));
  }
  EXPECT_EQ(GetCursorID(WideString(kCursorArrow)), 0u); // no application
}

} // namespace
} // namespace QZ
