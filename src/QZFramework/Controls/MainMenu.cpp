/*
 * Builds and keeps the menu bar's row of titles. Initialize sorts the skin children into one title
 * template and a run of fixed titles, then pairs the numbered string-table labels with the loaded
 * context-menu descriptors and inserts one title for each pair. AddMenuTitle clones each new title
 * from the template and places it after the previous title; InsertMenu then moves menus, texts and
 * names one title to the right, so the controls keep their order. Each title's popup gets the
 * bar's item updater and, while the bar is in a window, that window's posting receiver, which
 * mWindowReceiver tracks so detaching can take it back.
 */
#include "QZFramework/Controls/MainMenu.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/LayoutDescriptor.h"

#include <vector>

namespace QZ {

namespace {

// Name of the skin child whose descriptor becomes the template for string-table titles; Initialize
// closes that child once its descriptor is taken.
constexpr const char16_t* kTemplateName = u"templateMenu";
// Key prefix of the title labels; the text after it is read as the label's position, so
// "MENU_LABEL.2" fills labels[2].
constexpr const char16_t* kLabelPrefix = u"MENU_LABEL.";

} // namespace

RCPtr<LControl>& LMainMenu::Create(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                   const RCPtr<LControlDescriptor>& descriptor) {
  return CreateControlFromDescriptor<LMainMenu>(out, parent, descriptor);
}

// A null title gives null, as does a title whose popup is not an LPopupMenu, so callers can skip
// titles without a menu.
RCPtr<LPopupMenu> LMainMenu::PopupOf(const RCPtr<LControl>& title) {
  return title ? DynamicCast<LPopupMenu>(title->GetPopupMenu()) : RCPtr<LPopupMenu>();
}

QZRESULT LMainMenu::Initialize() {
  // This result is what Initialize returns in every case below; a missing string table, a load
  // error or a count mismatch only leaves out the string-table titles.
  const QZRESULT result = LControl::Initialize();
  SetNotFocusable(true);
  const RCPtr<LControl> self(this);
  // Walks from the last child to the first. A "templateMenu" child always sets the template,
  // replacing any earlier pick; without one, later visits only fill an empty template, so the
  // earliest-created title's descriptor is kept.
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    const RCPtr<LControl> child = mChildren.GetAt(i, kCreationOrder);
    if (child->GetName().EqualsString(WideString(kTemplateName))) {
      mTitleTemplate = child->GetDescriptor();
      static_cast<void>(child->Close());
      mTemplateFound = true;
      continue;
    }
    // A press on a title gives it the focus although the bar takes none.
    child->SetFocusIgnoresAncestors(true);
    if (const RCPtr<LPopupMenu> popup = PopupOf(child))
      popup->SetItemUpdater(GetMenuItemUpdater());
    // Every child except the template counts as fixed; the positions used by GetMenuName and
    // IndexOfMenu begin after these children.
    ++mFixedTitleCount;
    if (!mTitleTemplate)
      mTitleTemplate = child->GetDescriptor();
  }
  const RCPtr<LStringTable> table = GetStringTable();
  if (!table)
    return result;
  // Labels by number; a number outside 0..kMaxLabelIndex would write outside
  // the list or make it without bound, and is left out.
  const WideString prefix(kLabelPrefix);
  LStringTable::SortedEntries entries;
  table->GetSortedEntriesWithPrefix(prefix, entries);
  std::vector<WideString> labels;
  // Gaps become empty labels: entries "MENU_LABEL.0" and "MENU_LABEL.2" give a list of size 3
  // whose index 1 is empty, and that empty entry still counts against the number of menus.
  for (std::uint32_t i = 0; i < entries.GetCount(); ++i) {
    const auto& entry = entries.GetAt(i);
    const std::int32_t n = entry.mKey.MidToEnd(static_cast<std::int32_t>(prefix.GetLength())).ToInt();
    if (n < 0 || n > kMaxLabelIndex)
      continue;
    if (labels.size() <= static_cast<std::size_t>(n))
      labels.resize(static_cast<std::size_t>(n) + 1);
    labels[static_cast<std::size_t>(n)] = entry.mValue;
  }
  RCPtrArray<LMenuDescriptor> menus;
  // Labels and menus are paired by index, so any difference in their counts skips every
  // string-table title rather than pairing them wrongly.
  if (LoadContextMenuDescriptors(menus) < 0 || menus.GetCount() != labels.size())
    return result;
  // A failed insert adds no title, so later positions move down by the number of failures to stay
  // at the end. For example, if menu 1 fails, menu 2 is inserted at position 1.
  std::int32_t failed = 0;
  for (std::uint32_t i = 0; i < menus.GetCount(); ++i) {
    const WideString& label = labels[i];
    // The label serves as both the title's name and its text.
    if (InsertMenuAt(static_cast<std::int32_t>(i) - failed, label, label, menus.GetAt(i)) < 0)
      ++failed;
  }
  return result;
}

