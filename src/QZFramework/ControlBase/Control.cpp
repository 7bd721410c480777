/*
 * Keeps the control tree's books: each control's child list with its name index and lazily sorted
 * z and tab views, construction under a parent, moves between parents and root windows, idle
 * subscriptions, deferred closing, and the visibility, enabled and focus queries. Every change to
 * the child list advances its change stamp, so the next z- or tab-order read re-sorts both views.
 * Add and RemoveAt keep the owner's unclipped-descendant counts, its inner-reference count and the
 * child's parent in step. Attaching and detaching walk the subtree and settle each control's idle
 * subscription against the tree's root window, and CloseChildLater queues children that the idle
 * handler or the next child addition closes.
 */
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/AppServices/FrameworkApp.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/InputParams.h"
#include "QZFramework/Notification/NotificationCenterManager.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/ArrayUtils.h"

#include <stdexcept>

namespace QZ {

namespace {

// Source location passed with every runtime error this file raises.
constexpr const char* kSourcePath = "ControlBase\\Control";

constexpr const char16_t* kIdleNotification = u"NID_IDLE";
constexpr const char16_t* kPopupMenuName = u"popupMenu";

// What the orders read of a child that has no layout.
const LLayoutDescriptor& LayoutOf(const LControl& control) {
  // A function-local static built once on first use and shared by every control without a layout;
  // its field defaults decide how such a control sorts, clips, shows and enables.
  static const LLayoutDescriptor kDefaultLayout;
  const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
  return layout ? *layout : kDefaultLayout;
}

// A control without layout counts as clipping.
bool ClipsToParent(const LControl& control) { return LayoutOf(control).mClipToParent; }

// Number of docked axes, 0 to 2; z order puts fewer first, so a control docked on X only (1) draws
// before one docked on both (2).
std::int32_t DockedAxes(const LLayoutDescriptor& layout) {
  return (layout.mPlacement[LLayoutDescriptor::kAxisX].mDocked ? 1 : 0) +
         (layout.mPlacement[LLayoutDescriptor::kAxisY].mDocked ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// ChildControlList

LControl::ChildControlList::ChildControlList(LControl* owner)
    : mTabOrderLess{&mChildren}, mZOrderLess{&mChildren}, mOwner(owner) {}

LControl::ChildControlList::~ChildControlList() = default;

// TabStop ascending, ties broken by creation index so equal stops keep creation order; e.g. stops
// 3, 1, 1 at indices 0, 1, 2 sort as 1, 2, 0.
bool LControl::ChildControlList::TabOrderLess::operator()(std::uint32_t a, std::uint32_t b) const {
  const std::int32_t left = LayoutOf(*children->GetAt(a)).mTabStop;
  const std::int32_t right = LayoutOf(*children->GetAt(b)).mTabStop;
  if (left != right)
    return left < right;
  return a < b;
}

// Keys, most significant first: clipping children before floating ones (a true flag sorts first),
// then fewer docked axes, then the layout's Z order, then creation index, so floating children
// always end the drawing order.
bool LControl::ChildControlList::ZOrderLess::operator()(std::uint32_t a, std::uint32_t b) const {
  const LLayoutDescriptor& left = LayoutOf(*children->GetAt(a));
  const LLayoutDescriptor& right = LayoutOf(*children->GetAt(b));
  if (left.mClipToParent != right.mClipToParent)
    return left.mClipToParent;
  const std::int32_t leftDocked = DockedAxes(left);
  const std::int32_t rightDocked = DockedAxes(right);
  if (leftDocked != rightDocked)
    return leftDocked < rightDocked;
  if (left.mZOrder != right.mZOrder)
    return left.mZOrder < right.mZOrder;
  return a < b;
}

// Sorts both index views over the whole list and records the stamp they match; it can be const
// because the views and the sorted stamp are mutable caches.
QZRESULT LControl::ChildControlList::SortViews() const {
  ArrayUtils::SortIndecies(mTabOrder, mChildren, 0, mChildren.GetCount(), mTabOrderLess);
  ArrayUtils::SortIndecies(mZOrder, mChildren, 0, mChildren.GetCount(), mZOrderLess);
  mSortedStamp = mChangeStamp;
  return S_OK;
}

// Creation order reads the array directly and never sorts; the other orders re-sort first when the
// stamp moved, so a stale view is never read. badOrderLine only goes into the error for an unknown
// order.
const RCPtr<LControl>& LControl::ChildControlList::Slot(std::uint32_t index, std::int32_t order,
                                                        int badOrderLine) const {
  if (order != kCreationOrder && mSortedStamp != mChangeStamp)
    SortViews();
  switch (order) {
  case kCreationOrder:
    return mChildren.GetAt(index);
  case kZOrder:
    return mChildren.GetAt(mZOrder.GetAt(index));
  case kTabOrder:
    return mChildren.GetAt(mTabOrder.GetAt(index));
  default:
    ThrowException<std::runtime_error>("", "QZ::LControl::ChildControlList::GetAt", kSourcePath, badOrderLine);
  }
}

const RCPtr<LControl>& LControl::ChildControlList::GetAt(std::uint32_t index, std::int32_t order) {
  // The range check comes before Slot, so an index past the count raises before any sort.
  if (index >= mChildren.GetCount())
    ThrowException<std::runtime_error>("", "QZ::LControl::ChildControlList::GetAt", kSourcePath, 3356);
  return Slot(index, order, 3376);
}

const RCPtr<LControl>& LControl::ChildControlList::GetAt(std::uint32_t index, std::int32_t order) const {
  if (index >= mChildren.GetCount())
    ThrowException<std::runtime_error>("", "QZ::LControl::ChildControlList::GetAt", kSourcePath, 3384);
  return Slot(index, order, 3404);
}

QZRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child) {
  if (!child)
    return E_INVALIDARG;
  // The name map is tried first: on a duplicate name nothing else has been touched yet.
  if (!mByName.try_emplace(KeyOf(child->mName), child.GetRaw()).second)
    return E_FAIL;
  // AddItem appends, so the hint is the index the child is about to take.
  child->mIndexInParentHint = mChildren.GetCount();
  // The owner and every ancestor gain the child's own floating descendants plus one when the child
  // itself floats; e.g. a floating child with two floating descendants adds 3.
  mOwner->AddUnclippedDescendants(child->mUnclippedDescendants + (ClipsToParent(*child) ? 0 : 1));
  child->mParent = mOwner;
  // The child's counted reference to its parent is one of the parent's inner references; this is
  // how Release can tell that only children still hold it.
  mOwner->AddInnerReferences(1);
  mChildren.AddItem(child);
  AdvanceChangeStamp();
  return S_OK;
}

std::int32_t LControl::ChildControlList::RemoveAt(std::uint32_t index) {
  // Held until the owner has heard of the removal: the list's reference may be the last.
  const RCPtr<LControl> child = mChildren.GetAt(index);
  // Subtracts what the child adds now, read from its current count and clip flag, which
  // SetClipToParent has kept in step with the ancestors while it was here.
  mOwner->AddUnclippedDescendants(-(child->mUnclippedDescendants + (ClipsToParent(*child) ? 0 : 1)));
  mOwner->AddInnerReferences(-1);
  child->mParent = nullptr;
  // The name entry and the slot go before the hook, which runs last on a consistent list, so
  // OnChildRemoved may add or remove children.
  mByName.erase(KeyOf(child->mName));
  mChildren.RemoveItems(index, 1);
  AdvanceChangeStamp();
  const auto formerIndex = static_cast<std::int32_t>(index);
  mOwner->OnChildRemoved(child, formerIndex);
  return formerIndex;
}

std::int32_t LControl::ChildControlList::Remove(const RCPtr<LControl>& child) {
  // IndexOf gives -1 for null, for a control of another parent and for one not found, and Remove
  // then changes nothing.
  const std::int32_t index = IndexOf(child.GetRaw());
  return index < 0 ? -1 : RemoveAt(static_cast<std::uint32_t>(index));
}

LControl* LControl::ChildControlList::FindByName(const WideString& name) const {
  // A hash look-up by a key that copies the name's characters, not a scan of the children.
  const auto found = mByName.find(KeyOf(name));
  return found == mByName.end() ? nullptr : found->second;
}

std::int32_t LControl::ChildControlList::IndexOf(const LControl* child) const {
  // A control whose parent is another one, or none, is rejected without a scan. The remembered
  // index is tried first; only when it misses does the scan run, last to first, and refresh it.
  // E.g. a child added at 4 whose sibling at 1 leaves now sits at 3: the hint misses, and the scan
  // finds 3 and stores it.
  if (!child || child->mParent.GetRaw() != mOwner)
    return -1;
  const std::uint32_t hint = child->mIndexInParentHint;
  if (hint < mChildren.GetCount() && mChildren.GetAt(hint).GetRaw() == child)
    return static_cast<std::int32_t>(hint);
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    if (mChildren.GetAt(i).GetRaw() == child) {
      child->mIndexInParentHint = i;
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

QZRESULT LControl::ChildControlList::RemoveAll() {
  // S_FALSE only for a list that was already empty.
  if (mChildren.GetCount() == 0)
    return S_FALSE;
  // Removal hooks may change the list; each step takes the last child there is.
  while (mChildren.GetCount() > 0)
    RemoveAt(mChildren.GetCount() - 1);
  return S_OK;
}

QZRESULT LControl::ChildControlList::RenameChild(const RCPtr<LControl>& child, const WideString& newName) {
  // Renaming to the current name gives 1 before any look-up, so it is not refused as taken. The
  // taken-name check comes before the membership check, so a taken name gives E_FAIL even for a
  // control that is not a child.
  if (child && child->mName.EqualsString(newName))
    return S_FALSE;
  if (FindByName(newName))
    return E_FAIL;
  const std::int32_t found = IndexOf(child.GetRaw());
  if (found < 0)
    return E_INVALIDARG;
  const WideString oldName = child->mName;
  mByName.erase(KeyOf(oldName));
  mByName.emplace(KeyOf(newName), child.GetRaw());
  child->mName = newName;
  // Layout references to the old name are rewritten only in the siblings after the child in
  // creation order; earlier siblings are left as they are.
  for (auto i = static_cast<std::uint32_t>(found) + 1; i < mChildren.GetCount(); ++i) {
    const RCPtr<LControl>& later = mChildren.GetAt(i);
    if (later->mLayout)
      later->mLayout->RenameControlReference(oldName, newName);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Construction and destruction

LControl::LControl(const RCPtr<LControl>& parent, const WideString& name) : mName(name), mChildren(this) {
  if (parent) {
    // The parent's deferred closes run before the new child joins, as SetParent does for each
    // control it adds.
    parent->CloseDeferredChildren();
    // Asked first, since the list's refusal would drop the only reference to a
    // control still being built. A refused control stays without parent.
    if (!parent->FindChild(mName))
      parent->mChildren.Add(RCPtr<LControl>(this));
  }
  // The string table is looked up even when the parent refused the control; without an application
  // or factory it stays null.
  if (IFrameworkApp* app = GetFrameworkApp()) {
    if (LControlFactory* factory = app->GetControlFactory())
      mStringTable = factory->GetStringTableForControl(parent, mName);
  }
}

LControl::~LControl() = default;

// ---------------------------------------------------------------------------
// Virtual operations

QZRESULT LControl::SetText(const WideString& text) { return ApplyText(text, true) ? S_OK : S_FALSE; }

bool LControl::SetClipToParent(bool clip) {
  if (!mLayout)
    return true; // a control without layout clips, and has nothing to change
  // An unchanged flag returns at once, without invalidation or count changes.
  if (mLayout->mClipToParent == clip)
    return clip;
  const RectT<double> local{0, 0, mBounds.width, mBounds.height};
  // Both directions invalidate while the control is in its floating state: before the flag is set
  // when it starts clipping, after the flag is set when it stops.
  if (clip)
    InvalidateRect(local, false);
  mLayout->mClipToParent = clip;
  if (mParent) {
    // The parent's z view depends on this flag, so it goes stale; the floating counts of the
    // parent and its ancestors move by one.
    mParent->mChildren.AdvanceChangeStamp();
    if (clip)
      mParent->DecrementUnclippedDescendants();
    else
      mParent->IncrementUnclippedDescendants();
  }
  if (!clip)
    InvalidateRect(local, false);
  return clip;
}

RCPtr<LStringTable> LControl::GetStringTable() const { return mStringTable; }

QZRESULT LControl::Close() {
  // A top-level control detaches its tree here; one with a parent is detached later by
  // SetParent(null). Clipping is restored so the ancestors' floating counts drop before the
  // control leaves, and every idle request is ended.
  if (!mParent)
    DetachFromRootWindow();
  SetVisible(false);
  SetClipToParent(true);
  EndCaptureWithin();
  while (mIdleRequestCount > 0)
    EndIdleNotifications();
  if (!mParent)
    return SetRootWindow(RCPtr<IRootWindow>());
  return SetParent(RCPtr<LControl>());
}

void LControl::EndCaptureWithin() {
  // This control's own capture first, then a capture held anywhere below it in the window.
  if (mCaptured)
    static_cast<void>(static_cast<UITarget*>(this)->EndCapture());
  const RCPtr<IRootWindow> rootWindow = FindRootWindow();
  if (!rootWindow)
    return;
  if (const RCPtr<LControl> holder = rootWindow->GetCaptureControl()) {
    if (holder.GetRaw() != this && IsSelfOrAncestorOf(holder.GetRaw()))
      static_cast<void>(static_cast<UITarget*>(holder.GetRaw())->EndCapture());
  }
}

void LControl::DetachFromRootWindow() {
  // Children from last to first, then this control. The bound check at each step keeps the walk
  // valid when a child's detach removed siblings.
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    if (i < mChildren.GetCount())
      mChildren.GetAt(i, kCreationOrder)->DetachFromRootWindow();
  }
  static_cast<void>(UnsubscribeIdle());
  mAttachedWindow = nullptr;
}

void LControl::AttachToRootWindow() {
  const RCPtr<IRootWindow> rootWindow = FindRootWindow();
  // The subscription is settled before the children are visited; a control with requests but no
  // window is unsubscribed.
  if (mIdleRequestCount > 0 && rootWindow)
    static_cast<void>(SubscribeIdle(rootWindow));
  else
    static_cast<void>(UnsubscribeIdle());
  mAttachedWindow = rootWindow.GetRaw();
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    if (i < mChildren.GetCount())
      mChildren.GetAt(i, kCreationOrder)->AttachToRootWindow();
  }
}

void LControl::AttachIfPlaced() {
  // Both the control and its parent must be created, so children built during their parent's
  // creation are not attached one by one but by the parent's own attach, which walks its subtree.
  if (mCreated && mParent && mParent->mCreated && FindRootWindow())
    AttachToRootWindow();
}

void LControl::OnChildRemoved(const RCPtr<LControl>&, std::int32_t) {}

bool LControl::HasFocusableChild() const {
  // A control that is hidden, disabled, under a disabled parent or itself not focusable passes the
  // focus to no child.
  if (!IsVisible(true) || !LayoutOf(*this).mEnabled || (mParent && !mParent->IsEnabled(true)) || mNotFocusable)
    return false;
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    const RCPtr<LControl>& child = mChildren.GetAt(i, kCreationOrder);
    if (child->CanTakeFocus() || child->HasFocusableChild())
      return true;
  }
  return false;
}

QZRESULT LControl::ReservedQueryC(const RectT<double>&) { return S_OK; }

void LControl::OnIdle() {}

QZRESULT LControl::Initialize() {
  mNotificationCenter = GetApplicationNotificationCenter();
  mHandler = LNotificationHandler<LControl>::Create(this);
  ReadCreateParams();
  // Without a string table the tool-tip text stays as it was; the result is that of loading the
  // local hot keys.
  if (mStringTable)
    mStringTable->GetString(u"TOOLTIP", mToolTipText);
  return LoadLocalHotKeys();
}

QZRESULT LControl::FinishInitialize() { return S_OK; }

WideString LControl::GetToolTipText() const { return mToolTipText; }

std::int32_t LControl::Receive(const RCPtr<LNotificationDistributor>& source,
                               const RCPtr<LNotification>& notification) {
  // Before the created flag is set, or without a handler, notifications are dropped with 0.
  if (!mHandler || !mCreated)
    return 0;
  return mHandler->Receive(source, notification);
}

std::int32_t LControl::Unsubscribe(const RCPtr<LNotificationDistributor>& distributor, NotificationID id) {
  // The idle source is cleared when that distributor drops this control, so it is never left
  // pointing at a distributor that may go away.
  if (distributor.GetRaw() == mIdleSource && id == InternNotificationID(kIdleNotification))
    mIdleSource = nullptr;
  if (mHandler)
    mHandler->Unregister(distributor, id);
  return LNotificationClient::Unsubscribe(distributor, id);
}

QZRESULT LControl::ReleaseInnerReferences() {
  // Order: menu updater, listeners, children (each child dropping its counted reference to this
  // control), then every subscription. S_OK only when no inner reference remains and the caller's
  // is the single reference left.
  ReleaseMenuItemUpdater();
  UnsubscribeAllClients();
  mChildren.RemoveAll();
  // Leaves every distributor without passing through Unsubscribe.
  mIdleSource = nullptr;
  UnsubscribeAll();
  return (GetInnerRefCount() == 0 && GetRefCount() == 1) ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------
// Tree

bool LControl::IsSelfOrAncestorOf(const LControl* control) const {
  // Walks up from control through its parents; a null control gives false.
  for (; control; control = control->mParent.GetRaw()) {
    if (control == this)
      return true;
  }
  return false;
}

void LControl::AddUnclippedDescendants(std::int32_t delta) {
  // Applied at every level up to the top, so each ancestor's count covers all the floating
  // controls below it.
  if (delta == 0)
    return;
  for (LControl* control = this; control; control = control->mParent.GetRaw())
    control->mUnclippedDescendants += delta;
}

void LControl::IncrementUnclippedDescendants() { AddUnclippedDescendants(1); }

void LControl::DecrementUnclippedDescendants() { AddUnclippedDescendants(-1); }

QZRESULT LControl::SetParent(const RCPtr<LControl>& newParent) {
  if (newParent.GetRaw() == mParent.GetRaw())
    return S_FALSE;
  // A control under itself would make its parent chain a ring.
  if (IsSelfOrAncestorOf(newParent.GetRaw()))
    return E_INVALIDARG;
  const RCPtr<LControl> self(this); // the old parent's list may hold the last reference
  // Only a control taken out of the tree ends captures; a move to another parent keeps them.
  if (mParent && !newParent)
    EndCaptureWithin();
  // Undone while the old ancestors and window can still be reached; a control without a place (a new one,
  // or one whose parent let all its children go) has nothing there to undo, and the attach below settles
  // whatever it still holds.
  if (mParent || mRootWindow)
    DetachFromRootWindow();
  if (mParent) {
    // The old area is invalidated with the control's own clip flag while it is still in the old
    // parent's list.
    InvalidateRect(RectT<double>{0, 0, mBounds.width, mBounds.height}, ClipsToParent(*this));
    mParent->mChildren.Remove(self);
  } else {
    // A top-level control going under a parent leaves its root window.
    mRootWindow = nullptr;
  }
  if (!newParent)
    return S_OK;
  newParent->CloseDeferredChildren();
  // Add may refuse a duplicate name: the control has then already left its old place and stays
  // without parent, with the refusal as the result.
  const QZRESULT added = newParent->mChildren.Add(self);
  if (QZ_FAILED(added))
    return added;
  AttachIfPlaced();
  return S_OK;
}

QZRESULT LControl::SetRootWindow(const RCPtr<IRootWindow>& rootWindow) {
  if (mParent)
    return E_FAIL;
  // Only a different window is detached from; setting the same window again attaches again without
  // detaching first.
  if (mRootWindow && mRootWindow.GetRaw() != rootWindow.GetRaw())
    DetachFromRootWindow();
  mRootWindow = rootWindow;
  if (!rootWindow)
    return S_OK;
  // The window's title follows a root control's text; a control without text leaves the title the window was
  // made with (an empty title shows as a nameless window).
  if (const RCPtr<LControl> rootControl = rootWindow->GetRootControl()) {
    // The text goes to the window's own root control, which need not be this control.
    rootControl->SetText(mText);
    IWindowOSServices* window = rootWindow->GetWindowOSServices();
    if (window && !mText.IsEmpty())
      window->SetTitle(mText);
  }
  AttachToRootWindow();
  return S_OK;
}

const RCPtr<IRootWindow>& LControl::GetRootWindowSlot() const {
  // Only the top-most ancestor's member is read; the members of controls further down are not.
  const LControl* top = this;
  while (top->mParent)
    top = top->mParent.GetRaw();
  return top->mRootWindow;
}

RCPtr<LControl> LControl::GetTopLevelControl() {
  LControl* top = this;
  while (top->mParent)
    top = top->mParent.GetRaw();
  return RCPtr<LControl>(top);
}

const RCPtr<LControl>& LControl::FindChild(const WideString& name) const {
  // IndexOf confirms that the map's entry is still a child here; a missing name gives the shared
  // null slot.
  const std::int32_t index = mChildren.IndexOf(mChildren.FindByName(name));
  return index < 0 ? RCPtr<LControl>::sNull : mChildren.GetAt(static_cast<std::uint32_t>(index), kCreationOrder);
}

std::int32_t LControl::FindChildIndex(const RCPtr<LControl>& child, std::int32_t order) const {
  // Creation order uses the remembered index; z and tab orders scan the sorted view from the end,
  // re-sorting first when it is stale.
  if (order == kCreationOrder)
    return mChildren.IndexOf(child.GetRaw());
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    if (mChildren.GetAt(i, order).GetRaw() == child.GetRaw())
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t LControl::CollectDescendants(RCPtrArray<LControl>& out) const {
  // out is cleared first, also in each nested call; every child's subtree is gathered into a
  // temporary array and appended, which gives pre-order.
  out.RemoveAll();
  for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
    const RCPtr<LControl>& child = mChildren.GetAt(i, kCreationOrder);
    out.AddItem(child);
    RCPtrArray<LControl> below;
    child->CollectDescendants(below);
    out.AppendItems(below);
  }
  return static_cast<std::int32_t>(out.GetCount());
}

// ---------------------------------------------------------------------------
// Idle requests and closing

RCPtr<IRootWindow> LControl::FindRootWindow() const { return GetRootWindowSlot(); }

QZRESULT LControl::SubscribeIdle(const RCPtr<IRootWindow>& rootWindow) {
  const RCPtr<LNotificationDistributor> distributor = rootWindow->GetNotificationDistributor();
  // Already subscribed to this window's distributor: nothing changes. Otherwise the old
  // subscription is left first.
  if (distributor && distributor.GetRaw() == mIdleSource)
    return S_OK;
  static_cast<void>(UnsubscribeIdle());
  QZRESULT result = E_FAIL;
  if (mHandler)
    result = mHandler->Register(&LControl::HandleIdleNotification, distributor, kIdleNotification);
  // A failed registration sets the request count to 0, taking back every idle request, so the next
  // Begin starts counting again from the first.
  if (QZ_FAILED(result))
    mIdleRequestCount = 0;
  else
    mIdleSource = distributor.GetRaw();
  return result;
}

QZRESULT LControl::UnsubscribeIdle() {
  if (!mIdleSource)
    return S_FALSE;
  // Held: the registration may be what keeps the distributor alive.
  const RCPtr<LNotificationDistributor> distributor(mIdleSource);
  mIdleSource = nullptr;
  // The base client's Unsubscribe is called directly, and the handler binding is dropped
  // separately; E_FAIL when no binding was there.
  const std::int32_t result = LNotificationClient::Unsubscribe(distributor, kIdleNotification);
  const bool unbound = mHandler && mHandler->Unregister(distributor, kIdleNotification);
  return unbound ? result : E_FAIL;
}

QZRESULT LControl::BeginIdleNotifications() {
  // Only the first request (0 to 1) subscribes; later ones only count. E.g. two Begin calls and
  // one End leave the subscription in place.
  if (mIdleRequestCount++ != 0)
    return S_OK;
  const RCPtr<IRootWindow> rootWindow = FindRootWindow();
  if (!rootWindow)
    return S_OK; // AttachToRootWindow subscribes once the tree has a window
  return SubscribeIdle(rootWindow);
}

QZRESULT LControl::EndIdleNotifications() {
  // Without a request there is nothing to end: a count below 0 would keep every
  // later request from subscribing.
  if (mIdleRequestCount == 0)
    return S_FALSE;
  // Only the step from 1 to 0 unsubscribes, and only while a subscription exists.
  if (mIdleRequestCount-- != 1 || !mIdleSource)
    return S_OK;
  return UnsubscribeIdle();
}

std::int32_t LControl::HandleIdleNotification(const RCPtr<LNotificationDistributor>&,
                                              const RCPtr<LNotification>&) {
  // Scroll animations first, then deferred closes, then the class's hook; always 0.
  StepScrollAnimations();
  CloseDeferredChildren();
  OnIdle();
  return 0;
}

QZRESULT LControl::CloseChildLater(const RCPtr<LControl>& child) {
  if (!child || child->mParent.GetRaw() != this)
    return E_INVALIDARG;
  // The capture ends and the child hides at once; only the close waits.
  child->EndCaptureWithin();
  child->SetVisible(false);
  const std::int32_t index = mControlsToCloseLater.AddItem(child);
  if (index < 0)
    return E_INVALIDARG;
  // The first queued child starts one idle request, which CloseDeferredChildren ends once the
  // queue is empty.
  if (index == 0)
    BeginIdleNotifications();
  return S_OK;
}

QZRESULT LControl::CloseDeferredChildren() {
  const std::uint32_t queued = mControlsToCloseLater.GetCount();
  if (queued == 0)
    return S_OK;
  // Closes at most the number queued on entry, always taking the head, so a child queued during a
  // close waits for the next pass.
  for (std::uint32_t i = 0; i < queued && mControlsToCloseLater.GetCount() > 0; ++i) {
    const RCPtr<LControl> child = mControlsToCloseLater.GetAt(0);
    child->Close();
    mControlsToCloseLater.RemoveItems(0, 1);
  }
  if (mControlsToCloseLater.GetCount() == 0)
    EndIdleNotifications();
  return S_OK;
}

// ---------------------------------------------------------------------------
// State

bool LControl::IsVisible(bool recursive) const {
  for (const LControl* control = this; control; control = control->mParent.GetRaw()) {
    // Each level needs its visible flag and a width and height above 0, so a control of size 0 is
    // not visible; the walk goes up only when recursive.
    if (!LayoutOf(*control).mVisible || control->mBounds.width <= 0 || control->mBounds.height <= 0)
      return false;
    if (!recursive)
      break;
  }
  return true;
}

bool LControl::IsEnabled(bool recursive) const {
  for (const LControl* control = this; control; control = control->mParent.GetRaw()) {
    if (!LayoutOf(*control).mEnabled)
      return false;
    if (!recursive)
      break;
  }
  return true;
}

QZRESULT LControl::SetHidden(bool hidden) {
  if (!mLayout)
    return E_FAIL;
  if (mLayout->mHidden == hidden)
    return S_FALSE;
  mLayout->mHidden = hidden;
  return S_OK;
}

bool LControl::CanTakeFocus() const {
  if (!IsVisible(true) || !LayoutOf(*this).mEnabled || (mParent && !mParent->IsEnabled(true)))
    return false;
  // A control with a focusable child passes the focus on and cannot take it itself.
  if (HasFocusableChild() || mNotFocusable || !MayHoldFocusItself())
    return false;
  if (mFocusIgnoresAncestors)
    return true;
  // Ancestors are checked up to the first focus boundary, which is itself checked before the walk
  // stops; a control that is itself a boundary skips this walk.
  for (const LControl* ancestor = mParent.GetRaw(); ancestor; ancestor = ancestor->mParent.GetRaw()) {
    if (ancestor->mNotFocusable)
      return false;
    if (ancestor->mFocusIgnoresAncestors)
      break;
  }
  return true;
}

const RCPtr<LControl>& LControl::GetPopupMenu() const { return FindChild(WideString(kPopupMenuName)); }

RCPtr<LControl> LControl::GetToolTipOwner(const RCPtr<LControl>& control) {
  if (!control)
    return RCPtr<LControl>();
  // Climbs while the text is empty and the parent's tip is used; e.g. a label without text under a
  // panel with text gives the panel.
  if (control->GetToolTipText().IsEmpty() && control->mUseParentToolTip && control->mParent)
    return GetToolTipOwner(control->mParent);
  return control;
}

} // namespace QZ
