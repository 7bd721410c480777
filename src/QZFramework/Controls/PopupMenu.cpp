/*
 * Shows a menu descriptor as a drop-down list of checkable rows and handles its submenus, keys,
 * pointer drags and command activation. SetMenu clones the descriptor and fills in shortcut texts
 * from the hot keys of the command receiver, the window and the application; RebuildRows then
 * sizes the list from measured row widths and separator heights. Submenus are child LPopupMenu
 * controls cloned from this menu's descriptor and linked through mSubmenu; they open on Right,
 * Enter or a click, or once the pointer rests on a row for kHoverDelay, timed in idle passes.
 * Activating a command row gives focus back through the menu bar, notifies the top menu and sends
 * the command to the receiver.
 */
#include "QZFramework/Controls/PopupMenu.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/FontText.h"
#include "QZFramework/ControlBase/InputParams.h"
#include "QZFramework/ControlBase/KeyCode.h"
#include "QZFramework/ControlBase/LayoutDescriptor.h"
#include "QZFramework/ControlBase/Look.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/MainMenu.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

#include <algorithm>
#include <cmath>

namespace QZ {

namespace {

// Names of the row template's children and of the child created for an open submenu.
constexpr const char16_t* kHotKeyLabelName = u"hotKeyLabel";
constexpr const char16_t* kCheckBoxName = u"checkBox";
constexpr const char16_t* kSubmenuName = u"submenu";
// Notification raised by each row control when its conditions change; it drives the status-bar
// tips.
constexpr const char16_t* kHoverChange = u"NID_HOVER_CONDITION_CHANGE";
constexpr const char16_t* kItemActivated = u"NID_ITEM_ACTIVATED";

// Each key constant adds the pressed flag to a virtual key shifted into place. HandleKey compares
// the whole bit pattern, so a key matches only when its bits are exactly these.
constexpr std::uint32_t kLeftKey = kKeyPressed | (0x25u << kKeyVirtualKeyShift);
constexpr std::uint32_t kRightKey = kKeyPressed | (0x27u << kKeyVirtualKeyShift);
constexpr std::uint32_t kEscapeKey = kKeyPressed | (0x1Bu << kKeyVirtualKeyShift);
constexpr std::uint32_t kEnterKey = kKeyPressed | (0x0Du << kKeyVirtualKeyShift);

// Button number passed to BeginCapture when a drag hands the pointer to another title or menu.
constexpr std::int32_t kLeftButton = 1;

using ActivationAllocator = ReuseAllocator<LMenuActivationParam, 4>;

// Made at first use and never destroyed: a posted activation may be dropped while the process ends.
ActivationAllocator& GetActivationAllocator() {
  static ActivationAllocator* allocator = new ActivationAllocator(true);
  return *allocator;
}

// A static_cast, so the control's type must derive from LNotificationDistributor.
RCPtr<LNotificationDistributor> AsDistributor(const RCPtr<LControl>& control) {
  return RCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(control.GetRaw()));
}

// Axis 0 reads x and any other axis reads y, matching the kAxisX and kAxisY loops below.
double AxisOf(const PointT<double>& point, std::int32_t axis) { return axis == 0 ? point.x : point.y; }

} // namespace

// ---------------------------------------------------------------------------
// LMenuActivationParam

RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const RCPtr<LMenuDescriptor>& menu, std::int32_t row) {
  // The allocation goes through the class's own operator new, so each parameter comes from the
  // shared pool.
  return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menu, row));
}

LMenuActivationParam::~LMenuActivationParam() = default;

void* LMenuActivationParam::operator new(std::size_t size) { return GetActivationAllocator().Allocate(size); }

void LMenuActivationParam::operator delete(void* p) { GetActivationAllocator().Free(p); }

// mValue is printed as the row the parameter was created with.
WideString LMenuActivationParam::ToString() const { return WideString(u"LMenuActivationParam: Row = %d", mValue); }

// ---------------------------------------------------------------------------
// Creation

RCPtr<LControl>& LPopupMenu::Create(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                    const RCPtr<LControlDescriptor>& descriptor) {
  return CreateControlFromDescriptor<LPopupMenu>(out, parent, descriptor);
}

QZRESULT LPopupMenu::Initialize() {
  // A failing base initialization stops setup before any handler or size limit is made.
  if (LCheckedListBox::Initialize() < 0)
    return E_FAIL;
  const RCPtr<LControl> self(this);
  // The handler has to exist before rows can be registered; rows created after this point register
  // themselves in CreateItemControl.
  mPopupHandler = LNotificationHandler<LPopupMenu>::Create(this);
  // Row controls the list made before the handler existed.
  for (std::int32_t k = 0; k < GetItemControlCount(); ++k)
    static_cast<void>(mPopupHandler->Register(&LPopupMenu::OnRowHoverChange,
                                              AsDistributor(RCPtr<LControl>(GetItemControlAt(k))), kHoverChange));
  InitSizeLimits();
  SetFocusIgnoresAncestors(true);
  static_cast<void>(SetDropDownMode(true));
  SetCheckBoxClickThrough(true);
  // The menu's result is Initialize's result; without a string table it is S_FALSE.
  return BuildMenuFromStringTable();
}

QZRESULT LPopupMenu::FinishInitialize() {
  static_cast<void>(LCheckedListBox::FinishInitialize());
  // The menu stays in the control tree but starts out unseen until it is opened.
  static_cast<void>(SetHidden(false));
  static_cast<void>(SetVisible(false));
  // The size limits are taken again from the bounds as they stand after the base finishes.
  InitSizeLimits();
  return S_OK;
}