QZRESULT LMainMenu::ReleaseInnerReferences() {
  // Each reference the bar holds is dropped before the base releases its own.
  mFocusBeforeMenu = RCPtr<LControl>();
  mTitleTemplate = RCPtr<LControlDescriptor>();
  mDelegate = RCPtr<LMenuItemUpdater>();
  mWindowReceiver = RCPtr<LNotificationReceiver>();
  return LControl::ReleaseInnerReferences();
}

bool LMainMenu::SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater) {
  // Returns whether the updater was already set, but assigns it either way. Popups that already
  // exist are not touched by this call.
  const bool same = mDelegate == updater;
  mDelegate = updater;
  return same;
}

// ---------------------------------------------------------------------------
// Titles

RCPtr<LControl> LMainMenu::GetTitleAt(std::int32_t k) const {
  // A negative k or one at or past the child count gives null rather than reaching into mChildren.
  if (k < 0 || static_cast<std::uint32_t>(k) >= mChildren.GetCount())
    return RCPtr<LControl>();
  return mChildren.GetAt(static_cast<std::uint32_t>(k), kCreationOrder);
}

std::int32_t LMainMenu::IndexOfChild(const WideString& name) const {
  // Searches from the last child to the first, so with two equal names the later child is found.
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;)
    if (mChildren.GetAt(i, kCreationOrder)->GetName().EqualsString(name))
      return static_cast<std::int32_t>(i);
  return -1;
}

WideString LMainMenu::GetMenuName(std::int32_t position) const {
  // A negative position is refused before the offset below could turn it into the index of a fixed
  // title.
  if (position < 0)
    return WideString();
  // Position 0 maps to the child at index mFixedTitleCount. With two fixed titles, position 1 is
  // child index 3.
  const RCPtr<LControl> title = GetTitleAt(mFixedTitleCount + position);
  return title ? title->GetName() : WideString();
}

std::int32_t LMainMenu::IndexOfMenu(const WideString& name) const {
  const std::int32_t index = IndexOfChild(name);
  // An unknown name (-1) and a fixed title both give -1; with two fixed titles, child index 3
  // gives 1.
  return index < mFixedTitleCount ? -1 : index - mFixedTitleCount;
}

QZRESULT LMainMenu::AddMenuTitle(const WideString& name) {
  // A name any child already has is refused; InsertMenu's renaming relies on every title name
  // being unique.
  if (FindChild(name))
    return E_INVALIDARG;
  IFrameworkApp* app = GetFrameworkApp();
  LControlFactory* factory = app ? app->GetControlFactory() : nullptr;
  if (!mTitleTemplate || !factory)
    return E_FAIL;
  const RCPtr<LLayoutDescriptor>& templateLayout = mTitleTemplate->GetLayout();
  // The template's layout is cloned, so the X placement set below never changes the template
  // itself.
  const RCPtr<LLayoutDescriptor> layout =
      templateLayout ? templateLayout->Clone() : MakeRCPtr<LLayoutDescriptor>();
  const RCPtr<LControl> last = GetTitleAt(GetTitleCount() - 1);
  // The new title is chained to the last child unless the template came from "templateMenu" and no
  // string-table title exists yet. In that case the first added title keeps the template's own X
  // placement.
  if (last && (GetTitleCount() > mFixedTitleCount || !mTemplateFound)) {
    // Starts at the right edge of the title before.
    AxisPlacement& x = layout->mPlacement[LLayoutDescriptor::kAxisX];
    x.mReference = kPositionControl;
    x.mReferenceName = last->GetName();
    x.mRelative = 1.0f;
    x.mAbsolute = 0;
  }
  const RCPtr<LControl> self(this);
  const RCPtr<LControl> title =
      factory->CreateControl(factory->CloneDescriptor(mTitleTemplate, layout, name), self);
  // A title that was not created, or that did not end up as the bar's child, is treated as a
  // failure.
  if (!title || title->GetParent() != self)
    return E_FAIL;
  title->SetFocusIgnoresAncestors(true);
  if (const RCPtr<LPopupMenu> popup = PopupOf(title)) {
    popup->SetItemUpdater(GetMenuItemUpdater());
    // If the bar is already in a window, a title added now gets the queue receiver at once,
    // because AttachToRootWindow has already run.
    if (const RCPtr<IRootWindow>& rootWindow = GetRootWindowSlot())
      static_cast<void>(popup->SetCommandReceiver(rootWindow->GetQueuePostingReceiver()));
  }
  return S_OK;
}

