/*
 * Shows a message box through a helper program and maps its exit back to a button answer.
 * ButtonsOfStyle turns the style's button bits into a list, default first and escape last, and
 * both command lines and both exit-code mappings are built from it. ProgramBox starts zenity,
 * falls back to xmessage when zenity is missing, and its Poll turns the finished child into an
 * answer. ShowMessageBox copies the installed presenter under a mutex, starts a box and waits
 * modally unless the box has already answered. A wait that gives up returns the escape answer.
 */
#include "Platform/App/MessageBox.h"

#include "Platform/Dialogs/ChildProgram.h"
#include "Platform/Dialogs/DialogEnvironment.h"
#include "Platform/Dialogs/ModalWait.h"
#include "Platform/Window/Window.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace QZ::Platform {

namespace {

constexpr const char* kZenity = "zenity";
constexpr const char* kXmessage = "xmessage";
// zenity's answers: its OK button, and its cancel button or a closed window.
constexpr int kZenityOk = 0;
// Exit 1 also comes from zenity's extra button, so ZenityMessageBoxAnswer reads the printed output
// to tell that button apart.
constexpr int kZenityCancel = 1;
// The label of the third button of Yes / No / Cancel, which zenity prints when it is pressed.
constexpr const char* kExtraNo = "No";
// xmessage exits with the value given to the pressed button: the answer above this base; and with 1 when the
// window manager closed it.
constexpr int kXmessageExitBase = 100;
// Cannot clash with a button: the smallest button exit is kXmessageExitBase + kMessageBoxOk = 101.
constexpr int kXmessageClosed = 1;

struct Button {
  std::int32_t answer;
  const char* label;
};

// The buttons of a style, the default first and the escape button last.
std::vector<Button> ButtonsOfStyle(std::uint32_t style) {
  // Only the low four bits count, so the icon bits do not matter here; unlisted button values such
  // as 0x2 or 0x5 get a lone OK.
  switch (style & kMessageBoxButtonsMask) {
  case kMessageBoxStyleOkCancel:
    return {{kMessageBoxOk, "OK"}, {kMessageBoxCancel, "Cancel"}};
  case kMessageBoxStyleYesNoCancel:
    return {{kMessageBoxYes, "Yes"}, {kMessageBoxNo, "No"}, {kMessageBoxCancel, "Cancel"}};
  case kMessageBoxStyleYesNo:
    return {{kMessageBoxYes, "Yes"}, {kMessageBoxNo, "No"}};
  default:
    return {{kMessageBoxOk, "OK"}};
  }
}

// Null for the question icon or no icon bits, so no --icon-name is passed and zenity's --question
// keeps its own icon.
const char* IconName(std::uint32_t style) {
  switch (style & kMessageBoxIconMask) {
  case kMessageBoxIconError:
    return "dialog-error";
  case kMessageBoxIconWarning:
    return "dialog-warning";
  case kMessageBoxIconInformation:
    return "dialog-information";
  default:
    return nullptr; // the question's own icon
  }
}

// Holds an answer known before Start returned; Poll reports it on every call, so it never needs a
// wait.
class AnsweredBox final : public PendingMessageBox {
public:
  explicit AnsweredBox(std::int32_t answer) : mAnswer(answer) {}
  bool Poll(std::int32_t& answer) override {
    answer = mAnswer;
    return true;
  }

private:
  std::int32_t mAnswer;
};

// zenity, else xmessage; with neither the text goes to the error stream and the box answers kMessageBoxFailed.
class ProgramBox final : public PendingMessageBox {
public:
  ProgramBox(const std::string& text, const std::string& caption, std::uint32_t style, WindowId owner)
      : mStyle(style) {
    // An owner of kNoWindow, or one Window::FromId does not find, gives attachTo 0: the box stands
    // alone and no GDK_BACKEND entry is added.
    const Window* window = owner != kNoWindow ? Window::FromId(owner) : nullptr;
    const std::uint64_t attachTo = window != nullptr ? window->GetSystemWindowId() : 0;
    const std::vector<std::string> environment = DialogProgramEnvironment(attachTo);
    mStarted = mChild.Start(kZenity, ZenityMessageBoxArguments(text, caption, style, attachTo), true, environment);
    // xmessage is tried only when mChild reports zenity missing; any other start failure ends with
    // no box.
    if (!mStarted && mChild.IsMissing()) {
      mXmessage = true;
      mStarted = mChild.Start(kXmessage, XmessageArguments(text, caption, style), false, environment);
    }
    // The message still reaches the user on the error stream, and Poll then answers
    // kMessageBoxFailed at once.
    if (!mStarted)
      std::fprintf(stderr, "%s: %s (%s)\n", caption.c_str(), text.c_str(), mChild.GetError().c_str());
  }