void LPopupMenu::InitSizeLimits() {
  // Resetting the margin makes the next RebuildRows measure it again from a sample row.
  mMenuTextMargin = -1;
  const LLayoutDescriptor* skin = mDescriptor ? mDescriptor->GetLayout().GetRaw() : nullptr;
  if (!skin || !mLayout)
    return;
  for (const std::int32_t axis : {LLayoutDescriptor::kAxisX, LLayoutDescriptor::kAxisY}) {
    // An axis whose skin gives both a minimum and a maximum keeps them; only the other axes get
    // limits taken from the current size.
    if (skin->mMinSize[axis].mAbsolute != 0 && skin->mMaxSize[axis].mAbsolute != 0)
      continue;
    SizeLimitSpec minimum = mLayout->mMinSize[axis];
    const SizeLimitSpec maximum = mLayout->mMaxSize[axis];
    if (axis == LLayoutDescriptor::kAxisX) {
      // The current width, truncated, becomes the minimum width, so the menu does not shrink below
      // its first size.
      minimum.mAbsolute = std::trunc(mBounds.width);
    } else {
      // The minimum height is one row, and its relative part is cleared so only that absolute
      // height counts.
      minimum.mAbsolute = GetRowHeight();
      minimum.mRelative = 0;
    }
    static_cast<void>(SetAxisSizeLimits(axis, minimum, maximum));
  }
}

QZRESULT LPopupMenu::BuildMenuFromStringTable() {
  const RCPtr<LStringTable> table = GetStringTable();
  if (!table)
    return S_FALSE;
  LStringTable::SortedEntries entries;
  table->GetSortedEntries(entries);
  // A string table that yields no menu leaves the rows unchanged and still returns S_OK.
  if (const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStringTable(entries))
    return SetMenu(menu);
  return S_OK;
}

QZRESULT LPopupMenu::CreateChildrenFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) {
  const QZRESULT result = LCheckedListBox::CreateChildrenFromDescriptor(descriptor);
  // After a skin change the rows are rebuilt with the new row controls, but only once the menu
  // exists and the control has been created.
  if (result >= 0 && mMenu && mCreated) {
    const RCPtr<LControl> self(this);
    ClearSelection();
    static_cast<void>(RebuildRows());
  }
  return result;
}

QZRESULT LPopupMenu::CreateItemControl() {
  const QZRESULT result = LCheckedListBox::CreateItemControl();
  if (result < 0 || !mPopupHandler)
    return result;
  // The control just added is the last one; its hover changes feed OnRowHoverChange.
  const RCPtr<LControl> control(GetItemControlAt(GetItemControlCount() - 1));
  if (control)
    static_cast<void>(
        mPopupHandler->Register(&LPopupMenu::OnRowHoverChange, AsDistributor(control), kHoverChange));
  return result;
}

std::int32_t LPopupMenu::Receive(const RCPtr<LNotificationDistributor>& source,
                                 const RCPtr<LNotification>& notification) {
  // Nothing is handled before the control has been created.
  if (!mCreated)
    return 0;
  if (mPopupHandler) {
    // A non-zero result from the menu's own handler ends the dispatch before the list sees the
    // notification.
    const std::int32_t handled = mPopupHandler->Receive(source, notification);
    if (handled != 0)
      return handled;
  }
  return LCheckedListBox::Receive(source, notification);
}

std::int32_t LPopupMenu::Unsubscribe(const RCPtr<LNotificationDistributor>& distributor, NotificationID id) {
  // The menu's handler drops its registration as well, so no hover callback arrives from a
  // distributor the list has let go.
  if (mPopupHandler && id)
    static_cast<void>(mPopupHandler->Unregister(distributor, id));
  return LCheckedListBox::Unsubscribe(distributor, id);
}

QZRESULT LPopupMenu::ReleaseInnerReferences() {
  mPopupHandler = RCPtr<LNotificationHandler<LPopupMenu>>();
  mSubmenu = RCPtr<LPopupMenu>();
  mOpenSubmenuItem = RCPtr<LMenuDescriptor>();
  mCommandReceiver = RCPtr<LNotificationReceiver>();
  mItemUpdater = RCPtr<LMenuItemUpdater>();
  mMenu = RCPtr<LMenuDescriptor>();
  return LCheckedListBox::ReleaseInnerReferences();
}

// ---------------------------------------------------------------------------
// The menu and its rows

QZRESULT LPopupMenu::SetMenu(const RCPtr<LMenuDescriptor>& menu) {
  // A null menu is refused with E_INVALIDARG.
  if (!menu)
    return E_INVALIDARG;
  const RCPtr<LControl> self(this);
  // Any open submenu belongs to the old rows, so it is closed before the menu is replaced.
  static_cast<void>(CloseSubmenu());
  // The descriptor is cloned, so the shortcut texts written by ResolveHotKeyTexts never change the
  // caller's descriptor.
  mMenu = menu->Clone();
  if (!mMenu)
    return E_OUTOFMEMORY;
  ResolveHotKeyTexts(mMenu);
  return RebuildRows();
}

QZRESULT LPopupMenu::SetMenuFromParentItem(const RCPtr<LPopupMenu>& parent, std::int32_t row) {
  const RCPtr<LMenuItemDescriptor> item = parent ? parent->GetRowItem(row) : RCPtr<LMenuItemDescriptor>();
  if (!item)
    return E_INVALIDARG;
  // The parent's item is shared rather than cloned, so shortcut texts resolved here are written
  // into the parent's tree as well.
  mMenu = item;
  ResolveHotKeyTexts(mMenu);
  return RebuildRows();
}

RCPtr<LMenuItemDescriptor> LPopupMenu::GetRowItem(std::int32_t row) const {
  // A row is valid only below the list's item count and when a menu is set.
  if (!mMenu || row < 0 || row >= GetItemCount())
    return RCPtr<LMenuItemDescriptor>();
  return mMenu->GetItem(static_cast<std::uint32_t>(row));
}

std::int32_t LPopupMenu::RowOfItem(const LMenuDescriptor* item) const {
  if (!mMenu || !item)
    return -1;
  // The search stops at whichever is smaller, the menu's item count or the list's; an item not
  // found gives -1.
  for (std::uint32_t i = 0; i < mMenu->GetItemCount() && static_cast<std::int32_t>(i) < GetItemCount(); ++i)
    if (mMenu->GetItem(i).GetRaw() == item)
      return static_cast<std::int32_t>(i);
  return -1;
}

