// The message box drawn by a helper program, against stub programs on PATH: zenity's command line for each
// style (the owner window it is attached to, the text as it stands), the answers its exits give (closing the
// box gives the escape button's), the wait through the installed modal wait, xmessage where zenity is
// missing, that no helper program is started by a fork of this process, and (on an X server) the owner
// window the box and the chooser are attached to.

#include "Platform/App/MessageBox.h"

#include "Platform/Dialogs/DialogOwnerLink.h"
#include "Platform/Dialogs/DialogScale.h"
#include "Platform/Dialogs/FileChooser.h"
#include "Platform/Dialogs/ModalWait.h"
#include "Platform/Dialogs/ShellOpener.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowSystem.h"
#include "Support/EnvironmentProbe.h"
#include "Support/StubPrograms.h"
#include "Support/TempFolder.h"
#include "Support/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace QZ::Platform {
namespace {

using test::ScopedEnvironment;

// The style word ORs one icon bit with one button set; these four cover the single OK, Yes/No,
// OK/Cancel and Yes/No/Cancel sets the tables below use.
constexpr std::uint32_t kErrorOk = kMessageBoxIconError | kMessageBoxStyleOk;
constexpr std::uint32_t kWarningYesNo = kMessageBoxIconWarning | kMessageBoxStyleYesNo;
constexpr std::uint32_t kQuestionOkCancel = kMessageBoxIconQuestion | kMessageBoxStyleOkCancel;
constexpr std::uint32_t kInformationYesNoCancel = kMessageBoxIconInformation | kMessageBoxStyleYesNoCancel;

// Counts the forks of this process: fork() runs the handlers, posix_spawn does not.
std::atomic<int> gForks{0};

// Registered with pthread_atfork as a prepare handler, so it runs in this process once before each
// fork() call and the count goes up by one per fork.
void CountFork() { ++gForks; }

using test::CountingWait;

// Each test here draws the box through the helper program found on PATH, the stubs standing in for
// zenity and xmessage, with every modal wait routed through a counting wait.
class MessageBoxProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Passing nullptr installs the program-drawn box, as the Wayland test's second swap shows;
    // whatever presenter was installed before is kept for TearDown.
    mPrevious = SetMessageBoxPresenter(nullptr);
    // The lambda captures this, so the wait must be put back in TearDown before the fixture is
    // destroyed; until then every modal wait polls through mWait and is counted.
    mPreviousWait = SetModalWait([this](const std::function<bool()>& done) { return mWait(done); });
    // The wait gets the stubs' release path, which is what lets a stub program exit; a test that
    // clears it keeps the box up until the box is closed.
    mWait.release = mStubs.Release();
  }
  // Undoes SetUp in reverse order: the wait first, then the presenter.
  void TearDown() override {
    SetModalWait(mPreviousWait);
    SetMessageBoxPresenter(mPrevious);
  }

  // Declared before mStubs because mStubs is built from mTemp.Path(), and members are initialised
  // in declaration order.
  test::TempFolder mTemp;
  test::StubPrograms mStubs{mTemp.Path()};
  CountingWait mWait;
  std::shared_ptr<MessageBoxPresenter> mPrevious;
  ModalWait mPreviousWait;
};

// Each case gives the expected zenity arguments in order: kind, an icon for question boxes whose
// icon is not the question one, title, text, --no-markup, then button labels; a nonzero attachTo
// adds --modal and --attach.
TEST(MessageBoxArgumentsTest, EachStyleBecomesItsZenityBox) {
  struct Case {
    std::uint32_t style;
    std::uint64_t attachTo;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {kErrorOk, 0, {"--error", "--title=Caption", "--text=Text", "--no-markup"}},
      {kMessageBoxIconWarning, 0, {"--warning", "--title=Caption", "--text=Text", "--no-markup"}},
      {kMessageBoxStyleOk, 0, {"--info", "--title=Caption", "--text=Text", "--no-markup"}},
      {kMessageBoxIconInformation, 0, {"--info", "--title=Caption", "--text=Text", "--no-markup"}},
      {kWarningYesNo,
       0,
       {"--question", "--icon-name=dialog-warning", "--title=Caption", "--text=Text", "--no-markup",
        "--ok-label=Yes", "--cancel-label=No"}},
      {kQuestionOkCancel,
       0,
       {"--question", "--title=Caption", "--text=Text", "--no-markup", "--ok-label=OK", "--cancel-label=Cancel"}},
      {kInformationYesNoCancel,
       0,
       {"--question", "--icon-name=dialog-information", "--title=Caption", "--text=Text", "--no-markup",
        "--ok-label=Yes", "--cancel-label=Cancel", "--extra-button=No"}},
      {kErrorOk,
       0x1c00003,
       {"--error", "--title=Caption", "--text=Text", "--no-markup", "--modal", "--attach=29360131"}},
  };
  for (const Case& c : cases) {
    // Labels a failure with the case's style number and owner id.
    SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.attachTo));
    // The last case's id 0x1c00003 is written in decimal on the command line: 0x1c00000 is
    // 29360128, plus 3 gives 29360131.
    EXPECT_EQ(ZenityMessageBoxArguments("Text", "Caption", c.style, c.attachTo), c.expected);
  }
  // Markup and escapes reach the box as they stand; no caption leaves zenity's own title.
  EXPECT_EQ(ZenityMessageBoxArguments("<b>a & b</b>\\n", "", kErrorOk, 0),
            (std::vector<std::string>{"--error", "--text=<b>a & b</b>\\n", "--no-markup"}));
}

