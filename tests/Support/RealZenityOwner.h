#pragma once
// The fixture of the window layer's tests with the real zenity: an X server (the CTest entry's xvfb-run), openbox
// as the window manager, the real chooser installed, and an owner window framed by the window manager, whose
// events the test takes while it waits (Pump). A test runs only in the CTest entry that sets its variable to 1
// and skips, with the reason, anywhere else or where a program it drives is missing.
//
// UI thread (the window layer's).

#include "Platform/Dialogs/FileChooser.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowSystem.h"
#include "Support/RealZenity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace QZ::test {

class RealZenityOwnerTest : public ::testing::Test {
protected:
  RealZenityOwnerTest(const char* variable, const char* entry) : mVariable(variable), mEntry(entry) {}

  void SetUp() override {
    const std::string skip = RealZenitySkipReason(mVariable, mEntry);
    if (!skip.empty())
      GTEST_SKIP() << skip;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(Platform::StartWindowSystem()) << Platform::GetWindowSystemError();
    mStarted = true;
    mManager = std::make_unique<ScopedWindowManager>();
    ASSERT_TRUE(mManager->IsUp()) << "openbox did not come up";
    mPreviousChooser = Platform::SetFileChooser(nullptr); // zenity itself
    mChooserSet = true;
    mOwner = Platform::Window::Create({"owner", {0, 0, 300, 200}, false, true});
    ASSERT_TRUE(mOwner) << Platform::GetWindowSystemError();
    ASSERT_NE(mOwner->GetSystemWindowId(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return mOwner->GetFrame().top > 0; }, [&] { Pump(); }))
        << "the owner was not framed by the window manager";
  }
  void TearDown() override {
    if (!mStarted)
      return;
    if (mChooserSet)
      Platform::SetFileChooser(mPreviousChooser);
    mOwner.reset();
    mManager.reset();
    Platform::StopWindowSystem();
  }

  // Takes the window events there are; whether one satisfied found.
  bool Pump(const std::function<bool(const Platform::WindowEvent&)>& found = {}) {
    bool seen = false;
    Platform::WaitForWindowEvent(10);
    Platform::WindowEvent event;
    while (Platform::PollWindowEvent(event))
      seen = seen || (found && found(event));
    return seen;
  }

  std::unique_ptr<Platform::Window> mOwner;

private:
  const char* mVariable;
  const char* mEntry;
  bool mStarted = false;
  bool mChooserSet = false;
  std::unique_ptr<ScopedWindowManager> mManager;
  std::shared_ptr<Platform::FileChooser> mPreviousChooser;
};

} // namespace QZ::test
