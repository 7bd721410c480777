#pragma once
// What the tests of the real zenity share: the user's hand (xdotool) and eyes (xprop) on an X server, and a
// window manager (openbox, WindowManager.h), as the programs themselves; waits on conditions with generous
// deadlines, since a GTK dialog under a sanitizer on a virtual X server can take seconds to show.
//
// Any thread.

#include "Support/Deadline.h"
#include "Support/Platform/ChildProcesses.h"
#include "Support/WindowManager.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::test {

// Long enough for zenity to come up on a loaded machine under the sanitizers.
inline constexpr std::chrono::seconds kZenityDeadline = kXToolDeadline;

// Why a real-zenity test cannot run here: not in its CTest entry (variable is not 1), or a program missing;
// empty when it can.
inline std::string RealZenitySkipReason(const char* variable, const char* entry) {
  const char* wanted = std::getenv(variable);
  if (wanted == nullptr || std::string_view(wanted) != "1")
    return std::string("runs in its CTest entry only (") + entry + ")";
  const std::string missing = MissingProgram({"zenity", "xdotool", "xprop", "openbox"});
  return missing.empty() ? std::string() : missing + " is not installed";
}

// Calls between() and asks done() every 20 ms until it answers true or the deadline passes; its last answer.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& between = {},
                      std::chrono::seconds limit = kZenityDeadline) {
  return PollUntil(done, {limit, std::chrono::milliseconds(20), between});
}

// Ends the children of this process that run the program called name (the kernel's name of it, at most 15
// bytes), and collects them (test::StopProcess); a ChildProgram that started one then finds it ended. For a
// hand that failed while a dialog of the editor waits for the program: the dialog answers, and the test reports
// its failure instead of waiting for a user. How many it ended.
inline int EndChildPrograms(const std::string& name) {
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self", error).string();
  int ended = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (self.empty() || pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        stat.substr(open + 1, close - open - 1) != name)
      continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, parent;
    if ((rest >> state >> parent) && parent == self) {
      static_cast<void>(test::StopProcess(std::stoi(pid), 2000));
      ++ended;
    }
  }
  return ended;
}

// The visible window whose title is exactly title; 0 when there is none yet.
inline std::uint64_t FindWindowTitled(const std::string& title) {
  const std::vector<std::uint64_t> ids =
      WindowIds(ToolOutput("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}));
  return ids.empty() ? 0 : ids.front();
}

inline std::uint64_t ActiveWindow() {
  const std::vector<std::uint64_t> ids = WindowIds(ToolOutput("xdotool", {"getactivewindow"}));
  return ids.empty() ? 0 : ids.front();
}

// The visible window titled title once it is there and has the keyboard (the window manager gave it the focus);
// 0 when that did not happen before the deadline.
inline std::uint64_t WaitForActiveWindow(const std::string& title, const std::function<void()>& between = {}) {
  std::uint64_t window = 0;
  WaitUntil([&] { return (window = FindWindowTitled(title)) != 0 && ActiveWindow() == window; }, between);
  return window != 0 && ActiveWindow() == window ? window : 0;
}

} // namespace QZ::test