// Exit 0 is the OK-label button and exit 1 the cancel-label one or a closed box; with three
// buttons, exit 1 plus the extra button's label "No" on stdout means No; any other exit is a
// failure.
TEST(MessageBoxArgumentsTest, ZenityExitsBecomeTheAnswers) {
  struct Case {
    std::uint32_t style;
    int exit;
    const char* output;
    std::int32_t answer;
  };
  const Case cases[] = {
      {kErrorOk, 0, "", kMessageBoxOk},
      {kErrorOk, 1, "", kMessageBoxOk}, // closed: the lone OK
      {kWarningYesNo, 0, "", kMessageBoxYes},
      {kWarningYesNo, 1, "", kMessageBoxNo},
      {kQuestionOkCancel, 0, "", kMessageBoxOk},
      {kQuestionOkCancel, 1, "", kMessageBoxCancel},
      {kInformationYesNoCancel, 0, "", kMessageBoxYes},
      {kInformationYesNoCancel, 1, "No\n", kMessageBoxNo},
      {kInformationYesNoCancel, 1, "", kMessageBoxCancel},
      {kWarningYesNo, 5, "", kMessageBoxFailed},
      {kErrorOk, 255, "", kMessageBoxFailed},
  };
  // The output argument is what zenity printed, needed only to tell the extra button from Cancel.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " exit " + std::to_string(c.exit));
    EXPECT_EQ(ZenityMessageBoxAnswer(c.style, c.exit, c.output), c.answer);
  }
}

// xmessage gives each button its own exit code (Yes 106, No 107), and the Escape translation exits
// with the No code, so escaping answers like the escape button.
TEST(MessageBoxArgumentsTest, XmessageBoxesAndAnswers) {
  EXPECT_EQ(
      XmessageArguments("Text", "Caption", kWarningYesNo),
      (std::vector<std::string>{"-center", "-title", "Caption", "-buttons", "Yes:106,No:107", "-default", "Yes",
                                "-xrm", "*baseTranslations: #override <Key>Escape: exit(107)", "Text"}));
  // A text that would be read as an option is kept a text.
  EXPECT_EQ(XmessageArguments("-geometry 1x1", "Caption", kErrorOk).back(), " -geometry 1x1");
  struct Case {
    std::uint32_t style;
    int exit;
    std::int32_t answer;
  };
  // The table maps exit codes back: 101 is OK, 102 Cancel, 107 No, and exit 1 (closed by the
  // window manager) gives the escape answer; 0 and 143 map to no button and fail.
  const Case cases[] = {
      {kErrorOk, 101, kMessageBoxOk},
      {kQuestionOkCancel, 102, kMessageBoxCancel},
      {kWarningYesNo, 107, kMessageBoxNo},
      {kWarningYesNo, 1, kMessageBoxNo},         // closed by the window manager
      {kQuestionOkCancel, 1, kMessageBoxCancel}, // likewise
      {kErrorOk, 0, kMessageBoxFailed},
      {kErrorOk, 143, kMessageBoxFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " exit " + std::to_string(c.exit));
    EXPECT_EQ(XmessageAnswer(c.style, c.exit), c.answer);
  }
}

