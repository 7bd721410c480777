#pragma once
// A window manager (openbox) for a test on an X server, and the tools that look at the server and act on it as a
// user's programs would (xprop, xdotool). A test that wants its windows framed starts the manager here, and only
// here, before it maps a window: openbox announces itself before its loop runs, and a window mapped in between
// stays unmapped until the next event reaches openbox, while a window system that waits for the map (SDL) waits
// for ever. The manager is up once its loop has answered a request.
//
// Any thread; one ScopedWindowManager per X server at a time.

#include "Platform/Dialogs/ChildProgram.h"
#include "Support/Deadline.h"
#include "Support/Platform/ChildProcesses.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace QZ::test {

// Long enough for a tool, or a GTK dialog, to come up on a loaded machine under the sanitizers.
inline constexpr std::chrono::seconds kXToolDeadline{60};

// The first of the programs that PATH lacks; empty when it has them all.
inline std::string MissingProgram(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (test::FindProgram(name).empty())
      return name;
  }
  return {};
}

// Runs a tool to its end, on the X server display names (empty: this process's DISPLAY), and gives what it
// printed; none when it failed or did not end within the deadline. xdotool reads the text it types in its
// locale: UTF-8 here whatever the test's own is.
inline std::optional<std::string> RunTool(const std::string& program, const std::vector<std::string>& args,
                                          const std::string& display = {}) {
  std::vector<std::string> environment{"LC_ALL=C.UTF-8"};
  if (!display.empty())
    environment.push_back("DISPLAY=" + display);
  Platform::ChildProgram child;
  if (!child.Start(program, args, true, environment))
    return std::nullopt;
  if (!child.Wait(static_cast<int>(std::chrono::milliseconds(kXToolDeadline).count())) || child.GetExitCode() != 0)
    return std::nullopt;
  return child.GetOutput();
}

// What the tool printed; empty when it failed.
inline std::string ToolOutput(const std::string& program, const std::vector<std::string>& args,
                              const std::string& display = {}) {
  return RunTool(program, args, display).value_or(std::string());
}

// The X ids a tool printed, one a line, decimal or "0x" hexadecimal.
inline std::vector<std::uint64_t> WindowIds(const std::string& text) {
  std::vector<std::uint64_t> ids;
  std::istringstream lines(text);
  for (std::string word; lines >> word;) {
    try {
      ids.push_back(std::stoull(word, nullptr, 0));
    } catch (const std::exception&) {
    }
  }
  return ids;
}

// The window ids after the "#" of an xprop line "NAME(WINDOW): window id # 0x1, 0x2" for the window (0: the root).
inline std::vector<std::uint64_t> WindowProperty(std::uint64_t window, const std::string& name,
                                                 const std::string& display = {}) {
  std::vector<std::string> args;
  if (window == 0)
    args.emplace_back("-root");
  else
    args.insert(args.end(), {"-id", std::to_string(window)});
  args.push_back(name);
  std::string text = ToolOutput("xprop", args, display);
  const std::size_t hash = text.find('#');
  if (hash == std::string::npos)
    return {};
  text = text.substr(hash + 1);
  for (char& c : text) {
    if (c == ',')
      c = ' ';
  }
  return WindowIds(text);
}

// The number after the "=" of an xprop line "NAME(CARDINAL) = 4" for the root window; -1 when it has none.
inline long RootCardinal(const std::string& name, const std::string& display = {}) {
  const std::string text = ToolOutput("xprop", {"-root", name}, display);
  const std::size_t equals = text.find('=');
  return equals == std::string::npos ? -1 : std::strtol(text.c_str() + equals + 1, nullptr, 10);
}

// Why a window manager cannot be started here (a program it needs is missing); empty when it can.
inline std::string WindowManagerSkipReason() {
  const std::string missing = MissingProgram({"openbox", "xdotool", "xprop"});
  return missing.empty() ? std::string() : missing + " is not installed";
}

// openbox for the scope, on the X server display names (empty: this process's DISPLAY), up once it has announced
// itself on the root window and answered a request: asking it to change the number of desktops, and back, gives
// it events and shows when its loop runs. Ended, and collected, when the scope ends, also after a failed step.
class ScopedWindowManager {
public:
  explicit ScopedWindowManager(std::string display = {}) : mDisplay(std::move(display)) {
    std::vector<std::string> environment;
    if (!mDisplay.empty())
      environment.push_back("DISPLAY=" + mDisplay);
    const std::string openbox = test::FindProgram("openbox");
    mProcess = openbox.empty() ? 0 : test::StartProcess(openbox, {"--sm-disable"}, environment);
    long desktops = -1;
    mUp = mProcess != 0 && Poll([&] {
            return !WindowProperty(0, "_NET_SUPPORTING_WM_CHECK", mDisplay).empty() &&
                   (desktops = RootCardinal("_NET_NUMBER_OF_DESKTOPS", mDisplay)) > 0;
          }) &&
          SetDesktops(desktops + 1) && SetDesktops(desktops);
  }
  ~ScopedWindowManager() { static_cast<void>(Stop()); }
  ScopedWindowManager(const ScopedWindowManager&) = delete;
  ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

  bool IsUp() const { return mUp; }
  // Ends and collects it: its exit code as StopProcess (0 for a manager that ended cleanly); -1 when none runs.
  int Stop() {
    const int code = mProcess != 0 ? test::StopProcess(mProcess, 2000) : -1;
    mProcess = 0;
    return code;
  }

private:
  static bool Poll(const std::function<bool()>& done) {
    return PollUntil(done, {kXToolDeadline, std::chrono::milliseconds(20), {}});
  }
  bool SetDesktops(long count) const {
    return Poll([&] {
      RunTool("xdotool", {"set_num_desktops", std::to_string(count)}, mDisplay);
      return RootCardinal("_NET_NUMBER_OF_DESKTOPS", mDisplay) == count;
    });
  }

  std::string mDisplay;
  test::ProcessId mProcess = 0;
  bool mUp = false;
};

} // namespace QZ::test
