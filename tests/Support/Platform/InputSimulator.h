#pragma once
// Scripted input for tests: puts window-system events into the real event queue (SDL's), as the window
// system would, so that they come out of PollWindowEvent translated like any other. While the simulator
// lives it is the window layer's pointer source (Platform/Window/InputState.h) and the key state's backend
// (Platform/Input/KeyState.h): pushed events cannot move the real pointer, buttons and keys. The modifiers
// are the window system's own, which the simulator sets.
//
// One simulator at a time, on the UI thread, with the window system started. Every call answers whether
// the event was queued.

#include "Platform/Window/InputState.h"
#include "Platform/Window/WindowEvent.h"
#include "Platform/Window/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace QZ::test {

enum class SimulatedWindowChange : std::uint8_t {
  kClose,
  kEnter,
  kLeave,
  kFocusGained,
  kFocusLost,
  kExposed,
  kMoved,       // data: the client origin's new screen position
  kSizeChanged, // data: the new client size
  kMinimised,
  kMaximised,
  kRestored,
  kDisplayChanged,
};

class InputSimulator {
public:
  InputSimulator();
  ~InputSimulator();
  InputSimulator(const InputSimulator&) = delete;
  InputSimulator& operator=(const InputSimulator&) = delete;

  // The held modifiers (WindowTypes.h mask; the side bits choose the keys, a general bit alone means the
  // left key).
  void SetModifiers(std::uint32_t mask);
  // Puts the pointer at a screen position without an event (as if it moved over no window of ours).
  void SetPointerScreenPosition(Platform::WindowPoint screen);

  // The pointer moves to a client point of the window (the simulated position follows).
  bool MovePointer(Platform::WindowId window, Platform::WindowPoint client);
  // clicks: 1 for a single click, 2 for the second press of a double click, and so on.
  bool PressButton(Platform::WindowId window, std::uint32_t button, Platform::WindowPoint client,
                   std::uint8_t clicks = 1);
  bool ReleaseButton(Platform::WindowId window, std::uint32_t button, Platform::WindowPoint client,
                     std::uint8_t clicks = 1);
  // delta in 120ths of a notch, positive away from the user (vertical) or to the right (horizontal).
  bool Wheel(Platform::WindowId window, Platform::WheelAxis axis, std::int32_t delta,
             Platform::WindowPoint client);
  // A key by its virtual-key code; a modifier key also changes the held modifiers, as the keyboard would.
  bool Key(Platform::WindowId window, std::uint32_t virtualKey, bool down, bool repeat = false);
  // A key of another keyboard layout: the layout's key code (for a character key its Unicode code point,
  // e.g. U+0441 on the key a US layout calls "C" in a Russian layout) on the physical key of a letter or
  // digit, named by that key's virtual key on a US keyboard. False for any other physical key.
  bool LayoutKey(Platform::WindowId window, std::int32_t layoutKeycode, std::uint32_t physicalVirtualKey,
                 bool down);
  // Text typed into the window (UTF-8, at most 31 bytes per call).
  bool Text(Platform::WindowId window, std::string_view utf8);
  bool Change(Platform::WindowId window, SimulatedWindowChange change, std::int32_t data1 = 0,
              std::int32_t data2 = 0);
  // A drop of files (UTF-8 paths) on the window: begin, one event per file, complete.
  bool DropFiles(Platform::WindowId window, const std::vector<std::string>& files);
  // A drop of text only (no files).
  bool DropText(Platform::WindowId window, std::string_view utf8);
  bool Quit();

  Platform::WindowPoint GetPointerScreenPosition() const { return mPointer; }
  std::uint32_t GetButtons() const { return mButtons; }
  bool IsKeyDown(std::uint32_t virtualKey) const { return mKeysDown.count(virtualKey) != 0; }

private:
  class SimulatedPointer;
  class SimulatedKeyState;

  // A press (down) or release of one button at a client point.
  bool Button(Platform::WindowId window, std::uint32_t button, bool down, Platform::WindowPoint client,
              std::uint8_t clicks);

  Platform::WindowPoint mPointer;
  std::uint32_t mButtons = 0;
  std::set<std::uint32_t> mKeysDown;
  std::unique_ptr<SimulatedPointer> mPointerSource;
  Platform::PointerSource* mPreviousPointerSource = nullptr;
  std::shared_ptr<SimulatedKeyState> mKeyState;
};

} // namespace QZ::test
