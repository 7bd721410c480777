/*
 * Turns scripted input into SDL events and pushes them onto SDL's own queue, each stamped with the
 * current tick count. While a simulator lives, it replaces two global sources. The pointer source
 * reports the simulator's pointer and buttons, and the key-state source adds the simulator's
 * buttons and held keys to what the replaced source reports. The constructor installs both sources
 * and the destructor puts the previous ones back, so every event must be pushed between the two.
 * Held modifiers are written into SDL's modifier state, which every key event then carries.
 */
#include "Support/Platform/InputSimulator.h"

#include "Platform/Input/KeyState.h"
#include "Platform/Input/VirtualKeys.h"
#include "Platform/Window/Window.h"

#include <SDL.h>

#include <cstring>

namespace QZ::test {

using namespace Platform;

namespace {

// SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative value
// on error, so only 1 counts as queued.
bool Push(SDL_Event& event) {
  event.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&event) == 1;
}

WindowPoint ToScreen(WindowId window, WindowPoint client) {
  // When no window has this id, the client point itself is used as the screen position.
  const Window* found = Window::FromId(window);
  return found != nullptr ? found->ClientToScreen(client) : client;
}

Uint32 SdlButtonState(std::uint32_t buttons) {
  // Only the left, middle and right bits are mapped; any other bit in the mask is left out of the
  // motion state.
  Uint32 state = 0;
  if ((buttons & kMouseLeft) != 0)
    state |= SDL_BUTTON_LMASK;
  if ((buttons & kMouseMiddle) != 0)
    state |= SDL_BUTTON_MMASK;
  if ((buttons & kMouseRight) != 0)
    state |= SDL_BUTTON_RMASK;
  return state;
}

// SDL modifier bits for a mask (a general bit without a side bit means the left key).
std::uint16_t SdlModFromModifierMask(std::uint32_t mask) {
  unsigned mod = KMOD_NONE;
  auto side = [&](std::uint32_t general, std::uint32_t left, std::uint32_t right, unsigned sdlLeft,
                  unsigned sdlRight) {
    // For example, kModShift alone gives KMOD_LSHIFT, kModShift with kModRightShift gives
    // KMOD_RSHIFT only, and kModLeftShift with kModRightShift gives both.
    if ((mask & left) != 0 || ((mask & general) != 0 && (mask & right) == 0))
      mod |= sdlLeft;
    if ((mask & right) != 0)
      mod |= sdlRight;
  };
  side(kModCtrl, kModLeftCtrl, kModRightCtrl, KMOD_LCTRL, KMOD_RCTRL);
  side(kModShift, kModLeftShift, kModRightShift, KMOD_LSHIFT, KMOD_RSHIFT);
  side(kModAlt, kModLeftAlt, kModRightAlt, KMOD_LALT, KMOD_RALT);
  side(kModWin, kModLeftWin, kModRightWin, KMOD_LGUI, KMOD_RGUI);
  return static_cast<std::uint16_t>(mod);
}

std::uint8_t SdlButtonFromButton(std::uint32_t button) {
  // Only a value equal to exactly one button maps; a mask such as left with right gives 0, which
  // Button rejects.
  switch (button) {
  case kMouseLeft:
    return SDL_BUTTON_LEFT;
  case kMouseMiddle:
    return SDL_BUTTON_MIDDLE;
  case kMouseRight:
    return SDL_BUTTON_RIGHT;
  default:
    return 0;
  }
}

unsigned SdlModOfKey(SDL_Keycode key) {
  // Only the eight left and right modifier keys have a bit; Key uses it to change SDL's modifier
  // state.
  switch (key) {
  case SDLK_LSHIFT:
    return KMOD_LSHIFT;
  case SDLK_RSHIFT:
    return KMOD_RSHIFT;
  case SDLK_LCTRL:
    return KMOD_LCTRL;
  case SDLK_RCTRL:
    return KMOD_RCTRL;
  case SDLK_LALT:
    return KMOD_LALT;
  case SDLK_RALT:
    return KMOD_RALT;
  case SDLK_LGUI:
    return KMOD_LGUI;
  case SDLK_RGUI:
    return KMOD_RGUI;
  default:
    return 0;
  }
}

// The modifiers that are locks, not held keys; SetModifiers leaves them alone.
constexpr unsigned kLockMods = KMOD_NUM | KMOD_CAPS | KMOD_MODE | KMOD_SCROLL;

// The SDL key a virtual key is pressed with; SDLK_UNKNOWN when there is none.
SDL_Keycode SdlKeyOf(std::uint32_t virtualKey) {
  // A virtual key is one byte, so 0 and anything above 0xFF have no SDL key; otherwise the first
  // of the SDL keycodes found for it is used.
  if (virtualKey == 0 || virtualKey > 0xFF)
    return SDLK_UNKNOWN;
  const std::vector<std::int32_t> keys = SDLKeycodesForVirtualKey(static_cast<std::uint8_t>(virtualKey));
  return keys.empty() ? SDLK_UNKNOWN : keys.front();
}

} // namespace

