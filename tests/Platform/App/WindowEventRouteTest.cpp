/*
 * Checks that RouteWindowEvents installs a handler on the AppHost whose run loop passes translated
 * window events to a sink, while the host keeps the quit event for itself and records it as a quit
 * request. The fixture starts an offscreen window system, initialises the host, creates one window
 * and drains pending events, so each test begins with an empty queue.
 */
#include "Platform/App/WindowEventRoute.h"

#include "Platform/App/AppHost.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowSystem.h"
#include "Support/Platform/InputSimulator.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QZ::Platform {
namespace {

using test::InputSimulator;

class WindowEventRouteTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(mSystem.IsStarted());
    ASSERT_TRUE(mHost.InitApplication());
    WindowOptions options;
    options.clientBounds = {0, 0, 100, 80};
    mWindow = Window::Create(options);
    ASSERT_TRUE(mWindow);
    // Drains the events from creating the window, so a test counts only the input it simulates.
    test::OffscreenWindowSystem::TakeWindowEvents();
  }
  void TearDown() override {
    mWindow.reset();
    // Drains what destroying the window queued, so it cannot reach the next test.
    test::OffscreenWindowSystem::TakeWindowEvents();
  }

  test::OffscreenWindowSystem mSystem;
  AppHost mHost;
  std::unique_ptr<Window> mWindow;
};

TEST_F(WindowEventRouteTest, TheHostsLoopHandsTranslatedEventsToTheSinkAndKeepsTheQuit) {
  std::vector<WindowEventKind> kinds;
  std::vector<std::string> files;
  const std::uint32_t id = RouteWindowEvents(mHost, [&](const WindowEvent& event) {
    kinds.push_back(event.kind);
    if (event.kind == WindowEventKind::kDropFiles)
      files = event.files;
  });
  {
    InputSimulator simulator;
    ASSERT_TRUE(simulator.Key(mWindow->GetId(), 0x41, true));
    ASSERT_TRUE(simulator.DropFiles(mWindow->GetId(), {"/tmp/a.pvp"}));
    ASSERT_TRUE(PostWake());
    ASSERT_TRUE(PostQuit());
    EXPECT_EQ(mHost.RunLoop({}, [] { return true; }), AppHost::kLoopQuit);
  }
  // Removing the handler stops the host from calling the lambda, which holds these locals by
  // reference, after they go out of scope.
  mHost.RemoveEventHandler(id);
  EXPECT_TRUE(mHost.IsQuitRequested());
  const auto count = [&](WindowEventKind kind) { return std::count(kinds.begin(), kinds.end(), kind); };
  EXPECT_EQ(count(WindowEventKind::kKey), 1);
  EXPECT_EQ(count(WindowEventKind::kDropFiles), 1);
  EXPECT_EQ(count(WindowEventKind::kWake), 1);
  // The sink never sees the quit; IsQuitRequested above shows the host kept it.
  EXPECT_EQ(count(WindowEventKind::kQuit), 0);
  EXPECT_EQ(files, std::vector<std::string>{"/tmp/a.pvp"});
}

} // namespace
} // namespace QZ::Platform
