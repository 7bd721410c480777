// Key, button and pointer state and cursors on the offscreen driver, with the simulator standing in for
// the devices.

#include "Platform/Input/KeyState.h"
#include "Platform/Window/InputState.h"
#include "Platform/Window/Window.h"

#include "Support/Platform/InputSimulator.h"
#include "Support/WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace QZ::Platform {
namespace {

using test::InputSimulator;
using test::OffscreenWindowSystem;

// Each test requires the offscreen system to be running. TearDown clears SDL's modifier state
// because a test sets KMOD_CAPS directly on SDL.
class InputStateTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(mSystem.IsStarted()); }
  void TearDown() override { SDL_SetModState(KMOD_NONE); }
  OffscreenWindowSystem mSystem;
};

// Key states come from the simulator's presses, while the lock state comes from SDL's modifier
// flags.
TEST_F(InputStateTest, KeyStateAnswersForKeysModifiersLocksAndMouseButtons) {
  InputSimulator simulator;
  std::unique_ptr<Window> window = Window::Create({"keys", {0, 0, 10, 10}});
  ASSERT_TRUE(window);
  const WindowId id = window->GetId();
  simulator.Key(id, 0x41, true);
  simulator.Key(id, 0xA1, true); // right Shift
  simulator.PressButton(id, kMouseRight, {1, 1});
  SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() | KMOD_CAPS));

  struct Case {
    std::uint8_t virtualKey;
    bool down;
    bool toggled;
  };
  // Pressing the side key 0xA1 also reports 0x10 down while the other side, 0xA0, stays up. 0x14
  // is toggled but not down after KMOD_CAPS was set, 0x02 follows the right button, and 0xFF
  // reports nothing.
  const Case cases[] = {
      {0x41, true, false},  {0x42, false, false}, {0x10, true, false},  {0xA1, true, false}, {0xA0, false, false},
      {0x11, false, false}, {0x14, false, true},  {0x90, false, false}, {0x02, true, false}, // right button
      {0x01, false, false}, {0x04, false, false}, {0xFF, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.virtualKey);
    const SKeyState state = GetKeyState(c.virtualKey);
    EXPECT_EQ(state.down, c.down);
    EXPECT_EQ(state.toggled, c.toggled);
  }
  // The mask holds the shared Shift bit plus the right-side bit; the lock set on SDL adds no bit.
  EXPECT_EQ(GetModifierMask(), kModShift | kModRightShift);
  EXPECT_EQ(GetMouseButtons(), kMouseRight);

  simulator.Key(id, 0x41, false);
  simulator.ReleaseButton(id, kMouseRight, {1, 1});
  EXPECT_FALSE(GetKeyState(0x41).down);
  EXPECT_EQ(GetMouseButtons(), 0u);
  // Drains the events produced by the simulated input.
  OffscreenWindowSystem::TakeWindowEvents();
}

// GetKeyStateSource changes while an InputSimulator exists and returns to the earlier source when
// it is destroyed. A key the simulator left down then reads as up.
TEST_F(InputStateTest, TheSimulatorStandsInForTheKeyStateOnlyWhileItLives) {
  const auto before = GetKeyStateSource();
  {
    InputSimulator simulator;
    std::unique_ptr<Window> window = Window::Create({"keys", {0, 0, 10, 10}});
    ASSERT_TRUE(window);
    simulator.Key(window->GetId(), 0x42, true);
    EXPECT_TRUE(GetKeyState(0x42).down);
    EXPECT_NE(GetKeyStateSource(), before);
    OffscreenWindowSystem::TakeWindowEvents();
  }
  EXPECT_EQ(GetKeyStateSource(), before);
  EXPECT_FALSE(GetKeyState(0x42).down);
}

TEST_F(InputStateTest, ThePointerPositionIsTheSimulatorsWhileItLives) {
  InputSimulator simulator;
  std::unique_ptr<Window> window = Window::Create({"pointer", {40, 30, 100, 100}});
  ASSERT_TRUE(window);
  simulator.MovePointer(window->GetId(), {5, 6});
  // The client point (5, 6) plus the window origin (40, 30) gives the screen point (45, 36).
  EXPECT_EQ(GetPointerScreenPosition(), (WindowPoint{45, 36}));
  // A position set on the screen is read back unchanged while the simulator holds the pointer.
  EXPECT_TRUE(SetPointerScreenPosition({400, 300}));
  EXPECT_EQ(GetPointerScreenPosition(), (WindowPoint{400, 300}));
  OffscreenWindowSystem::TakeWindowEvents();
}

TEST_F(InputStateTest, SystemCursorsAreFoundByName) {
  const std::pair<const char*, SystemCursor> names[] = {
      {"ARROW", SystemCursor::kArrow},
      {"IBEAM", SystemCursor::kIBeam},
      {"WAIT", SystemCursor::kWait},
      {"CROSS", SystemCursor::kCross},
      {"UPARROW", SystemCursor::kUpArrow},
      {"SIZEALL", SystemCursor::kSizeAll},
      {"SIZENWSE", SystemCursor::kSizeNWSE},
      {"SIZENESW", SystemCursor::kSizeNESW},
      {"SIZEWE", SystemCursor::kSizeWE},
      {"SIZENS", SystemCursor::kSizeNS},
      {"NO", SystemCursor::kNo},
      {"HAND", SystemCursor::kHand},
      {"APPSTARTING", SystemCursor::kAppStarting},
      {"HELP", SystemCursor::kHelp},
  };
  for (const auto& [name, cursor] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindSystemCursor(name), cursor);
  }
  // Lookup is exact and case-sensitive, so a lowercase, an empty or an unlisted name gives
  // std::nullopt.
  EXPECT_EQ(FindSystemCursor("arrow"), std::nullopt);
  EXPECT_EQ(FindSystemCursor(""), std::nullopt);
  EXPECT_EQ(FindSystemCursor("SPLIT_V"), std::nullopt);
}

TEST_F(InputStateTest, WithoutCursorsTheCurrentCursorAndTheDisplayCountStillHold) {
  // The offscreen driver has no cursors at all.
  EXPECT_EQ(GetSystemCursor(SystemCursor::kIBeam), kNoCursor);
  // Setting kNoCursor returns kNoCursor when no cursor exists.
  EXPECT_EQ(SetCurrentCursor(kNoCursor), kNoCursor);
  // ShowPointer returns a display count. Each hide lowers it by one (-1, then -2) and each show
  // raises it (-1, then 0), so the pointer needs as many shows as hides to reach 0.
  EXPECT_EQ(ShowPointer(false), -1);
  EXPECT_EQ(ShowPointer(false), -2);
  EXPECT_EQ(ShowPointer(true), -1);
  EXPECT_EQ(ShowPointer(true), 0);
}

} // namespace
} // namespace QZ::Platform