// The key state while a simulator lives: its buttons, and its held keys
// besides what the backend it replaced reports (the modifiers, which the
// simulator sets in SDL's modifier state, and the locks).
class InputSimulator::SimulatedKeyState final : public KeyStateSource {
public:
  // Holds a reference to the simulator, which must outlive any call made through this source.
  SimulatedKeyState(const InputSimulator& simulator, std::shared_ptr<KeyStateSource> previous)
      : mSimulator(simulator), mPrevious(std::move(previous)) {}

  SKeyState GetKeyState(std::uint8_t virtualKey) override {
    switch (virtualKey) {
    // The mouse buttons come from the simulator alone and are never reported as toggled.
    case kVirtualKeyLeftButton:
      return {(mSimulator.GetButtons() & kMouseLeft) != 0, false};
    case kVirtualKeyRightButton:
      return {(mSimulator.GetButtons() & kMouseRight) != 0, false};
    case kVirtualKeyMiddleButton:
      return {(mSimulator.GetButtons() & kMouseMiddle) != 0, false};
    default:
      break;
    }
    // For any other key, the previous source's answer is kept, and the key counts as down when
    // either that source or the simulator holds it.
    SKeyState state = mPrevious->GetKeyState(virtualKey);
    state.down = state.down || mSimulator.IsKeyDown(virtualKey);
    return state;
  }

  const std::shared_ptr<KeyStateSource>& GetPrevious() const { return mPrevious; }

private:
  const InputSimulator& mSimulator;
  std::shared_ptr<KeyStateSource> mPrevious;
};

// The pointer while a simulator lives: where the simulated input left it, with the simulated buttons.
class InputSimulator::SimulatedPointer final : public PointerSource {
public:
  explicit SimulatedPointer(InputSimulator& simulator) : mSimulator(simulator) {}

  std::uint32_t GetButtons() const override { return mSimulator.GetButtons(); }
  WindowPoint GetScreenPosition() const override { return mSimulator.GetPointerScreenPosition(); }
  void SetScreenPosition(WindowPoint screen) override { mSimulator.SetPointerScreenPosition(screen); }

private:
  InputSimulator& mSimulator;
};

// The pointer source exists before it is installed, and the key-state source captures the
// currently installed one as its previous before it replaces it.
InputSimulator::InputSimulator() : mPointerSource(std::make_unique<SimulatedPointer>(*this)) {
  mPreviousPointerSource = SetPointerSource(mPointerSource.get());
  auto keyState = std::make_shared<SimulatedKeyState>(*this, GetKeyStateSource());
  mKeyState = keyState;
  SetKeyStateSource(keyState);
}

InputSimulator::~InputSimulator() {
  // The key-state source is put back only while ours is still installed, so a source installed
  // after this simulator is not replaced.
  if (GetKeyStateSource() == mKeyState)
    SetKeyStateSource(mKeyState->GetPrevious());
  SetPointerSource(mPreviousPointerSource);
}

