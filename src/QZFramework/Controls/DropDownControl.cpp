/*
 * Carries out the drop-down's open and close rules on top of the base control, leaving the part
 * itself to the subclass. SetFocus, the mouse-down handler and OnConditionsChanged pass two flags
 * from one step of a press to the next: mClosedOnFocus, then mSuppressOpen. AttachToRootWindow
 * makes the handler's registrations match the present ground and records them in mGround. Every
 * path that leaves a source removes its entry, so mGround lists only live registrations.
 */
#include "QZFramework/Controls/DropDownControl.h"

#include "QZFramework/ControlBase/ControlParams.h"
#include "QZFramework/Notification/Notification.h"

#include <algorithm>

namespace QZ {

namespace {

constexpr const char16_t* kMouseDown = u"NID_MOUSE_DOWN";
constexpr const char16_t* kScrollOffsetChange = u"NID_SCROLL_OFFSET_CHANGE";

} // namespace

QZRESULT LDropDownControl::Initialize() {
  const QZRESULT result = LControl::Initialize();
  mDropDownHandler = LNotificationHandler<LDropDownControl>::Create(this);
  // When the handler cannot be made, the base's result still stands. No press can then arm
  // suppression, and attaching registers no ground.
  if (!mDropDownHandler)
    return result;
  const RCPtr<LNotificationDistributor> self(static_cast<LNotificationDistributor*>(this));
  static_cast<void>(mDropDownHandler->Register(&LDropDownControl::OnMouseDownNotification, self, kMouseDown));
  return result;
}

std::int32_t LDropDownControl::StateLook(bool ownFlagOnly) const {
  // Disabled outranks open, and open outranks focus. An open, focused, hovered control gives
  // kLookOpenHover (5), so focus never shows while open.
  if (!IsEnabled(!ownFlagOnly))
    return kLookDisabled;
  const bool hover = IsMouseInside();
  if (IsDroppedDown())
    return hover ? kLookOpenHover : kLookOpen;
  if (HasFocus() || ContainsFocus())
    return hover ? kLookClosedHoverFocused : kLookClosedFocused;
  return hover ? kLookClosedHover : kLookClosed;
}

std::int32_t LDropDownControl::OnMouseDownNotification(const RCPtr<LNotificationDistributor>&,
                                                       const RCPtr<LNotification>&) {
  // Arms only when SetFocus has just closed the part. A press on a closed control leaves the flag
  // clear, and the press opens it.
  if (mClosedOnFocus)
    mSuppressOpen = true;
  return 0;
}

QZRESULT LDropDownControl::SetFocus(bool fromFirst) {
  // Holds a reference to the control across the base call and the closing.
  const RCPtr<LControl> self(this);
  const QZRESULT result = LControl::SetFocus(fromFirst);
  if (IsDroppedDown()) {
    static_cast<void>(ShowDropDown(false));
    mClosedOnFocus = true;
  } else {
    // Cleared on every focus that finds the part closed, so a flag left by an earlier press cannot
    // suppress this one.
    mClosedOnFocus = false;
  }
  return result;
}

void LDropDownControl::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) {
  LControl::OnConditionsChanged(conditions);
  if (!conditions)
    return;
  const bool pressedNow = (conditions->mCurrentBits & kConditionLeftDragArmed) != 0;
  const bool pressedBefore = (conditions->mPreviousBits & kConditionLeftDragArmed) != 0;
  // Acts only on the rising edge, where the previous bit is 0 and the current bit is 1. A held
  // press (1 to 1) or a release does nothing.
  if (!pressedNow || pressedBefore)
    return;
  if (mSuppressOpen) {
    // Used once, so the next press opens the part.
    mSuppressOpen = false;
    return;
  }
  static_cast<void>(ShowDropDown(true));
}

bool LDropDownControl::KillFocus() {
  const RCPtr<LControl> self(this);
  // Closes without checking IsDroppedDown first.
  static_cast<void>(ShowDropDown(false));
  return LControl::KillFocus();
}

void LDropDownControl::AttachToRootWindow() {
  std::vector<SGround> wanted;
  const RCPtr<IRootWindow>& rootWindow = GetRootWindowSlot();
  if (mDropDownHandler && rootWindow) {
    // Adds one scroll registration for each ancestor, up to the top.
    for (RCPtr<LControl> ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent())
      wanted.push_back(
          {static_cast<LNotificationDistributor*>(ancestor.GetRaw()), InternNotificationID(kScrollOffsetChange)});
    if (const RCPtr<LNotificationDistributor> window = rootWindow->GetNotificationDistributor())
      wanted.push_back({window.GetRaw(), InternNotificationID(kNidWindowSizeChange)});
  }
  // Works on a copy because StopListening erases from mGround during the loop.
  const std::vector<SGround> had = mGround;
  for (const SGround& ground : had) {
    if (std::find(wanted.begin(), wanted.end(), ground) == wanted.end())
      StopListening(ground);
  }
  for (const SGround& ground : wanted) {
    // Skips ground already held, so no registration is made twice. Only an S_OK registration is
    // recorded, so a failed one is tried again on the next attach.
    if (std::find(mGround.begin(), mGround.end(), ground) != mGround.end())
      continue;
    const RCPtr<LNotificationDistributor> source(ground.mSource);
    if (mDropDownHandler->Register(&LDropDownControl::OnGroundMoved, source, ground.mID) == S_OK)
      mGround.push_back(ground);
  }
  LControl::AttachToRootWindow();
}

void LDropDownControl::DetachFromRootWindow() {
  const std::vector<SGround> had = mGround;
  for (const SGround& ground : had)
    StopListening(ground);
  LControl::DetachFromRootWindow();
}

void LDropDownControl::StopListening(const SGround& ground) {
  // Unsubscribe takes the entry out of the list.
  const RCPtr<LNotificationDistributor> source(ground.mSource);
  static_cast<void>(Unsubscribe(source, ground.mID));
  std::erase(mGround, ground);
}

std::int32_t LDropDownControl::OnGroundMoved(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
  if (IsDroppedDown()) {
    const RCPtr<LControl> self(this);
    static_cast<void>(ShowDropDown(false));
  }
  return 1;
}

std::int32_t LDropDownControl::Receive(const RCPtr<LNotificationDistributor>& source,
                                       const RCPtr<LNotification>& notification) {
  // Before creation nothing is dispatched and 0 is returned.
  if (!IsCreated())
    return 0;
  if (mDropDownHandler) {
    const std::int32_t handled = mDropDownHandler->Receive(source, notification);
    if (handled != 0)
      return handled;
  }
  return LControl::Receive(source, notification);
}

std::int32_t LDropDownControl::Unsubscribe(const RCPtr<LNotificationDistributor>& distributor, NotificationID id) {
  // Erases by value, so a distributor that was never ground leaves mGround unchanged. An id of 0
  // skips the handler.
  std::erase(mGround, SGround{distributor.GetRaw(), id});
  if (mDropDownHandler && id)
    static_cast<void>(mDropDownHandler->Unregister(distributor, id));
  return LControl::Unsubscribe(distributor, id);
}

QZRESULT LDropDownControl::ReleaseInnerReferences() {
  // With the handler gone, Receive goes straight to the base and a later attach registers nothing.
  mDropDownHandler = RCPtr<LNotificationHandler<LDropDownControl>>();
  mGround.clear(); // the base leaves every distributor without passing through Unsubscribe
  return LControl::ReleaseInnerReferences();
}

} // namespace QZ