void LMainMenu::RenameTitle(const RCPtr<LControl>& title, const WideString& name) {
  static_cast<void>(mChildren.RenameChild(title, name));
}

std::int32_t LMainMenu::InsertMenu(const WideString& before, const WideString& name, const WideString& label,
                                   const RCPtr<LMenuDescriptor>& menu) {
  // An empty before name appends after every title.
  std::int32_t target = GetTitleCount();
  if (!before.IsEmpty()) {
    const std::int32_t position = IndexOfMenu(before);
    if (position < 0)
      return E_INVALIDARG;
    // The position among string-table titles is turned back into a child index.
    target = position + mFixedTitleCount;
  }
  const RCPtr<LControl> self(this);
  // A taken name would leave the titles shifted onto one another and lose the last menu.
  if (AddMenuTitle(name) < 0)
    return E_INVALIDARG;
  // The contents, texts and names move one title to the right; the controls stay.
  for (std::int32_t b = GetTitleCount() - 1; b > target; --b) {
    // Example with no fixed titles A, B, C and X inserted before B (target 1): AddMenuTitle
    // appends X at index 3; b=3 takes C's menu, text and name, b=2 takes B's, and index 1 is then
    // given X's name, text and menu.
    const RCPtr<LControl> a = GetTitleAt(b - 1);
    const RCPtr<LControl> bTitle = GetTitleAt(b);
    if (!a || !bTitle)
      continue;
    const RCPtr<LPopupMenu> from = PopupOf(a);
    const RCPtr<LPopupMenu> to = PopupOf(bTitle);
    // When the left title has no menu, the right one keeps whatever menu it had.
    if (from && to && from->GetMenu())
      static_cast<void>(to->SetMenu(from->GetMenu()));
    static_cast<void>(bTitle->SetText(a->GetText()));
    const WideString formerName = a->GetName();
    // The left title's old name first moves to a temporary name with a "_" suffix, so the right
    // title can take it without two children briefly sharing one name.
    RenameTitle(a, formerName.Concat(WideString(u"_")));
    RenameTitle(bTitle, formerName);
  }
  const RCPtr<LControl> title = GetTitleAt(target);
  if (!title)
    return E_FAIL;
  static_cast<void>(title->SetText(label));
  if (const RCPtr<LPopupMenu> popup = PopupOf(title); popup && menu)
    static_cast<void>(popup->SetMenu(menu));
  RenameTitle(title, name);
  // Returns the position among string-table titles, which is the one IndexOfMenu reports
  // afterwards.
  return target - mFixedTitleCount;
}

std::int32_t LMainMenu::InsertMenuAt(std::int32_t position, const WideString& name, const WideString& label,
                                     const RCPtr<LMenuDescriptor>& menu) {
  // A position equal to the string-table title count is allowed: GetMenuName gives an empty name
  // there, so InsertMenu appends.
  if (position < 0 || position > GetTitleCount() - mFixedTitleCount)
    return E_INVALIDARG;
  return InsertMenu(GetMenuName(position), name, label, menu);
}

// ---------------------------------------------------------------------------
// Skins, windows, focus and commands

QZRESULT LMainMenu::AttachChildFromDescriptor(RCPtr<LControl> child, const RCPtr<LControlDescriptor>& descriptor) {
  if (!child) {
    // A "templateMenu" descriptor that produced no control still supplies the title template.
    if (descriptor && descriptor->GetName().EqualsString(WideString(kTemplateName)))
      mTitleTemplate = descriptor;
    return S_OK;
  }
  const QZRESULT result = LControl::AttachChildFromDescriptor(child, descriptor);
  // When no template has been chosen yet, the first child built from a descriptor supplies it.
  if (descriptor && !mTitleTemplate)
    mTitleTemplate = child->GetDescriptor();
  return result;
}

QZRESULT LMainMenu::CreateChildrenFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) {
  // The template is reset so the new skin chooses its own during the base's rebuild.
  mTitleTemplate = RCPtr<LControlDescriptor>();
  struct SSavedTitle {
    RCPtr<LMenuDescriptor> menu;
    WideString text;
    WideString name;
  };
  std::vector<SSavedTitle> saved;
  // The string-table titles' menus, texts and names are saved before the base rebuilds the
  // children from the new skin.
  for (std::int32_t k = mFixedTitleCount; k < GetTitleCount(); ++k) {
    const RCPtr<LControl> title = GetTitleAt(k);
    saved.push_back({title->GetMenuDescriptorOfPopup(), title->GetText(), title->GetName()});
  }
  const RCPtr<LControl> self(this);
  const QZRESULT result = LControl::CreateChildrenFromDescriptor(descriptor);
  // The titles are appended again in their saved order. When every add succeeds, the i-th saved
  // title lands at index mFixedTitleCount + i, which the loop below relies on.
  for (const SSavedTitle& title : saved)
    static_cast<void>(AddMenuTitle(title.name));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const RCPtr<LControl> title = GetTitleAt(mFixedTitleCount + static_cast<std::int32_t>(i));
    if (!title)
      continue;
    if (const RCPtr<LPopupMenu> popup = PopupOf(title); popup && saved[i].menu)
      static_cast<void>(popup->SetMenu(saved[i].menu));
    static_cast<void>(title->SetText(saved[i].text));
  }
  return result;
}