void InputSimulator::SetModifiers(std::uint32_t mask) {
  // The lock modifiers are kept from SDL's current state. For example, with Caps Lock on and mask
  // kModCtrl, the new state is KMOD_LCTRL with KMOD_CAPS.
  const unsigned locks = static_cast<unsigned>(SDL_GetModState()) & kLockMods;
  SDL_SetModState(static_cast<SDL_Keymod>(SdlModFromModifierMask(mask) | locks));
}

void InputSimulator::SetPointerScreenPosition(WindowPoint screen) { mPointer = screen; }

bool InputSimulator::MovePointer(WindowId window, WindowPoint client) {
  // The simulated position changes even when the push then fails.
  mPointer = ToScreen(window, client);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = window;
  // The motion carries the buttons held now, so a move during a press reads as a drag.
  event.motion.state = SdlButtonState(mButtons);
  event.motion.x = client.x;
  event.motion.y = client.y;
  return Push(event);
}

bool InputSimulator::PressButton(WindowId window, std::uint32_t button, WindowPoint client, std::uint8_t clicks) {
  return Button(window, button, true, client, clicks);
}

bool InputSimulator::ReleaseButton(WindowId window, std::uint32_t button, WindowPoint client,
                                   std::uint8_t clicks) {
  return Button(window, button, false, client, clicks);
}

bool InputSimulator::Button(WindowId window, std::uint32_t button, bool down, WindowPoint client,
                            std::uint8_t clicks) {
  const std::uint8_t sdlButton = SdlButtonFromButton(button);
  if (sdlButton == 0)
    return false;
  // The pointer and button state change before the event is pushed, so both sources already report
  // the new state when the event is handled, and keep it even if the push fails.
  mPointer = ToScreen(window, client);
  if (down)
    mButtons |= button;
  else
    mButtons &= ~button;
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window;
  event.button.button = sdlButton;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = clicks;
  event.button.x = client.x;
  event.button.y = client.y;
  return Push(event);
}

bool InputSimulator::Wheel(WindowId window, WheelAxis axis, std::int32_t delta, WindowPoint client) {
  mPointer = ToScreen(window, client);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = window;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  // For example, a delta of 60 gives a precise 0.5 and a whole 0, because integer division
  // truncates toward zero; a delta of -240 gives -2 for both.
  const float notches = static_cast<float>(delta) / static_cast<float>(kWheelDeltaPerNotch);
  if (axis == WheelAxis::kVertical) {
    event.wheel.preciseY = notches;
    event.wheel.y = delta / kWheelDeltaPerNotch;
  } else {
    event.wheel.preciseX = notches;
    event.wheel.x = delta / kWheelDeltaPerNotch;
  }
  event.wheel.mouseX = client.x;
  event.wheel.mouseY = client.y;
  return Push(event);
}

bool InputSimulator::Key(WindowId window, std::uint32_t virtualKey, bool down, bool repeat) {
  const SDL_Keycode key = SdlKeyOf(virtualKey);
  // A virtual key of 0 is not rejected: it sends an event whose key is SDLK_UNKNOWN.
  if (virtualKey != 0 && key == SDLK_UNKNOWN)
    return false;
  // The keyboard changes the held modifiers before it reports the key itself.
  if (const unsigned bit = SdlModOfKey(key); bit != 0) {
    const unsigned mod = static_cast<unsigned>(SDL_GetModState());
    SDL_SetModState(static_cast<SDL_Keymod>(down ? (mod | bit) : (mod & ~bit)));
  }
  // The held set feeds IsKeyDown and therefore the key-state source.
  if (down)
    mKeysDown.insert(virtualKey);
  else
    mKeysDown.erase(virtualKey);
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = down && repeat ? 1 : 0;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  // The modifier state is read after the modifier key's own change, so pressing Shift already
  // reports Shift held.
  event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  return Push(event);
}

bool InputSimulator::LayoutKey(WindowId window, std::int32_t layoutKeycode, std::uint32_t physicalVirtualKey,
                               bool down) {
  // A physical key beyond one byte becomes 0, which is SDL_SCANCODE_UNKNOWN and so is refused.
  // This path does not touch the held keys or the modifier state.
  const std::int32_t scancode =
      physicalVirtualKey <= 0xFF ? SDLScancodeForLetterOrDigit(static_cast<std::uint8_t>(physicalVirtualKey)) : 0;
  if (scancode == SDL_SCANCODE_UNKNOWN)
    return false;
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = layoutKeycode;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  return Push(event);
}

