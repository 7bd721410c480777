// The editor's splash window during its start-up, under the offscreen driver (the splash screen's fake), with a
// test picture embedded as "Test Splash.png" (TEST_SPLASH_PNG, 40 x 30).

#include "Panel/Main/ApplicationBaseWin.h"

#include "Platform/Folders/Folders.h"
#include "Platform/Splash/FakeSplash.h"
#include "QZFramework/Application/OSWindow.h"
#include "Support/FakeMessageBox.h"
#include "Support/TempFolder.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace QZ {
namespace {

using Platform::FakeSplashLog;
using Platform::FakeSplashWindow;

// Passed to Options as the splash picture's name; this picture exists, unlike the one named by
// kSplashImageName in the second test, so only this name makes a splash appear.
constexpr const char16_t* kTestSplashName = u"Test Splash.png";

class EditorSplashTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(mSystem.IsStarted());
    ::setenv("PELLAN_VORN_MIDI", "none", 1);
    // The config, data and documents folders point into the per-test temporary folder, so start-up
    // reads and writes nothing outside it. TearDown clears each override with nullopt.
    Platform::SetFolderOverride(Platform::FolderKind::kConfigHome, (mTemp.Path() / "config").string());
    Platform::SetFolderOverride(Platform::FolderKind::kDataHome, (mTemp.Path() / "data").string());
    Platform::SetFolderOverride(Platform::FolderKind::kDocuments, (mTemp.Path() / "documents").string());
    // A separate temporary folder becomes the editor's instance folder; an empty path means it
    // could not be made.
    mRuntime = test::MakeTempFolder("qzs");
    ASSERT_FALSE(mRuntime.empty());
    // Empties the fake splash log so GetWindows reports only windows created by this test's
    // process.
    FakeSplashLog::Reset();
  }
  void TearDown() override {
    FakeSplashLog::Reset();
    Platform::SetFolderOverride(Platform::FolderKind::kConfigHome, std::nullopt);
    Platform::SetFolderOverride(Platform::FolderKind::kDataHome, std::nullopt);
    Platform::SetFolderOverride(Platform::FolderKind::kDocuments, std::nullopt);
    test::OffscreenWindowSystem::TakeWindowEvents();
    // remove_all with an error_code reports failure there instead of throwing, so a leftover file
    // cannot fail the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(mRuntime, ignored);
  }

  // Fixed command line, a 96 DPI screen and the test's instance folder; callers change further
  // fields on the returned copy.
  SEditorOptions Options(const char16_t* splashName) const {
    SEditorOptions options;
    options.mCommandLine = NarrowString("pellan_vorn_editor");
    options.mEnvironment.mScreenDpi = 96;
    options.mInstanceFolder = mRuntime.string();
    options.mSplashImageName = WideString(splashName);
    return options;
  }

  test::OffscreenWindowSystem mSystem;
  test::TempFolder mTemp;
  std::filesystem::path mRuntime;
  // Catches the message boxes the process shows; the start-up failure test counts them through
  // mShown.
  test::ScopedFakeMessageBox mBoxes;
};

TEST_F(EditorSplashTest, APictureShowsFromTheStartUntilTheMainWindowShows) {
  CEditorProcess process(Options(kTestSplashName));
  ASSERT_TRUE(process.InitApplication());
  ASSERT_TRUE(process.GetSplash());
  EXPECT_TRUE(process.GetSplash()->IsRunning());
  std::vector<FakeSplashWindow> windows = FakeSplashLog::GetWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows[0].shown);
  EXPECT_EQ(windows[0].placement.width, 40);
  EXPECT_EQ(windows[0].placement.height, 30);
  // With integer division: x = (1280 - 40) / 2 = 620 and y = (1024 - 30) / 2 = 497.
  EXPECT_EQ(windows[0].placement.x, (1280 - 40) / 2); // the fake's work area
  EXPECT_EQ(windows[0].placement.y, (1024 - 30) / 2);

  ASSERT_TRUE(process.InitInstance());
  ASSERT_TRUE(process.StartEditor());
  // StartEditor releases the splash: the process holds none, and the log still has its single
  // window, now destroyed.
  EXPECT_FALSE(process.GetSplash());
  ASSERT_TRUE(process.GetApplication()->GetMainWindow());
  windows = FakeSplashLog::GetWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows[0].destroyed);
  // Its last frame: the bar at its end (36 pixels inside the frame of a 38-pixel bar).
  const RectT<std::int32_t> bar = GetSplashBarRect(40, 30);
  ASSERT_FALSE(windows[0].frames.empty());
  const Platform::FakeSplashFrame& last = windows[0].frames.back();
  // Probes 2 pixels left of the bar rectangle's right edge and 8 below its top, so the default
  // fill must have reached the bar's end.
  EXPECT_EQ(last.GetPixel(bar.x + bar.width - 2, bar.y + 8), kSplashBarDefaultFillColor);
  process.ShutDown();
}

TEST_F(EditorSplashTest, WithoutThePictureNoSplashShows) {
  // The program's own name: the tests, like the program, hold no such picture.
  CEditorProcess process(Options(kSplashImageName));
  ASSERT_TRUE(process.InitApplication());
  EXPECT_FALSE(process.GetSplash());
  ASSERT_TRUE(process.InitInstance());
  ASSERT_TRUE(process.StartEditor());
  process.StopSplash(); // nothing to stop
  EXPECT_TRUE(FakeSplashLog::GetWindows().empty());
  process.ShutDown();
}

TEST_F(EditorSplashTest, AStartupFailureStopsTheSplash) {
  // An empty resource folder makes start-up fail after the splash has shown. Execute must then
  // return the start-up failure code, show one message box and still destroy the splash.
  const std::filesystem::path empty = mTemp.Path() / "empty";
  std::filesystem::create_directories(empty);
  SEditorOptions options = Options(kTestSplashName);
  options.mResourceFolder.AssignNarrow(empty.string().c_str());
  CEditorProcess process(std::move(options));
  EXPECT_EQ(process.Execute(), kExitCodeStartupFailed);
  EXPECT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_FALSE(process.GetSplash());
  const std::vector<FakeSplashWindow> windows = FakeSplashLog::GetWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows[0].destroyed);
}

} // namespace
} // namespace QZ
