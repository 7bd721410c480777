#pragma once
// A process a test started (a window manager, a server, a tool): asked to end, killed after a grace period and
// collected when the scope ends, also when a failed step leaves it early, so that nothing a test started runs
// on after it.
//
// One thread uses an object at a time.

#include "Support/Platform/ChildProcesses.h"

namespace QZ::test {

class ScopedProcess {
public:
  // 0: none was started.
  explicit ScopedProcess(ProcessId id, int graceMs = 2000) : mId(id), mGraceMs(graceMs) {}
  ScopedProcess(const ScopedProcess&) = delete;
  ScopedProcess& operator=(const ScopedProcess&) = delete;
  ~ScopedProcess() { static_cast<void>(Stop()); }

  // Ends and collects it: as StopProcess; -1 when none runs (any more).
  int Stop() {
    const int code = mId != 0 ? StopProcess(mId, mGraceMs) : -1;
    mId = 0;
    return code;
  }
  // Waits up to timeoutMs for it to end by itself and collects it: its code as WaitForProcess. One that
  // is still running then is stopped (kProcessStillRunning).
  int Wait(int timeoutMs) {
    if (mId == 0)
      return -1;
    const int code = WaitForProcess(mId, timeoutMs);
    if (code != kProcessStillRunning)
      mId = 0;
    else
      static_cast<void>(Stop());
    return code;
  }

  bool IsRunning() const { return mId != 0 && IsProcessRunning(mId); }
  explicit operator bool() const { return mId != 0; }

private:
  ProcessId mId;
  int mGraceMs;
};

} // namespace QZ::test
