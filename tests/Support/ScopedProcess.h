#pragma once
// A process a test started (a window manager, a server, a tool): asked to end, killed after a grace period and
// collected when the scope ends, also when a failed step leaves it early, so that nothing a test started runs
// on after it.
//
// One thread uses an object at a time.

#include "Platform/System/Process.h"

namespace QZ::test {

class ScopedProcess {
public:
  // 0: none was started.
  explicit ScopedProcess(Platform::ProcessId id, int graceMs = 2000) : mId(id), mGraceMs(graceMs) {}
  ScopedProcess(const ScopedProcess&) = delete;
  ScopedProcess& operator=(const ScopedProcess&) = delete;
  ~ScopedProcess() { static_cast<void>(Stop()); }

  // Ends and collects it: as Platform::StopProcess; -1 when none runs (any more).
  int Stop() {
    const int code = mId != 0 ? Platform::StopProcess(mId, mGraceMs) : -1;
    mId = 0;
    return code;
  }
  // Waits up to timeoutMs for it to end by itself and collects it: its code as Platform::WaitForProcess. One that
  // is still running then is stopped (Platform::kProcessStillRunning).
  int Wait(int timeoutMs) {
    if (mId == 0)
      return -1;
    const int code = Platform::WaitForProcess(mId, timeoutMs);
    if (code != Platform::kProcessStillRunning)
      mId = 0;
    else
      static_cast<void>(Stop());
    return code;
  }

  bool IsRunning() const { return mId != 0 && Platform::IsProcessRunning(mId); }
  explicit operator bool() const { return mId != 0; }

private:
  Platform::ProcessId mId;
  int mGraceMs;
};

} // namespace QZ::test