  bool Poll(std::int32_t& answer) override {
    if (!mStarted) {
      answer = kMessageBoxFailed;
      return true;
    }
    // The child is still running: the box is open, so the caller polls again.
    if (!mChild.Poll())
      return false;
    answer = mXmessage ? XmessageAnswer(mStyle, mChild.GetExitCode())
                       : ZenityMessageBoxAnswer(mStyle, mChild.GetExitCode(), mChild.GetOutput());
    return true;
  }

private:
  std::uint32_t mStyle;
  ChildProgram mChild;
  bool mStarted = false;
  bool mXmessage = false;
};

class ProgramMessageBoxPresenter final : public MessageBoxPresenter {
public:
  std::int32_t Show(const std::string& text, const std::string& caption, std::uint32_t style) override {
    return ShowOwned(text, caption, style, kNoWindow);
  }
  std::int32_t ShowOwned(const std::string& text, const std::string& caption, std::uint32_t style,
                         WindowId owner) override {
    // A local, so leaving ShowOwned destroys the box, also after a wait that gave up, and
    // PendingMessageBox's rule closes a box still open.
    ProgramBox box(text, caption, style, owner);
    std::int32_t answer = kMessageBoxFailed;
    if (!WaitModally([&] { return box.Poll(answer); }))
      return EscapeAnswer(style);
    return answer;
  }
  std::unique_ptr<PendingMessageBox> Start(const std::string& text, const std::string& caption,
                                           std::uint32_t style, WindowId owner) override {
    return std::make_unique<ProgramBox>(text, caption, style, owner);
  }
};

struct Installed {
  std::mutex lock;
  std::shared_ptr<MessageBoxPresenter> presenter = std::make_shared<ProgramMessageBoxPresenter>();
};

Installed& GetInstalled() {
  static Installed installed;
  return installed;
}

} // namespace

std::unique_ptr<PendingMessageBox> MessageBoxPresenter::Start(const std::string& text, const std::string& caption,
                                                              std::uint32_t style, WindowId owner) {
  // Blocks in ShowOwned, then wraps the answer; ShowMessageBox's first Poll returns it without a
  // modal wait.
  return std::make_unique<AnsweredBox>(ShowOwned(text, caption, style, owner));
}

// For Yes / No the list is {Yes, No}, so closing answers kMessageBoxNo (7).
std::int32_t EscapeAnswer(std::uint32_t style) { return ButtonsOfStyle(style).back().answer; }

std::vector<std::string> ZenityMessageBoxArguments(const std::string& text, const std::string& caption,
                                                   std::uint32_t style, std::uint64_t attachTo) {
  const std::vector<Button> buttons = ButtonsOfStyle(style);
  std::vector<std::string> args;
  // A single button means the OK style, shown as zenity's matching info, warning or error box.
  if (buttons.size() == 1) {
    // One OK button: the kinds of box that have one, each with its icon.
    switch (style & kMessageBoxIconMask) {
    case kMessageBoxIconError:
      args.emplace_back("--error");
      break;
    case kMessageBoxIconWarning:
      args.emplace_back("--warning");
      break;
    default:
      args.emplace_back("--info");
      break;
    }
  } else {
    args.emplace_back("--question");
    if (const char* icon = IconName(style))
      args.push_back(std::string("--icon-name=") + icon);
  }
  if (!caption.empty())
    args.push_back("--title=" + caption);
  // The text as it stands: no markup, no escapes.
  args.push_back("--text=" + text);
  args.emplace_back("--no-markup");
  if (buttons.size() > 1) {
    // OK / Yes is zenity's OK button and the escape button its cancel button; a third button is an extra one.
    args.push_back(std::string("--ok-label=") + buttons.front().label);
    args.push_back(std::string("--cancel-label=") + buttons.back().label);
    if (buttons.size() == 3)
      args.push_back(std::string("--extra-button=") + kExtraNo);
  }
  // Without a system id there is nothing to attach to, so the box is not made modal either.
  if (attachTo != 0) {
    args.emplace_back("--modal");
    args.push_back("--attach=" + std::to_string(attachTo));
  }
  return args;
}