QZRESULT LPopupMenu::SetCommandReceiver(const RCPtr<LNotificationReceiver>& receiver) {
  if (!receiver)
    return E_INVALIDARG;
  // Only one receiver is held at a time: a second one gets E_FAIL until ForgetCommandReceiver
  // clears the first.
  if (mCommandReceiver)
    return E_FAIL;
  mCommandReceiver = receiver;
  if (mMenu) {
    const RCPtr<LControl> self(this);
    // The shortcut texts depend on the receiver, so they are resolved again for it.
    ResolveHotKeyTexts(mMenu);
    static_cast<void>(RebuildRows());
  }
  return S_OK;
}

bool LPopupMenu::ForgetCommandReceiver(const RCPtr<LNotificationReceiver>& receiver) {
  if (!receiver || mCommandReceiver != receiver)
    return false;
  mCommandReceiver = RCPtr<LNotificationReceiver>();
  return true;
}

RCPtr<LNotificationReceiver> LPopupMenu::GetCommandReceiver() const {
  if (mCommandReceiver)
    return mCommandReceiver;
  // Without its own receiver, the menu uses its nearest ancestor that is not a popup menu; for a
  // submenu of a title's menu that is the title.
  for (RCPtr<LControl> control = mParent; control; control = control->GetParent()) {
    if (!DynamicCast<LPopupMenu>(control))
      return RCPtr<LNotificationReceiver>(static_cast<LNotificationReceiver*>(control.GetRaw()));
  }
  return RCPtr<LNotificationReceiver>();
}

RCPtr<LMenuItemUpdater> LPopupMenu::GetItemUpdater() {
  if (mItemUpdater)
    return mItemUpdater;
  const RCPtr<LNotificationReceiver> receiver = GetCommandReceiver();
  // The updater is cached once found, so later receiver changes do not replace a non-null cached
  // one.
  if (auto* control = dynamic_cast<LControl*>(receiver.GetRaw()))
    mItemUpdater = control->GetMenuItemUpdater();
  return mItemUpdater;
}

void LPopupMenu::ResolveHotKeyTexts(const RCPtr<LMenuDescriptor>& menu) {
  if (!menu)
    return;
  const RCPtr<LNotificationReceiver> receiver = GetCommandReceiver();
  const auto* receiverControl = dynamic_cast<const LControl*>(receiver.GetRaw());
  // Window hot keys are looked up in the receiver's window, or in this menu's window when the
  // receiver is not a control.
  const RCPtr<IRootWindow> rootWindow =
      receiverControl ? receiverControl->GetRootWindowSlot() : GetRootWindowSlot();
  IFrameworkApp* app = GetFrameworkApp();
  // Commands posted to the window come from the window's and the application's keys only.
  const bool windowOnly =
      mCommandReceiver && rootWindow && mCommandReceiver == rootWindow->GetQueuePostingReceiver();
  // Submenu items are resolved recursively; only leaf commands get shortcut texts.
  for (std::uint32_t i = 0; i < menu->GetItemCount(); ++i) {
    const RCPtr<LMenuItemDescriptor> item = menu->GetItem(i);
    if (item->HasSubItems()) {
      ResolveHotKeyTexts(item);
      continue;
    }
    // Items that already have a shortcut, or that have no command, are skipped, so a text resolved
    // once is kept on later passes.
    if (!item->mShortcut.IsEmpty() || item->mCommand.IsEmpty())
      continue;
    // The search goes from the receiver's local keys to the window's first hot key to the
    // application's global key. A set kKeyInvalid bit means a level found nothing.
    std::uint32_t code = kNoHotKeyCode;
    // When commands go to the window's queue, the receiver's local keys are skipped and the search
    // starts at the window.
    if (!windowOnly && receiverControl)
      code = receiverControl->GetLocalHotKey(item->mCommand).Bits();
    if ((code & kKeyInvalid) != 0 && rootWindow)
      code = rootWindow->FindFirstHotKey(item->mCommand);
    if ((code & kKeyInvalid) != 0 && app)
      code = app->FindFirstGlobalHotKey(item->mCommand);
    if ((code & kKeyInvalid) == 0)
      item->mShortcut = KeyCode::FormatForDisplay(static_cast<std::int32_t>(code));
  }
}

QZRESULT LPopupMenu::RebuildRows() {
  if (!mMenu)
    return S_OK;
  const RCPtr<LControl> self(this);
  const auto count = static_cast<std::int32_t>(mMenu->GetItemCount());
  // The row controls are created first, so the last one can serve as a sample for measuring.
  static_cast<void>(SetItemCount(count));
  const RCPtr<LCheckedListBoxItem> sample = GetCheckedItemControlAt(GetItemControlCount() - 1);
  if (!sample)
    return S_FALSE;
  // The margin is measured only when InitSizeLimits has reset it. Example: a check box at x 4 with
  // width 16 adds 20; in a sample 200 wide, a hot-key label at x 150 with width 40 adds 10; the
  // margin is kTextMarginExtra plus 30.
  if (mMenuTextMargin < 0) {
    const RCPtr<LControl>& checkBox = sample->FindChild(WideString(kCheckBoxName));
    const RCPtr<LControl>& hotKeyLabel = sample->FindChild(WideString(kHotKeyLabelName));
    double margin = kTextMarginExtra;
    if (checkBox)
      margin += std::trunc(checkBox->GetBounds().x + checkBox->GetBounds().width);
    if (hotKeyLabel)
      margin +=
          std::trunc(sample->GetBounds().width - hotKeyLabel->GetBounds().x - hotKeyLabel->GetBounds().width);
    mMenuTextMargin = static_cast<std::int32_t>(margin);
  }
  // A separator is a blank row: its height is the separator height.
  const bool wasBlank = sample->IsBlank();
  sample->SetBlank(true);
  static_cast<void>(sample->SetText(WideString()));
  static_cast<void>(sample->UpdateLayout());
  // The blank sample's height is recorded, and its earlier blank state is put back.
  mSeparatorHeight = static_cast<std::int32_t>(std::trunc(sample->GetBounds().height));
  sample->SetBlank(wasBlank);

  // The separator count is rebuilt from scratch, because GetContentHeight depends on it.
  mSeparatorCount = 0;
  std::int32_t contentWidth = 0;
  for (std::int32_t row = 0; row < count; ++row) {
    const RCPtr<LMenuItemDescriptor> item = mMenu->GetItem(static_cast<std::uint32_t>(row));
    // Each row carries its item as the tag, a submenu flag and a separator flag.
    static_cast<void>(
        SetRow(row, RCPtr<LTaggableObject>(item.GetRaw()), 0.0, item->HasSubItems(), item->mSeparator != 0));
    SetRowChecked(row, item->mChecked != 0);
    if (item->mSeparator != 0)
      ++mSeparatorCount;
    // The widest row sets the content width.
    contentWidth = std::max(contentWidth, MeasureItemWidth(row));
  }
  static_cast<void>(SetContentWidth(contentWidth));
  // The width leaves room for the scroll bar next to the widest row.
  static_cast<void>(SetWidthForContent(GetScrollBarSize().width + contentWidth));
  static_cast<void>(SetHeightForContent(GetContentHeight()));
  // The visible row controls are bound again from the first row, so they show the new items.
  static_cast<void>(RebindFrom(0));
  return S_OK;
}