bool InputSimulator::Text(WindowId window, std::string_view utf8) {
  SDL_Event event;
  SDL_zero(event);
  // The zeroed event supplies the terminating zero, so the text must leave one byte of the buffer
  // free.
  if (utf8.size() >= sizeof event.text.text)
    return false;
  event.type = SDL_TEXTINPUT;
  event.text.windowID = window;
  std::memcpy(event.text.text, utf8.data(), utf8.size());
  return Push(event);
}

bool InputSimulator::Change(WindowId window, SimulatedWindowChange change, std::int32_t data1,
                            std::int32_t data2) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  // Both data values are copied for every change; only kMoved and kSizeChanged give them a
  // meaning.
  event.window.data1 = data1;
  event.window.data2 = data2;
  switch (change) {
  case SimulatedWindowChange::kClose:
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    break;
  case SimulatedWindowChange::kEnter:
    event.window.event = SDL_WINDOWEVENT_ENTER;
    break;
  case SimulatedWindowChange::kLeave:
    event.window.event = SDL_WINDOWEVENT_LEAVE;
    break;
  case SimulatedWindowChange::kFocusGained:
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    break;
  case SimulatedWindowChange::kFocusLost:
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    break;
  case SimulatedWindowChange::kExposed:
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    break;
  case SimulatedWindowChange::kMoved:
    event.window.event = SDL_WINDOWEVENT_MOVED;
    break;
  case SimulatedWindowChange::kSizeChanged:
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    break;
  case SimulatedWindowChange::kMinimised:
    event.window.event = SDL_WINDOWEVENT_MINIMIZED;
    break;
  case SimulatedWindowChange::kMaximised:
    event.window.event = SDL_WINDOWEVENT_MAXIMIZED;
    break;
  case SimulatedWindowChange::kRestored:
    event.window.event = SDL_WINDOWEVENT_RESTORED;
    break;
  case SimulatedWindowChange::kDisplayChanged:
    event.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
    break;
  }
  return Push(event);
}

namespace {

// One event of a drop (SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPCOMPLETE) queued for window, with its
// text where it has one: whoever takes the event from the queue frees the text; a copy not queued is freed here.
bool PushDropEvent(WindowId window, Uint32 type, const char* text = nullptr) {
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  event.drop.windowID = window;
  // SDL_strdup gives the queued event its own copy, so the caller's text need only live for this
  // call.
  if (text != nullptr)
    event.drop.file = SDL_strdup(text);
  if (Push(event))
    return true;
  // When there was no text the field is still null from SDL_zero, and freeing null does nothing.
  SDL_free(event.drop.file);
  return false;
}

} // namespace

bool InputSimulator::DropFiles(WindowId window, const std::vector<std::string>& files) {
  // Each event is pushed even after an earlier one fails, so a drop that began is always followed
  // by a complete event. The push is written first in each && so that it is never skipped, and the
  // result is true only if every event was queued.
  bool queued = PushDropEvent(window, SDL_DROPBEGIN);
  for (const std::string& file : files)
    queued = PushDropEvent(window, SDL_DROPFILE, file.c_str()) && queued;
  return PushDropEvent(window, SDL_DROPCOMPLETE) && queued;
}

bool InputSimulator::DropText(WindowId window, std::string_view utf8) {
  bool queued = PushDropEvent(window, SDL_DROPBEGIN);
  // The temporary string lives to the end of the full expression, and PushDropEvent copies it
  // before that.
  queued = PushDropEvent(window, SDL_DROPTEXT, std::string(utf8).c_str()) && queued;
  return PushDropEvent(window, SDL_DROPCOMPLETE) && queued;
}

bool InputSimulator::Quit() {
  SDL_Event event;
  SDL_zero(event);
  // A quit event names no window.
  event.type = SDL_QUIT;
  return Push(event);
}

} // namespace QZ::test