// The stub zenity logs its arguments, exits with STUB_EXIT after printing STUB_OUTPUT, and waits
// for the release file, so each answer arrives only once the counting wait releases it.
TEST_F(MessageBoxProgramTest, ZenityShowsTheBoxAndItsExitAnswers) {
  mStubs.Install("zenity");
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment log("STUB_LOG", mStubs.Log());
  const ScopedEnvironment release("STUB_RELEASE", mStubs.Release());
  struct Case {
    std::uint32_t style;
    const char* exit;
    const char* output;
    std::int32_t answer;
  };
  const Case cases[] = {
      {kErrorOk, "0", "", kMessageBoxOk},
      {kWarningYesNo, "0", "", kMessageBoxYes},
      {kWarningYesNo, "1", "", kMessageBoxNo}, // closed
      {kQuestionOkCancel, "1", "", kMessageBoxCancel},
      {kInformationYesNoCancel, "1", "No\n", kMessageBoxNo},
      {kWarningYesNo, "70", "", kMessageBoxFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " exit " + c.exit);
    mStubs.ClearLog();
    // Without removing the release file, the file left by the previous case would let the stub
    // exit at once and the poll count check would fail.
    std::filesystem::remove(mStubs.Release());
    // Reset so the poll count checked below belongs to this case alone.
    mWait.polls = 0;
    const ScopedEnvironment exit("STUB_EXIT", c.exit);
    const ScopedEnvironment output("STUB_OUTPUT", c.output);
    EXPECT_EQ(ShowMessageBox("A text", "A caption", c.style), c.answer);
    // A box with no owner is built with attachTo 0, so no --modal or --attach appears.
    EXPECT_EQ(mStubs.Arguments(), ZenityMessageBoxArguments("A text", "A caption", c.style, 0));
    // Started by this process itself; answered only once released, while the wait polled.
    EXPECT_EQ(mStubs.Noted("PPID"), std::to_string(::getpid()));
    EXPECT_GE(mWait.polls, mWait.releaseAfter);
  }
}

// At 144 dpi the box gets GDK_SCALE 2 and GDK_DPI_SCALE 0.75, whose product 1.5 is 144/96.
TEST_F(MessageBoxProgramTest, TheBoxIsScaledForTheDensityTheApplicationSet) {
  mStubs.Install("zenity");
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment log("STUB_LOG", mStubs.Log());
  const ScopedEnvironment exit("STUB_EXIT", "0");
  // Unset so the stub exits at once without waiting for a release.
  const ScopedEnvironment release("STUB_RELEASE", std::nullopt);
  // Any inherited GDK scale is cleared so only the values the box sets are noted.
  const ScopedEnvironment scale("GDK_SCALE", std::nullopt);
  const ScopedEnvironment dpiScale("GDK_DPI_SCALE", std::nullopt);
  SetDialogScreenDpi(144);
  EXPECT_EQ(ShowMessageBox("Text", "Caption", kErrorOk), kMessageBoxOk);
  // Put back to 0 so later tests do not inherit the density.
  SetDialogScreenDpi(0);
  EXPECT_EQ(mStubs.Noted("GDK_SCALE"), "2");
  EXPECT_EQ(mStubs.Noted("GDK_DPI_SCALE"), "0.75");
}