// Every row is measured with the fonts of row control 0. Without a renderer only the margin is
// returned.
std::int32_t LPopupMenu::MeasureItemWidth(std::int32_t row) {
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  const RCPtr<LCheckedListBoxItem> control = GetCheckedItemControlAt(0);
  if (!item || !control)
    return 0;
  IFrameworkApp* app = GetFrameworkApp();
  const RCPtr<LRenderer> renderer = app ? app->GetRenderer() : RCPtr<LRenderer>();
  if (!renderer)
    return std::max(mMenuTextMargin, 0);
  double width = LFontText::MeasuredWidth(*renderer, item->mLabel, control->GetFontRef());
  if (const RCPtr<LControl>& hotKeyLabel = control->FindChild(WideString(kHotKeyLabelName)))
    width += LFontText::MeasuredWidth(*renderer, item->mShortcut, hotKeyLabel->GetFontRef());
  // Example: a label 62.4 wide plus a shortcut 30.3 wide rounds to 93, and the margin is added to
  // that; a negative, unmeasured margin counts as 0.
  return static_cast<std::int32_t>(std::lround(width)) + std::max(mMenuTextMargin, 0);
}

// The list's row measurement uses the same width as RebuildRows.
std::int32_t LPopupMenu::MeasureRowWidth(std::int32_t row) { return MeasureItemWidth(row); }

std::int32_t LPopupMenu::GetContentHeight() const {
  // Example: 10 items, 2 of them separators 5 high, and rows 20 high give 2*5 + 8*20 = 170.
  return mSeparatorCount * mSeparatorHeight + (GetItemCount() - mSeparatorCount) * GetRowHeight();
}

bool LPopupMenu::CanSelectRow(std::int32_t row) const {
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  // A row can be selected only when its item exists, is enabled and is not a separator.
  return item && item->mEnabled != 0 && item->mSeparator == 0;
}

// Menu rows follow the descriptor's order, so reordering them is refused.
QZRESULT LPopupMenu::SwapRows(std::int32_t, std::int32_t) { return E_NOTIMPL; }

