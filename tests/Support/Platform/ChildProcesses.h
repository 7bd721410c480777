#pragma once
// Child processes for tests and benchmarks that need a server or a peer of their own: started with a few more
// environment entries through the product's one spawn (so they inherit what every child of the editor does),
// their output discarded, and stopped within a time limit.
//
// Threads: any thread; a process is stopped by one thread only.

#include "Platform/System/Process.h"
#include "Platform/System/Spawn.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace QZ::test {

using ProcessId = int;

// Starts program (a path) with args, our environment plus environment ("NAME=value"), and its standard output and
// error going nowhere; it inherits what SpawnChild gives. 0 when it cannot be started.
inline ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment = {}) {
  return Platform::SpawnChild(program, args, environment, Platform::SpawnLookup::kExactPath).pid;
}

// Whether it still runs (an ended process stays to be collected).
inline bool IsProcessRunning(ProcessId process) {
  if (process <= 0)
    return false;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return false;
  return info.si_pid == 0;
}

inline constexpr int kProcessStillRunning = -2;

// Waits up to timeoutMs for it to end and collects it: as StopProcess, or kProcessStillRunning.
inline int WaitForProcess(ProcessId process, int timeoutMs) {
  if (process <= 0)
    return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(process, &status, WNOHANG);
    if (done == process)
      return Platform::ExitCodeOfStatus(status);
    if (done < 0)
      return -1;
    if (std::chrono::steady_clock::now() >= deadline)
      return kProcessStillRunning;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Asks it to end, kills it after graceMs, and collects it: its exit code, 128 + the signal that ended it, or -1.
inline int StopProcess(ProcessId process, int graceMs) {
  if (process <= 0)
    return -1;
  int status = 0;
  if (::waitpid(process, &status, WNOHANG) == process)
    return Platform::ExitCodeOfStatus(status);
  ::kill(process, SIGTERM);
  const int code = WaitForProcess(process, graceMs);
  if (code != kProcessStillRunning)
    return code;
  ::kill(process, SIGKILL);
  return ::waitpid(process, &status, 0) == process ? Platform::ExitCodeOfStatus(status) : -1;
}

// The peak resident set, in KiB, of the largest child process collected so far (0 before any): a child's
// memory is measured by collecting it (WaitForProcess, StopProcess) and asking after.
inline std::uint64_t GetLargestChildPeakResidentKb() {
  rusage usage{};
  if (::getrusage(RUSAGE_CHILDREN, &usage) != 0 || usage.ru_maxrss < 0)
    return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss); // Linux counts it in KiB
}

// The path of a program on PATH, or "".
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t colon = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, colon - start) + "/" + name;
    struct stat info {};
    if (colon > start && ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = colon + 1;
  }
  return {};
}

} // namespace QZ::test
