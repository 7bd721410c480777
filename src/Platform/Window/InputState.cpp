/*
 * Answers what the keyboard and mouse hold now, from SDL's global state. While a PointerSource is
 * installed in sPointerSource, the button, position and warp calls go to it instead.
 */
#include "Platform/Window/InputState.h"

#include "Platform/Window/WindowSystemState.h"

#include <utility>

namespace QZ::Platform {

namespace {

PointerSource* sPointerSource = nullptr;

} // namespace

std::uint32_t GetModifierMask() { return detail::ModifierMaskFromSdl(SDL_GetModState()); }

std::uint32_t GetMouseButtons() {
  if (sPointerSource != nullptr)
    return sPointerSource->GetButtons();
  return detail::ButtonsFromSdlState(SDL_GetGlobalMouseState(nullptr, nullptr));
}

WindowPoint GetPointerScreenPosition() {
  if (sPointerSource != nullptr)
    return sPointerSource->GetScreenPosition();
  WindowPoint point;
  SDL_GetGlobalMouseState(&point.x, &point.y);
  return point;
}

bool SetPointerScreenPosition(WindowPoint screen) {
  if (sPointerSource != nullptr) {
    sPointerSource->SetScreenPosition(screen);
    return true;
  }
  // SDL_WarpMouseGlobal returns 0 on success.
  return SDL_WarpMouseGlobal(screen.x, screen.y) == 0;
}

// The previous source is returned so a caller can put it back.
PointerSource* SetPointerSource(PointerSource* source) { return std::exchange(sPointerSource, source); }

} // namespace QZ::Platform
