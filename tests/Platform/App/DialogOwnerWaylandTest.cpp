// A Wayland desktop: the editor's windows are X11 ones (SDL on Xwayland), while a compositor names itself in
// WAYLAND_DISPLAY, which GTK prefers. A box and the file chooser over an X11 owner are still windows of the X
// display, transient for their owner, so that the window manager keeps them above it.
// CTest runs this group (the entry qz_platform_app_wayland) under xvfb-run with openbox and weston's headless
// backend beside it (run_with_weston.sh), with QZ_WAYLAND_DIALOG_TESTS=1; anywhere else it skips itself, and it
// skips where zenity, xdotool, xprop or openbox is missing. The dialogs are closed by ending their programs.

#include "Platform/App/MessageBox.h"
#include "Platform/Dialogs/FileChooser.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowSystem.h"

#include "Support/RealZenityOwner.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::Platform {
namespace {

class DialogOwnerWaylandTest : public test::RealZenityOwnerTest {
protected:
  DialogOwnerWaylandTest() : RealZenityOwnerTest("QZ_WAYLAND_DIALOG_TESTS", "qz_platform_app_wayland") {}

  void SetUp() override {
    RealZenityOwnerTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(wayland != nullptr && *wayland != '\0') << "no compositor named in WAYLAND_DISPLAY";
    // The program box itself: installed, and handed back by the second swap.
    mProgramBox = SetMessageBoxPresenter(SetMessageBoxPresenter(nullptr));
  }

  // The X window titled title once it shows, polled by poll meanwhile; 0 when it did not show.
  std::uint64_t WindowTitled(const std::string& title, const std::function<void()>& poll) {
    std::uint64_t window = 0;
    test::WaitUntil([&] { return (window = test::FindWindowTitled(title)) != 0; },
                    [&] {
                      poll();
                      Pump();
                    });
    return window;
  }

  test::TempFolder mTemp;
  std::shared_ptr<MessageBoxPresenter> mProgramBox;
};

TEST_F(DialogOwnerWaylandTest, ABoxAndTheChooserOverAnX11OwnerAreItsDialogsOnTheXDisplay) {
  const std::vector<std::uint64_t> owner{mOwner->GetSystemWindowId()};
  {
    const std::string caption = "Box over its owner beside a compositor";
    // Closed, if still open, when it goes out of scope: its program is ended and collected.
    const std::unique_ptr<PendingMessageBox> box =
        mProgramBox->Start("A text", caption, kMessageBoxIconError | kMessageBoxStyleOk, mOwner->GetId());
    std::int32_t answer = kMessageBoxFailed;
    bool closed = false;
    const auto poll = [&] { closed = closed || box->Poll(answer); };
    const std::uint64_t window = WindowTitled(caption, poll);
    ASSERT_NE(window, 0u) << "the box is no window of the X display" << (closed ? " (it closed)" : "");
    EXPECT_TRUE(test::WaitUntil([&] { return test::WindowProperty(window, "WM_TRANSIENT_FOR") == owner; }, poll))
        << "the box is not transient for its owner";
    EXPECT_FALSE(closed);
  }
  {
    FileChooserRequest request;
    request.title = "Chooser over its owner beside a compositor";
    request.folder = mTemp.Path().string();
    request.owner = mOwner->GetId();
    const std::unique_ptr<PendingFileChoice> choice = StartFileChooser(request);
    FileChooserAnswer answer;
    bool closed = false;
    const auto poll = [&] { closed = closed || choice->Poll(answer); };
    const std::uint64_t window = WindowTitled(request.title, poll);
    ASSERT_NE(window, 0u) << "the chooser is no window of the X display" << (closed ? ": " + answer.error : "");
    EXPECT_TRUE(test::WaitUntil([&] { return test::WindowProperty(window, "WM_TRANSIENT_FOR") == owner; }, poll))
        << "the chooser is not transient for its owner";
    EXPECT_FALSE(closed) << answer.error;
  }
}

} // namespace
} // namespace QZ::Platform