std::int32_t ZenityMessageBoxAnswer(std::uint32_t style, int exitCode, const std::string& output) {
  const std::vector<Button> buttons = ButtonsOfStyle(style);
  if (exitCode == kZenityOk)
    return buttons.front().answer;
  if (exitCode != kZenityCancel)
    return kMessageBoxFailed;
  std::string printed = output;
  // Trailing line ends are stripped so that "No\n" compares equal to kExtraNo.
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r'))
    printed.pop_back();
  // Only a three-button box has the extra button; any other exit 1 is the cancel button or a
  // closed window, so the escape answer.
  if (buttons.size() == 3 && printed == kExtraNo)
    return kMessageBoxNo;
  return buttons.back().answer;
}

std::vector<std::string> XmessageArguments(const std::string& text, const std::string& caption,
                                           std::uint32_t style) {
  const std::vector<Button> buttons = ButtonsOfStyle(style);
  std::string list;
  // The pairs are "label:exit", for example "OK:101,Cancel:102" for OK / Cancel.
  for (const Button& button : buttons)
    list += (list.empty() ? "" : ",") + std::string(button.label) + ":" +
            std::to_string(kXmessageExitBase + button.answer);
  // A text that starts with "-" would be read as an option.
  const std::string message = !text.empty() && text.front() == '-' ? " " + text : text;
  // Escape exits as the escape button does: 102 for OK / Cancel, which XmessageAnswer maps back to
  // kMessageBoxCancel.
  const std::string escape = "*baseTranslations: #override <Key>Escape: exit(" +
                             std::to_string(kXmessageExitBase + buttons.back().answer) + ")";
  std::vector<std::string> args{"-center", "-title", caption, "-buttons", list, "-default", buttons.front().label};
  args.insert(args.end(), {"-xrm", escape, message});
  return args;
}

std::int32_t XmessageAnswer(std::uint32_t style, int exitCode) {
  if (exitCode == kXmessageClosed)
    return EscapeAnswer(style);
  // Exit 107 gives 7, kMessageBoxNo; exits such as 0 or 103 match no answer and give
  // kMessageBoxFailed.
  switch (exitCode - kXmessageExitBase) {
  case kMessageBoxOk:
  case kMessageBoxCancel:
  case kMessageBoxYes:
  case kMessageBoxNo:
    return exitCode - kXmessageExitBase;
  default:
    return kMessageBoxFailed;
  }
}

std::shared_ptr<MessageBoxPresenter> SetMessageBoxPresenter(std::shared_ptr<MessageBoxPresenter> presenter) {
  // Null reinstalls a fresh program presenter, so the installed pointer is never null.
  if (!presenter)
    presenter = std::make_shared<ProgramMessageBoxPresenter>();
  Installed& installed = GetInstalled();
  std::lock_guard guard(installed.lock);
  // After the swap the local holds the old presenter, which is returned.
  installed.presenter.swap(presenter);
  return presenter;
}

std::int32_t ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t style) {
  return ShowMessageBox(text, caption, style, kNoWindow);
}

std::int32_t ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t style,
                            WindowId owner) {
  std::shared_ptr<MessageBoxPresenter> presenter;
  {
    Installed& installed = GetInstalled();
    std::lock_guard guard(installed.lock);
    // The copy keeps the presenter alive while it is used, even if another thread replaces it.
    // Releasing the lock before the box opens lets SetMessageBoxPresenter go ahead during a long
    // wait.
    presenter = installed.presenter;
  }
  const std::unique_ptr<PendingMessageBox> box = presenter->Start(text, caption, style, owner);
  std::int32_t answer = kMessageBoxFailed;
  // A box answered at once needs no wait.
  if (box->Poll(answer))
    return answer;
  if (!WaitModally([&] { return box->Poll(answer); }))
    return EscapeAnswer(style);
  return answer;
}

} // namespace QZ::Platform