// An inherited non-UTF-8 LC_ALL such as C is emptied for the helper, which gets LC_CTYPE C.UTF-8
// and LANG C instead; an already UTF-8 LC_ALL is passed through unchanged.
TEST_F(MessageBoxProgramTest, ZenityAndXmessageAreStartedInAUtf8LocaleAndTheEditorKeepsItsOwn) {
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment log("STUB_LOG", mStubs.Log());
  // These are cleared so the inherited LC_ALL alone decides what the helper sees.
  const ScopedEnvironment type("LC_CTYPE", std::nullopt);
  const ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
  const ScopedEnvironment lang("LANG", std::nullopt);
  struct Case {
    const char* program;
    const char* exit;
    const char* inherited;
    // LC_ALL, LC_CTYPE and LANG as the box's program has them.
    const char* all;
    const char* type;
    const char* lang;
  };
  const Case cases[] = {
      {"zenity", "0", "C", "", "C.UTF-8", "C"},
      {"zenity", "0", "C.UTF-8", "C.UTF-8", "<none>", "<none>"},
      {"xmessage", "101", "C", "", "C.UTF-8", "C"},
      {"xmessage", "101", "C.utf8", "C.utf8", "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.inherited);
    // Both programs go each round, so only the case's program is on PATH and xmessage is used when
    // it is the one installed.
    mStubs.Remove("zenity");
    mStubs.Remove("xmessage");
    test::InstallEnvironmentProbe(mStubs, c.program, {"LC_ALL", "LC_CTYPE", "LANG"});
    mStubs.ClearLog();
    const ScopedEnvironment exit("STUB_EXIT", c.exit);
    const ScopedEnvironment all("LC_ALL", c.inherited);
    // A non-ASCII UTF-8 text, which is why the helper needs a UTF-8 locale.
    EXPECT_EQ(ShowMessageBox("Gr\xc3\xbc\xc3\x9f"
                             "e",
                             "Caption", kErrorOk),
              kMessageBoxOk);
    EXPECT_EQ(mStubs.Noted("LC_ALL"), c.all);
    EXPECT_EQ(mStubs.Noted("LC_CTYPE"), c.type);
    EXPECT_EQ(mStubs.Noted("LANG"), c.lang);
    // The editor's own LC_ALL is unchanged after the box.
    EXPECT_STREQ(std::getenv("LC_ALL"), c.inherited);
  }
}

// With no release the stub never exits; after two polls the wait gives up and the box is closed,
// giving No for Yes/No and Cancel for OK/Cancel.
TEST_F(MessageBoxProgramTest, AWaitThatGivesUpClosesTheBoxWithTheEscapeAnswer) {
  mStubs.Install("zenity");
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment release("STUB_RELEASE", mStubs.Release());
  const ScopedEnvironment exit("STUB_EXIT", "0");
  mWait.release.clear(); // never released: the box stays up until it is closed
  mWait.giveUpAfter = 2;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ShowMessageBox("Send?", "Caption", kWarningYesNo), kMessageBoxNo);
  EXPECT_EQ(ShowMessageBox("Send?", "Caption", kQuestionOkCancel), kMessageBoxCancel);
  // Both boxes finish well within ten seconds, so closing ends the program instead of waiting for
  // it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(MessageBoxProgramTest, XmessageStandsInForAMissingZenity) {
  mStubs.Install("xmessage");
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment log("STUB_LOG", mStubs.Log());
  const ScopedEnvironment release("STUB_RELEASE", mStubs.Release());
  // 106 is the exit code xmessage's argument list gives the Yes button.
  const ScopedEnvironment exit("STUB_EXIT", "106");
  EXPECT_EQ(ShowMessageBox("Replace it?", "Save", kWarningYesNo), kMessageBoxYes);
  EXPECT_EQ(mStubs.Arguments(), XmessageArguments("Replace it?", "Save", kWarningYesNo));
  EXPECT_EQ(mStubs.Noted("PPID"), std::to_string(::getpid()));

  // Neither program: no box, and the caller is told so.
  mStubs.Remove("xmessage");
  EXPECT_EQ(ShowMessageBox("Replace it?", "Save", kWarningYesNo), kMessageBoxFailed);
}

TEST_F(MessageBoxProgramTest, NoHelperProgramIsStartedByAForkOfThisProcess) {
  // Static so registration happens once per process even when the test is repeated, since atfork
  // handlers cannot be removed.
  static const bool registered = ::pthread_atfork(&CountFork, nullptr, nullptr) == 0;
  ASSERT_TRUE(registered);
  mStubs.Install("zenity");
  mStubs.Install("xdg-open");
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment release("STUB_RELEASE", mStubs.Release());
  const ScopedEnvironment exit("STUB_EXIT", "0");
  const ScopedEnvironment output("STUB_OUTPUT", "/tmp/chosen\n");
  // The check itself sees a fork.
  const int before = gForks.load();
  // A direct fork shows the handler is counting before the helpers are checked.
  if (const pid_t pid = ::fork(); pid == 0)
    ::_exit(0);
  else
    ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(gForks.load(), before + 1);

  // nullptr swaps in the program-run opener and chooser, whose stubs answer below; the previous
  // ones are restored at the end.
  const auto opener = SetShellOpener(nullptr);
  const auto chooser = SetFileChooser(nullptr);
  const int forks = gForks.load();
  EXPECT_EQ(ShowMessageBox("Text", "Caption", kErrorOk), kMessageBoxOk);
  // The release file and poll count are reset between helpers so each waits for its own release.
  std::filesystem::remove(mStubs.Release());
  mWait.polls = 0;
  EXPECT_EQ(OpenWithShell("/opt/editor/User Guide.pdf"), kShellOpened);
  std::filesystem::remove(mStubs.Release());
  mWait.polls = 0;
  // An empty request still starts the chooser; the stub's "/tmp/chosen" output is what makes the
  // answer accepted.
  const auto choice = StartFileChooser({});
  FileChooserAnswer answer;
  EXPECT_TRUE(WaitModally([&] { return choice->Poll(answer); }));
  EXPECT_EQ(answer.outcome, FileChooserOutcome::kAccepted);
  // No fork happened across the three helper starts.
  EXPECT_EQ(gForks.load(), forks);
  SetShellOpener(opener);
  SetFileChooser(chooser);
}

} // namespace
} // namespace QZ::Platform