void LMainMenu::AttachToRootWindow() {
  const RCPtr<IRootWindow> rootWindow = FindRootWindow();
  const RCPtr<LNotificationReceiver> receiver =
      rootWindow ? rootWindow->GetQueuePostingReceiver() : RCPtr<LNotificationReceiver>();
  // A receiver from an earlier window is taken back before the new one is given out.
  if (mWindowReceiver != receiver)
    ReleaseWindowReceiver();
  if (receiver) {
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
      // SetCommandReceiver refuses a popup that already holds a receiver, so menus that were given
      // their own receiver keep it.
      if (const RCPtr<LPopupMenu> popup = PopupOf(mChildren.GetAt(i, kCreationOrder)))
        static_cast<void>(popup->SetCommandReceiver(receiver));
    }
    mWindowReceiver = receiver;
  }
  // The base is attached only after the menus have their receiver.
  LControl::AttachToRootWindow();
}

void LMainMenu::DetachFromRootWindow() {
  ReleaseWindowReceiver();
  LControl::DetachFromRootWindow();
}

void LMainMenu::ReleaseWindowReceiver() {
  if (!mWindowReceiver)
    return;
  // Titles added while attached were given the same receiver.
  for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
    // ForgetCommandReceiver clears only a receiver equal to mWindowReceiver, so receivers that
    // came from elsewhere stay.
    if (const RCPtr<LPopupMenu> popup = PopupOf(mChildren.GetAt(i, kCreationOrder)))
      static_cast<void>(popup->ForgetCommandReceiver(mWindowReceiver));
  }
  mWindowReceiver = RCPtr<LNotificationReceiver>();
}

void LMainMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) {
  LControl::OnConditionsChanged(conditions);
  // Acts only on the change from the focus being outside the bar to being inside it; moves between
  // titles do not overwrite the recorded control.
  if (!conditions || (conditions->mPreviousBits & kConditionContainsFocus) != 0 ||
      (conditions->mCurrentBits & kConditionContainsFocus) == 0)
    return;
  const RCPtr<IRootWindow> rootWindow = FindRootWindow();
  if (!rootWindow)
    return;
  RCPtr<LControl> before;
  // The window reports the control that held the focus before it moved into the bar.
  rootWindow->GetPreviousFocusedControl(before);
  // An ancestor is kept out: held here it would keep its own tree alive, and the
  // edit-target walk reaches it through the parents anyway.
  for (const LControl* ancestor = mParent.GetRaw(); ancestor && before; ancestor = ancestor->GetParent().GetRaw())
    if (ancestor == before.GetRaw())
      before = RCPtr<LControl>();
  mFocusBeforeMenu = before;
}

void LMainMenu::RestoreFocusBeforeMenu() {
  const RCPtr<LControl> before = mFocusBeforeMenu;
  // The focus is given back only while that control is still in a window.
  if (before && before->GetRootWindowSlot())
    static_cast<void>(before->SetFocus(true));
}

RCPtr<LControl> LMainMenu::GetDelegatedEditTarget() const {
  // Only a recorded control that implements IEditTarget and reports itself as an edit target is
  // named.
  const auto* target = dynamic_cast<const IEditTarget*>(mFocusBeforeMenu.GetRaw());
  return target && target->IsEditTarget() ? mFocusBeforeMenu : RCPtr<LControl>();
}

QZRESULT LMainMenu::GetCommandEnabled(const RCPtr<LMenuDescriptor>& menu, std::int32_t itemIndex,
                                      const WideString& id, LMenuItemState& state) {
  // S_FALSE without a delegate means the bar gives no answer about the command.
  if (!mDelegate)
    return S_FALSE;
  const RCPtr<LControl> target = mDelegate->mTarget;
  if (!target)
    return E_FAIL;
  // A delegate naming the bar itself would ask the bar again without end.
  if (target.GetRaw() == this)
    return S_FALSE;
  return target->GetCommandEnabled(menu, itemIndex, id, state);
}

} // namespace QZ