QZRESULT LPopupMenu::BindRow(std::int32_t row, std::int32_t& index) {
  const QZRESULT result = LCheckedListBox::BindRow(row, index);
  // A negative index means the row has no visible control to update.
  if (result < 0 || index < 0)
    return result;
  const RCPtr<LCheckedListBoxItem> control = GetCheckedItemControlAt(index);
  if (!control)
    return result;
  const RCPtr<LControl>& hotKeyLabel = control->FindChild(WideString(kHotKeyLabelName));
  const RCPtr<LButton> checkBox = control->GetCheckBox();
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  if (hotKeyLabel)
    static_cast<void>(hotKeyLabel->SetText(item ? item->mShortcut : WideString()));
  // The hover variant of the checked look is used while the pointer is inside the row.
  std::int32_t checkLook = kCheckLookUnchecked;
  if (item) {
    control->SetBlank(item->mSeparator != 0);
    // Separators are drawn as rows but never taken: a disabled row control ignores the pointer.
    control->SetEnabled(item->mEnabled != 0 && item->mSeparator == 0);
    if (item->mChecked != 0)
      checkLook = control->IsMouseInside() ? kCheckLookCheckedHover : kCheckLookChecked;
  } else {
    control->SetEnabled(false);
  }
  // The look is set only when the check box has that many looks.
  if (checkBox && static_cast<std::uint32_t>(checkLook) < checkBox->GetLookCount())
    static_cast<void>(checkBox->SelectLook(checkLook));
  if (hotKeyLabel) {
    const RCPtr<LLook>& rowLook = control->GetLook(-1);
    // The hot-key label takes the row's client part, so its look follows the row's hover and
    // selection look.
    if (rowLook && rowLook->GetClientPart())
      static_cast<void>(hotKeyLabel->SetLookClientPart(std::max(hotKeyLabel->GetFirstVisibleLookIndex(), 0),
                                                       rowLook->GetClientPart()));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Item states

void LPopupMenu::RefreshItemStates() {
  // Without an updater or a menu nothing is asked, and the rows keep their descriptor states.
  const RCPtr<LMenuItemUpdater> updater = GetItemUpdater();
  if (!updater || !mMenu)
    return;
  const RCPtr<LControl> self(this);
  // The selection is cleared because the states and labels may change under it.
  ClearSelection();
  // Walks from the last row to the first; submenu rows and separators are not asked about.
  for (std::int32_t row = GetItemCount(); row-- > 0;) {
    const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
    if (!item || item->HasSubItems() || item->mSeparator != 0)
      continue;
    LMenuItemState state;
    // The item's current state is the default that the updater's target may change.
    static_cast<void>(mMenu->GetItemInfo(static_cast<std::uint32_t>(row), state));
    if (const RCPtr<LControl> target = updater->mTarget)
      static_cast<void>(target->GetCommandEnabled(mMenu, row, item->mCommand, state));
    static_cast<void>(ApplyItemState(row, state));
  }
}

QZRESULT LPopupMenu::ApplyItemState(std::int32_t row, const LMenuItemState& state) {
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  if (!item)
    return E_INVALIDARG;
  LMenuItemState current;
  static_cast<void>(mMenu->GetItemInfo(static_cast<std::uint32_t>(row), current));
  // An unchanged state returns S_FALSE, so neither a rebuild nor a rebind happens.
  if (current == state)
    return S_FALSE;
  const RCPtr<LControl> self(this);
  // Separators never change their enabled state, and submenu rows are never checked.
  if (item->mSeparator == 0)
    item->mEnabled = state.mEnabled ? 1 : 0;
  if (item->mSeparator == 0 && !item->HasSubItems()) {
    item->mChecked = state.mChecked ? 1 : 0;
    SetRowChecked(row, state.mChecked);
  }
  // A new label can change the widest row, so the whole list is rebuilt.
  if (!item->mLabel.EqualsString(state.mLabel)) {
    item->mLabel = state.mLabel;
    static_cast<void>(RebuildRows());
  }
  std::int32_t index = -1;
  // The row is bound again so its control shows the new enabled and checked state.
  static_cast<void>(BindRow(row, index));
  return S_OK;
}

// ---------------------------------------------------------------------------
// Submenus

RCPtr<LPopupMenu> LPopupMenu::GetParentMenu() const { return DynamicCast<LPopupMenu>(mParent); }

bool LPopupMenu::IsInMenuChain(const LPopupMenu* menu) const {
  if (!menu)
    return false;
  // Searches up through the parent popups first, then down through the open submenus; other
  // branches do not count as part of the chain.
  for (const LPopupMenu* up = this; up; up = DynamicCast<LPopupMenu>(up->GetParent()).GetRaw())
    if (up == menu)
      return true;
  for (const LPopupMenu* down = mSubmenu.GetRaw(); down; down = down->mSubmenu.GetRaw())
    if (down == menu)
      return true;
  return false;
}

void LPopupMenu::StartHoverTimer() {
  IFrameworkApp* app = GetFrameworkApp();
  // Each call restarts the delay from now; idle notifications begin only once per running timer.
  mHoverStart = app ? app->GetMilliseconds() : 0;
  if (!mHoverTimerRunning) {
    mHoverTimerRunning = true;
    static_cast<void>(BeginIdleNotifications());
  }
}

void LPopupMenu::StopHoverTimer() {
  // A stopped timer is left alone, so EndIdleNotifications is matched to exactly one begin.
  if (!mHoverTimerRunning)
    return;
  mHoverTimerRunning = false;
  static_cast<void>(EndIdleNotifications());
}

void LPopupMenu::PlaceAtRootPosition(std::int32_t axis, double p) {
  if (!mLayout)
    return;
  AxisPlacement placement = mLayout->mPlacement[axis];
  const SizeSpec size = mLayout->mSize[axis];
  placement.mRelative = 0;
  // The parent's origin, wherever the skin's reference puts it: the difference
  // to the wanted place is measured and corrected (twice at most, as a
  // changed relative part moves the control once more).
  for (int pass = 0; pass < 2; ++pass) {
    const double now = AxisOf(GetPositionInRoot(), axis);
    if (pass > 0 && now == p)
      break;
    // Example: wanted at 300, now at 280, so 20 is added; if the control then reads 305, the
    // second pass takes 5 away.
    placement.mAbsolute += p - now;
    static_cast<void>(SetAxisPlacement(axis, placement, size));
  }
}

QZRESULT LPopupMenu::OpenSubmenu(std::int32_t row) {
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  if (!item || !item->HasSubItems())
    return E_INVALIDARG;
  const RCPtr<LPopupMenu> self(this);
  // A submenu that is already open is closed first, so only one submenu is open at a time.
  static_cast<void>(CloseSubmenu());
  IFrameworkApp* app = GetFrameworkApp();
  LControlFactory* factory = app ? app->GetControlFactory() : nullptr;
  if (!factory || !mDescriptor || !mLayout)
    return E_FAIL;
  // The submenu is built from a clone of this menu's descriptor and layout, under the fixed child
  // name "submenu".
  const RCPtr<LControlDescriptor> descriptor =
      factory->CloneDescriptor(mDescriptor, mLayout->Clone(), WideString(kSubmenuName));
  // The submenu closed before must be gone, as the new one takes its name.
  static_cast<void>(CloseDeferredChildren());
  // Set before creation so that the focus moving into the new submenu does not close this menu in
  // SetFocus.
  mFocusPassing = true;
  const RCPtr<LControl> created = factory->CreateControl(descriptor, RCPtr<LControl>(self));
  const RCPtr<LPopupMenu> submenu = DynamicCast<LPopupMenu>(created);
  // A control of the wrong type is closed when it became this menu's child, so it does not stay as
  // a stray child.
  if (!submenu || submenu->GetParent() != RCPtr<LControl>(self)) {
    if (created && created->GetParent() == RCPtr<LControl>(self))
      static_cast<void>(created->Close());
    return E_FAIL;
  }
  mSubmenu = submenu;
  mOpenSubmenuItem = item;
  // The submenu shares this menu's receiver, auto-close mode and updater before its rows are
  // built.
  submenu->mCommandReceiver = mCommandReceiver;
  submenu->mAutoClose = mAutoClose;
  submenu->mItemUpdater = mItemUpdater;
  static_cast<void>(submenu->SetMenuFromParentItem(self, row));

  // Right of the row, or left of this menu when the window ends first; down
  // from the row, moved up to end at the window's bottom but not above the top.
  const RectT<double> rowRect = GetRowRect(row);
  const PointT<double> origin = GetPositionInRoot();
  const RCPtr<IRootWindow>& rootWindow = GetRootWindowSlot();
  const SizeT<std::int32_t> client = rootWindow ? rootWindow->GetSize() : SizeT<std::int32_t>{0, 0};
  const RectT<double>& size = submenu->GetBounds();
  double x = std::trunc(rowRect.x + rowRect.width);
  if (rootWindow && origin.x + x + size.width > client.width) {
    x = -size.width;
    if (origin.x + x < 0)
      x = std::trunc(rowRect.x + rowRect.width);
  }
  double y = std::trunc(rowRect.y);
  if (rootWindow && origin.y + y + size.height > client.height)
    y = client.height - origin.y - size.height;
  if (origin.y + y < 0)
    y = 0;
  submenu->PlaceAtRootPosition(LLayoutDescriptor::kAxisX, origin.x + x);
  submenu->PlaceAtRootPosition(LLayoutDescriptor::kAxisY, origin.y + y);
  // The submenu becomes visible only once it is in place.
  static_cast<void>(submenu->SetVisible(true));
  return S_OK;
}

QZRESULT LPopupMenu::CloseSubmenu() {
  // Any hover timer belongs to the submenu being replaced, so it stops here.
  StopHoverTimer();
  if (mSubmenu) {
    const RCPtr<LControl> self(this);
    // The focus leaving the closing submenu must not close this menu.
    mFocusPassing = true;
    // The link is cleared before the submenu is closed, so calls made during the close see no open
    // submenu.
    const RCPtr<LPopupMenu> submenu = std::move(mSubmenu);
    mSubmenu = RCPtr<LPopupMenu>();
    // Deeper submenus close first, then this one is hidden and freed later by the parent.
    static_cast<void>(submenu->CloseSubmenu());
    static_cast<void>(submenu->SetVisible(false));
    static_cast<void>(CloseChildLater(RCPtr<LControl>(submenu)));
  }
  mOpenSubmenuItem = RCPtr<LMenuDescriptor>();
  return S_OK;
}

QZRESULT LPopupMenu::CloseMenu() {
  // Each menu on the way up is marked as closing, so later focus changes and activations do not
  // close the chain again.
  mClosing = true;
  if (const RCPtr<LPopupMenu> parent = GetParentMenu())
    return parent->CloseMenu();
  const RCPtr<LControl> self(this);
  StopHoverTimer();
  static_cast<void>(CloseSubmenu());
  // The top menu is removed later by its owner, or only hidden when it has none.
  if (mParent)
    static_cast<void>(mParent->CloseChildLater(self));
  else
    static_cast<void>(SetVisible(false));
  return S_OK;
}

void LPopupMenu::MarkOpenSubmenuRow() {
  // Called by a submenu whose selection changed, so that this menu keeps the row of the open
  // submenu highlighted.
  const std::int32_t row = RowOfItem(mOpenSubmenuItem.GetRaw());
  if (row >= 0 && GetFocusRow() != row)
    static_cast<void>(SelectRange(row, row, true));
  StopHoverTimer();
}

bool LPopupMenu::IsPointerOverRow(std::int32_t row) const {
  const RCPtr<LListBoxItem> control = GetItemControlAt(GetItemControlIndex(row));
  const RCPtr<IRootWindow>& rootWindow = GetRootWindowSlot();
  if (!control || !rootWindow)
    return false;
  // A row that has seen the pointer enter counts at once; otherwise the cursor position is tested
  // against the row's rectangle in the root.
  if (control->IsMouseInside())
    return true;
  // While the list holds the pointer (a press dragged over the rows) no row sees it enter.
  const PointT<std::int32_t> cursor = rootWindow->GetCursorPosition();
  const PointT<double> at = control->GetPositionInRoot();
  const RectT<double>& bounds = control->GetBounds();
  return cursor.x >= at.x && cursor.x < at.x + bounds.width && cursor.y >= at.y && cursor.y < at.y + bounds.height;
}

std::int32_t LPopupMenu::FirstSelectableRow() const {
  // Returns -1 when no row can be selected, for example when every row is a separator.
  for (std::int32_t row = 0; row < GetItemCount(); ++row)
    if (CanSelectRow(row))
      return row;
  return -1;
}

void LPopupMenu::OnSelectionChanged() {
  LCheckedListBox::OnSelectionChanged();
  const RCPtr<LControl> self(this);
  // The parent keeps the row of this submenu highlighted and stops its own timer.
  if (const RCPtr<LPopupMenu> parent = GetParentMenu())
    parent->MarkOpenSubmenuRow();
  const std::int32_t row = GetFocusRow();
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  if (!item)
    return;
  if (item->HasSubItems()) {
    // Resting on the row of the submenu already open cancels the timer; on another submenu row it
    // starts only when the pointer is over that row, not when keys moved the selection.
    if (item.GetRaw() == mOpenSubmenuItem.GetRaw())
      StopHoverTimer();
    else if (IsPointerOverRow(row))
      StartHoverTimer();
  } else if (mSubmenu) {
    // Resting on a command row closes the open submenu after the same delay.
    StartHoverTimer();
  }
}

void LPopupMenu::OnIdle() {
  LCheckedListBox::OnIdle();
  if (!mHoverTimerRunning)
    return;
  IFrameworkApp* app = GetFrameworkApp();
  const std::uint32_t now = app ? app->GetMilliseconds() : 0;
  // Unsigned subtraction keeps the elapsed time right even when the millisecond counter wraps
  // around.
  if (now - mHoverStart <= kHoverDelay)
    return;
  const RCPtr<LControl> self(this);
  // After the delay any open submenu closes, and the focused row's submenu opens when it has one.
  static_cast<void>(CloseSubmenu());
  const std::int32_t row = GetFocusRow();
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  if (item && item->HasSubItems())
    static_cast<void>(OpenSubmenu(row));
}

// ---------------------------------------------------------------------------
// Activation

void LPopupMenu::OnRowActivated(std::int32_t row) {
  LCheckedListBox::OnRowActivated(row);
  // The focused row is preferred over the row reported by the list.
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(GetFocusRow() >= 0 ? GetFocusRow() : row);
  if (!item)
    return;
  const RCPtr<LPopupMenu> self(this);
  if (item->HasSubItems()) {
    if (item.GetRaw() != mOpenSubmenuItem.GetRaw())
      static_cast<void>(OpenSubmenu(RowOfItem(item.GetRaw())));
    if (mSubmenu) {
      // The submenu's first selectable row is selected, so keys can go on inside it.
      const std::int32_t first = mSubmenu->FirstSelectableRow();
      if (first >= 0)
        static_cast<void>(mSubmenu->SelectRange(first, -1, true));
    }
    return;
  }
  if (const RCPtr<LPopupMenu> parent = GetParentMenu())
    parent->mFocusPassing = true;
  ActivateItem(item);
}

void LPopupMenu::ActivateRowInPlace(std::int32_t row) {
  const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
  // Disabled rows and separators are never activated.
  if (!item || !CanSelectRow(row))
    return;
  if (item->HasSubItems()) {
    // A submenu row keeps its menu open: the list's activation would hide it.
    if (GetFocusRow() != row)
      static_cast<void>(SelectRange(row, -1, true));
    OnRowActivated(row);
    return;
  }
  // A command row goes through the list's own activation, which reaches OnRowActivated.
  ActivateRow(row);
}

void LPopupMenu::ActivateItem(const RCPtr<LMenuItemDescriptor>& item) {
  const RCPtr<LPopupMenu> self(this);
  // The nearest menu bar above gives the focus back to the control that had it before the menu
  // opened.
  for (RCPtr<LControl> control = mParent; control; control = control->GetParent()) {
    if (const RCPtr<LMainMenu> bar = DynamicCast<LMainMenu>(control)) {
      bar->RestoreFocusBeforeMenu();
      break;
    }
  }
  // An auto-closing menu hides before the command is sent.
  if (mAutoClose && !mClosing)
    static_cast<void>(SetVisible(false));
  const RCPtr<LNotificationReceiver> receiver = GetCommandReceiver();
  if (receiver) {
    std::int32_t row = GetFocusRow();
    // A focus row outside the items is sent as -1.
    if (row >= GetItemCount())
      row = -1;
    // The title of a menu that does not close itself hides the whole chain on this.
    RCPtr<LPopupMenu> top = self;
    while (const RCPtr<LPopupMenu> up = top->GetParentMenu())
      top = up;
    // The top menu of the chain raises the activation notification.
    top->Notify(LNotification::Create(kItemActivated));
    if (!item->mCommand.IsEmpty()) {
      const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(mMenu, row);
      const RCPtr<LNotification> command = LNotification::Create(item->mCommand.GetChars(), param);
      // The command is delivered straight to the receiver, with no distributor, and carries the
      // menu and the row.
      static_cast<void>(receiver->Receive(RCPtr<LNotificationDistributor>(), command));
    }
  }
  // Only after the command has been sent does the whole chain close.
  if (mAutoClose && !mClosing)
    static_cast<void>(CloseMenu());
}

void LPopupMenu::DismissShownMenu() {
  const RCPtr<LPopupMenu> self(this);
  RCPtr<LPopupMenu> top = self;
  while (const RCPtr<LPopupMenu> up = top->GetParentMenu())
    top = up;
  // The focus goes back where it was before the menu bar took it, as after an activation.
  for (RCPtr<LControl> control = top->GetParent(); control; control = control->GetParent()) {
    if (const RCPtr<LMainMenu> bar = DynamicCast<LMainMenu>(control)) {
      bar->RestoreFocusBeforeMenu();
      break;
    }
  }
  // The top menu's submenus close and the top menu hides; unlike CloseMenu, the control is not
  // freed.
  static_cast<void>(top->CloseSubmenu());
  static_cast<void>(top->SetVisible(false));
  // Nothing had the focus before: the control that shows the menu keeps it rather than a hidden menu.
  const RCPtr<LControl> owner = top->GetParent();
  if (owner && (top->HasFocus() || top->ContainsFocus()))
    static_cast<void>(owner->SetFocus(true));
}

// ---------------------------------------------------------------------------
// Focus, visibility, pointer and keys

QZRESULT LPopupMenu::SetFocus(bool fromFirst) {
  // A focus change that reaches a focused auto-closing menu closes it unless the move was flagged
  // as passing within the menu chain.
  if ((mHasFocus || mContainsFocus) && !mFocusPassing && mAutoClose && !mClosing)
    static_cast<void>(CloseMenu());
  // The flag covers exactly one focus change and is cleared on every call.
  mFocusPassing = false;
  return LCheckedListBox::SetFocus(fromFirst);
}

void LPopupMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) {
  LCheckedListBox::OnConditionsChanged(conditions);
  if (!conditions)
    return;
  const RCPtr<LControl> self(this);
  const std::uint32_t previous = conditions->mPreviousBits;
  const std::uint32_t current = conditions->mCurrentBits;
  const std::uint32_t focusBits = kConditionHasFocus | kConditionContainsFocus;
  const bool top = !GetParentMenu();
  // Only the top menu closes, and only when the focus has just left it and all of its submenus
  // while it is shown with a non-empty size.
  if (top && ((previous ^ current) & focusBits) != 0 && (current & focusBits) == 0 && IsVisible(false) &&
      mBounds.width > 0 && mBounds.height > 0 && mAutoClose && !mClosing)
    static_cast<void>(CloseMenu());
  // Each time the menu becomes visible, the item states are asked for again.
  if ((current & kConditionVisible) != 0 && (previous & kConditionVisible) == 0)
    RefreshItemStates();
  if (top && (current & kConditionVisible) == 0 && (previous & kConditionVisible) != 0)
    static_cast<void>(CloseSubmenu());
}

// A press on the menu returns S_OK and moves no focus here.
QZRESULT LPopupMenu::TakeFocusOnMouseDown(const RCPtr<LControl>&) { return S_OK; }

void LPopupMenu::HandleLeftButtonUp(const RCPtr<LMouseButtonParam>& param) {
  if (param) {
    const std::int32_t row = RowAtPoint(param->mPoint);
    const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
    if (item && item->HasSubItems()) {
      // For a submenu row the scroll view's handling is used instead of the list's, whose
      // activation would hide the menu.
      LScrollView::HandleLeftButtonUp(param);
      ActivateRowInPlace(row);
      return;
    }
  }
  LCheckedListBox::HandleLeftButtonUp(param);
}

void LPopupMenu::HandleMouseMove(const RCPtr<LPointWithModifiersParam>& param) {
  LCheckedListBox::HandleMouseMove(param);
  if (!param || !mLeftDragging || !mCaptured)
    return;
  const PointT<std::int32_t>& point = param->mPoint;
  // While the press stays inside this menu, the list handles the drag itself.
  if (point.x >= 0 && point.y >= 0 && point.x < mBounds.width && point.y < mBounds.height)
    return;
  const RCPtr<IRootWindow>& rootWindow = GetRootWindowSlot();
  if (!rootWindow)
    return;
  const RCPtr<LControl> self(this);
  const PointT<double> origin = GetPositionInRoot();
  // The local point is turned into root coordinates to find the control under the pointer.
  const PointT<std::int32_t> rootPoint{static_cast<std::int32_t>(origin.x) + point.x,
                                       static_cast<std::int32_t>(origin.y) + point.y};
  RCPtr<LControl> found;
  PointT<std::int32_t> local{};
  if (rootWindow->GetControlAtPoint(found, rootPoint, local, false) < 0 || !found)
    return;
  // One press travels from a title into its menu and on into the submenus.
  if (const RCPtr<LComboMenu> title = DynamicCast<LComboMenu>(found)) {
    static_cast<void>(title->BeginCapture(kLeftButton, local));
    return;
  }
  for (RCPtr<LControl> control = found; control; control = control->GetParent()) {
    const RCPtr<LPopupMenu> menu = DynamicCast<LPopupMenu>(control);
    if (!menu)
      continue;
    // Capture passes only to menus in this chain; the walk stops at the first popup menu found,
    // whichever it is.
    if (menu.GetRaw() != this && IsInMenuChain(menu.GetRaw())) {
      const PointT<double> at = menu->GetPositionInRoot();
      static_cast<void>(menu->BeginCapture(kLeftButton, {rootPoint.x - static_cast<std::int32_t>(at.x),
                                                         rootPoint.y - static_cast<std::int32_t>(at.y)}));
    }
    return;
  }
}

QZRESULT LPopupMenu::HandleKey(const RCPtr<LKeyParam>& key) {
  if (!key)
    return S_FALSE;
  const RCPtr<LPopupMenu> self(this);
  const std::uint32_t bits = key->mKey.Bits();
  if (bits == kLeftKey) {
    // Left closes the parent's submenu, which is this menu, and returns to the parent.
    if (const RCPtr<LPopupMenu> parent = GetParentMenu())
      static_cast<void>(parent->CloseSubmenu());
    return S_OK;
  }
  if (bits == kRightKey) {
    const std::int32_t row = GetFocusRow();
    const RCPtr<LMenuItemDescriptor> item = GetRowItem(row);
    if (item && item->HasSubItems()) {
      if (item.GetRaw() != mOpenSubmenuItem.GetRaw())
        static_cast<void>(OpenSubmenu(row));
      if (const RCPtr<LPopupMenu> submenu = mSubmenu) {
        const std::int32_t first = submenu->FirstSelectableRow();
        if (first >= 0)
          static_cast<void>(submenu->SelectRange(first, -1, true));
        // The keys go on in the submenu (shown under this focused menu, it has taken the focus already).
        if (!submenu->HasFocus()) {
          // Both flags are set so neither menu closes on the focus moving between them.
          mFocusPassing = true;
          submenu->mFocusPassing = true;
          static_cast<void>(submenu->SetFocus(true));
        }
      }
    }
    return S_OK;
  }
  if (bits == kEscapeKey) {
    // A menu that does not close itself is dismissed instead, which also gives the focus back.
    if (!mAutoClose)
      DismissShownMenu();
    else if (!mClosing)
      static_cast<void>(CloseMenu());
    return S_OK;
  }
  if (bits == kEnterKey) {
    // Enter goes through ActivateRowInPlace, so on a submenu row the menu stays open.
    if (GetFocusRow() >= 0)
      ActivateRowInPlace(GetFocusRow());
    return S_OK;
  }
  return LCheckedListBox::HandleKey(key);
}

std::int32_t LPopupMenu::OnRowHoverChange(const RCPtr<LNotificationDistributor>& source,
                                          const RCPtr<LNotification>& notification) {
  const RCPtr<LConditionsParam> conditions =
      notification ? DynamicCast<LConditionsParam>(notification->GetPayload()) : RCPtr<LConditionsParam>();
  IFrameworkApp* app = GetFrameworkApp();
  if (!conditions || !app)
    return 0;
  const bool now = (conditions->mCurrentBits & kConditionHover) != 0;
  const bool before = (conditions->mPreviousBits & kConditionHover) != 0;
  // When the pointer enters a row with a tip, the tip goes to the status bar; when it leaves, the
  // status text is refreshed.
  if (now && !before) {
    const auto* control = dynamic_cast<const LControl*>(source.GetRaw());
    const RCPtr<LMenuItemDescriptor> item = GetRowItem(control ? GetRowOfItemControl(control) : -1);
    if (item && !item->mTip.IsEmpty())
      static_cast<void>(app->SetStatusText(item->mTip, false));
  } else if (!now && before) {
    static_cast<void>(app->RefreshStatusText(false));
  }
  // Returning 0 lets the list handle the notification as well.
  return 0;
}

void LPopupMenu::ShowAtCursor() {
  const RCPtr<LControl> self(this);
  if (const RCPtr<IRootWindow>& rootWindow = GetRootWindowSlot()) {
    const PointT<std::int32_t> cursor = rootWindow->GetCursorPosition();
    const SizeT<std::int32_t> client = rootWindow->GetSize();
    for (const std::int32_t axis : {LLayoutDescriptor::kAxisX, LLayoutDescriptor::kAxisY}) {
      double p = axis == 0 ? cursor.x : cursor.y;
      const double extent = axis == 0 ? mBounds.width : mBounds.height;
      const double room = axis == 0 ? client.width : client.height;
      // Each axis is clamped to the window. Example: cursor x 700, menu width 200, window width
      // 800 give x 600; a menu wider than the window is pinned at 0.
      if (p + extent > room)
        p = room - extent;
      if (p < 0)
        p = 0;
      PlaceAtRootPosition(axis, p);
    }
  }
  static_cast<void>(SetVisible(true));
  // The menu takes the focus so keys reach it, and losing that focus later closes it.
  if (!mHasFocus)
    static_cast<void>(SetFocus(true));
}

} // namespace QZ