namespace QZ::Platform {
namespace {

using test::ScopedEnvironment;

// On a real X server (CTest runs this group under xvfb-run with QZ_APP_X11_TESTS=1; anywhere else it skips
// itself): a box and the file chooser over a window are attached to that window's X id, and modal for it.
class DialogOwnerX11Test : public ::testing::Test {
protected:
  // Skips unless QZ_APP_X11_TESTS is exactly "1".
  void SetUp() override {
    const char* wanted = std::getenv("QZ_APP_X11_TESTS");
    if (wanted == nullptr || std::string_view(wanted) != "1")
      GTEST_SKIP() << "runs under xvfb-run only (the CTest entry qz_platform_app_x11)";
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(StartWindowSystem()) << GetWindowSystemError();
    // TearDown restores and stops only when SetUp got this far.
    mStarted = true;
    mPreviousBox = SetMessageBoxPresenter(nullptr);
    mPreviousChooser = SetFileChooser(nullptr);
  }
  void TearDown() override {
    if (!mStarted)
      return;
    SetFileChooser(mPreviousChooser);
    SetMessageBoxPresenter(mPreviousBox);
    // The window goes before StopWindowSystem, which it needs while it is destroyed.
    mWindow.reset();
    StopWindowSystem();
  }

  bool mStarted = false;
  std::unique_ptr<Window> mWindow;
  test::TempFolder mTemp;
  test::StubPrograms mStubs{mTemp.Path()};
  std::shared_ptr<MessageBoxPresenter> mPreviousBox;
  std::shared_ptr<FileChooser> mPreviousChooser;
};

TEST_F(DialogOwnerX11Test, ABoxAndTheChooserAreAttachedToTheirOwnersWindow) {
  mWindow = Window::Create({"owner", {100, 100, 200, 150}, false, true});
  ASSERT_TRUE(mWindow) << GetWindowSystemError();
  const std::uint64_t id = mWindow->GetSystemWindowId();
  ASSERT_NE(id, 0u);
  // A second window with a different id shows the dialogs attach to their owner's id, not to any
  // window's.
  const std::unique_ptr<Window> other = Window::Create({"other", {0, 0, 50, 50}, false, false});
  ASSERT_TRUE(other);
  EXPECT_NE(other->GetSystemWindowId(), id);

  // The probe zenity records the GDK_BACKEND it was started with.
  test::InstallEnvironmentProbe(mStubs, "zenity", {"GDK_BACKEND"});
  const ScopedEnvironment path("PATH", mStubs.Bin());
  const ScopedEnvironment log("STUB_LOG", mStubs.Log());
  const ScopedEnvironment exit("STUB_EXIT", "0");
  const ScopedEnvironment output("STUB_OUTPUT", "/tmp/chosen\n");
  // As on a Wayland desktop: a GTK program would draw there, out of its X11 owner's reach.
  const ScopedEnvironment backend("GDK_BACKEND", "wayland");
  // zenity's --attach takes the owner's X id in decimal.
  const std::string attach = "--attach=" + std::to_string(id);
  const auto has = [](const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
  };

  // Given an owner, the box is started modal, attached to that id and with GDK_BACKEND forced to
  // x11, so it draws on the X display where the owner lives.
  EXPECT_EQ(ShowMessageBox("Text", "Caption", kWarningYesNo, mWindow->GetId()), kMessageBoxYes);
  std::vector<std::string> args = mStubs.Arguments();
  EXPECT_TRUE(has(args, "--modal"));
  EXPECT_TRUE(has(args, attach));
  EXPECT_EQ(mStubs.Noted("GDK_BACKEND"), "x11");

  mStubs.ClearLog();
  FileChooserRequest request;
  request.owner = mWindow->GetId();
  const auto choice = StartFileChooser(request);
  FileChooserAnswer answer;
  // The chooser follows the same rules as the box for an owned request.
  EXPECT_TRUE(PollUntilDone([&] { return choice->Poll(answer); }));
  args = mStubs.Arguments();
  EXPECT_TRUE(has(args, "--modal"));
  EXPECT_TRUE(has(args, attach));
  EXPECT_EQ(mStubs.Noted("GDK_BACKEND"), "x11");

  // Without an owner the box stands alone, on the window system GTK picks.
  mStubs.ClearLog();
  // With no owner, no --modal is passed and the inherited GDK_BACKEND is left alone.
  EXPECT_EQ(ShowMessageBox("Text", "Caption", kErrorOk), kMessageBoxOk);
  EXPECT_FALSE(has(mStubs.Arguments(), "--modal"));
  EXPECT_EQ(mStubs.Noted("GDK_BACKEND"), "wayland");
}

// A top-level window made with XCB as a dialog program's would be: its process id and host named, mapped.
class ProgramWindow {
public:
  // Makes a 40x30 input-output child of the root with no attributes, then sets _NET_WM_PID as one
  // 32-bit cardinal and WM_CLIENT_MACHINE as an 8-bit string before mapping.
  ProgramWindow(xcb_connection_t* connection, std::uint32_t pid, const std::string& host)
      : mConnection(connection), mWindow(xcb_generate_id(connection)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, mWindow, screen->root, 0, 0, 40, 30, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, mWindow, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, mWindow, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(host.size()), host.data());
    xcb_map_window(connection, mWindow);
    // The input-focus round trip makes the server handle every earlier request before the test
    // starts polling; the reply is only freed.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  // Destroys and flushes so the window is gone before the connection closes.
  ~ProgramWindow() {
    xcb_destroy_window(mConnection, mWindow);
    xcb_flush(mConnection);
  }
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // Its WM_TRANSIENT_FOR; 0 when it has none.
  std::uint32_t TransientFor() const {
    // Asks for at most one 32-bit WINDOW value.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        mConnection, xcb_get_property(mConnection, 0, mWindow, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    std::uint32_t owner = 0;
    // Anything but exactly one 32-bit value, or a failed reply, counts as no owner.
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
      owner = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return owner;
  }

private:
  // Interns the name, creating the atom if needed; gives XCB_ATOM_NONE when no reply comes.
  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        mConnection, xcb_intern_atom(mConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_connection_t* mConnection;
  xcb_window_t mWindow;
};

// The window of a process with the child's id is the child's only on this machine: the same id on another host (or
// in another pid namespace) is another program.
TEST_F(DialogOwnerX11Test, AWindowWithTheChildsProcessIdOnAnotherMachineIsNotLinked) {
  // A second XCB connection of the test's own, apart from the editor's.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  // Disconnects on every exit from the test, including the early returns of failed asserts.
  const struct Disconnect {
    xcb_connection_t* connection;
    ~Disconnect() { xcb_disconnect(connection); }
  } disconnect{connection};
  char host[256] = {};
  // One byte is held back so the name stays terminated even if gethostname truncates it.
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  mWindow = Window::Create({"owner", {100, 100, 200, 150}, false, true});
  ASSERT_TRUE(mWindow) << GetWindowSystemError();
  const std::uint64_t owner = mWindow->GetSystemWindowId();
  ASSERT_NE(owner, 0u);
  // A process id no program of this test has: nothing but the two windows below carries it.
  constexpr std::uint32_t kPid = 0x7ffffffe;

  // The same pid on a host name that differs only by its suffix.
  const ProgramWindow foreign(connection, kPid, std::string(host) + ".elsewhere.example");
  DialogOwnerLink link(owner);
  // The first poll looks at once.
  EXPECT_FALSE(link.Poll(static_cast<int>(kPid))) << "a window of another machine was taken for the child's";
  // The foreign window was left without an owner.
  EXPECT_EQ(foreign.TransientFor(), 0u);

  // Same pid and exactly this machine's host name, so this window is the child's.
  const ProgramWindow own(connection, kPid, host);
  // Polls until the link finds the child's window, which then gets the owner as its
  // WM_TRANSIENT_FOR.
  EXPECT_TRUE(test::Eventually([&] { return link.Poll(static_cast<int>(kPid)); }, 60000));
  EXPECT_EQ(own.TransientFor(), owner);
  // Linking the own window still left the foreign one untouched.
  EXPECT_EQ(foreign.TransientFor(), 0u);
}

} // namespace
} // namespace QZ::Platform
