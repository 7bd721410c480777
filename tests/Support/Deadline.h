#pragma once
// The one wait of the tests for a condition that has no event to wait on: it asks the condition again and again
// until it holds or a generous deadline passes, and may run a step of the caller's between the asks (taking a
// window's events, polling a dialog). A wait that reaches its deadline answers false, so the test fails instead
// of hanging.
//
// Standard library only, so the platform layer's tests use it too. Any thread; the step and the condition run
// on the caller's.

#include <chrono>
#include <functional>
#include <thread>

namespace QZ::test {

struct Polling {
  // How long the condition is given.
  std::chrono::milliseconds limit{10000};
  // The pause between two asks.
  std::chrono::milliseconds interval{1};
  // Run before each ask; none when empty.
  std::function<void()> between;
};

// Runs between and asks done until it answers true (true) or the limit has passed (false); done is asked at
// least once.
inline bool PollUntil(const std::function<bool()>& done, const Polling& polling) {
  const auto deadline = std::chrono::steady_clock::now() + polling.limit;
  for (;;) {
    if (polling.between)
      polling.between();
    if (done())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(polling.interval);
  }
}

} // namespace QZ::test
