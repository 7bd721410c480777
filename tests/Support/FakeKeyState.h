#pragma once
// A key-state backend that a test sets key by key, and a guard that installs one for a scope. UI thread,
// like the real one.

#include "Platform/Input/KeyState.h"
#include "Support/ScopedFake.h"

#include <array>
#include <cstdint>
#include <memory>

namespace QZ::test {

class FakeKeyState final : public Platform::KeyStateSource {
public:
  FakeKeyState() = default;
  ~FakeKeyState() override = default;

  Platform::SKeyState GetKeyState(std::uint8_t virtualKey) override { return mKeys[virtualKey]; }

  void SetDown(std::uint8_t virtualKey, bool down) { mKeys[virtualKey].down = down; }
  void SetToggled(std::uint8_t virtualKey, bool toggled) { mKeys[virtualKey].toggled = toggled; }
  void ReleaseAll() { mKeys = {}; }

private:
  std::array<Platform::SKeyState, 256> mKeys{};
};

// Installs a fake for a scope and puts the previous backend back.
using ScopedFakeKeyState = ScopedFake<FakeKeyState, Platform::KeyStateSource, &Platform::SetKeyStateSource>;

} // namespace QZ::test
