/*
 * Builds the controller's scrollable view and connects it to the rest of the editor. Initialize
 * creates the notification handler first, because every later registration depends on it. It then
 * binds the program bank's buttons and the model selector, links the main menu, and creates the
 * preset manager and file dialog. AttachToRootWindow registers the menu and hot-key commands and
 * records them in mCommands, so UnregisterCommands can drop them on detach or when the view moves
 * to another window. Receive passes each notification to the handler before the scroll view sees
 * it. The load and save commands pass through the file dialog into the preset manager.
 */
#include "UI/DeviceView.h"

#include "Panel/Main/Application.h"
#include "QZFramework/Application/AppMessageBox.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Application/ShellOpen.h"
#include "QZFramework/Controls/AxisLayout.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Dialog.h"
#include "QZFramework/Controls/MainMenu.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenterManager.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "UI/DriverCommon/MainControl.h"
#include "UI/DriverCommon/ProgramActions.h"
#include "UI/PresetEditorCommon/AboutDlg.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace QZ {

namespace {

// The source path and function name passed to every exception and failed-result check that
// Initialize raises.
constexpr const char* kSourcePath = "UI\\DeviceView";
constexpr const char* kInitializeFunction = "LDeviceView::Initialize";

// The notification identifiers registered for button clicks and for the selector's change of row.
constexpr const char16_t* kLeftClick = u"NID_LEFT_CLICK";
constexpr const char16_t* kSelectionChange = u"NID_SELECTION_CHANGE";

// Child names that FindChild looks up; a skin that renames one loses the matching behaviour or
// makes Initialize throw.
constexpr const char16_t* kProgramBankPanelName = u"programBankPanel";
constexpr const char16_t* kModelSelectorName = u"deviceSelectionComboBox";
constexpr const char16_t* kProductLabelName = u"productLabel";
constexpr const char16_t* kKeybedPanelName = u"keybedPanel";
constexpr const char16_t* kArpeggiatorName = u"arpeggiator";
constexpr const char16_t* kMainMenuName = u"mainMenu";
constexpr const char16_t* kVerticalBarName = u"vBar";

// Keys into the application string table, read through AppString; a missing key gives empty text,
// not an error.
constexpr const char16_t* kFilterSegment1Key = u"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_1";
constexpr const char16_t* kFilterSegment2Key = u"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_2";
constexpr const char16_t* kLoadDialogTitleKey = u"LOAD_PRESET_DIALOG_TITLE";
constexpr const char16_t* kSaveDialogTitleKey = u"SAVE_PRESET_DIALOG_TITLE";
constexpr const char16_t* kUserGuideFailedTextKey = u"LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_TEXT";
constexpr const char16_t* kUserGuideFailedCaptionKey = u"LABEL_OPEN_USERGUIDE_FILE_FAILED_MSGBOX_CAPTION";
constexpr const char16_t* kSaveFailedTextKey = u"LABEL_SAVE_PRESET_FILE_FAILED_MSGBOX_TEXT";
constexpr const char16_t* kSaveFailedCaptionKey = u"LABEL_SAVE_PRESET_FILE_FAILED_MSGBOX_CAPTION";

// A plain box: one OK button, no icon.
constexpr std::uint32_t kPlainBoxStyle = 0;
// The save dialog sets no limit on the file name's length.
constexpr std::int32_t kNoFileNameLimit = -1;

constexpr const char16_t* kWiredModelName = u"Pellan Vorn";
constexpr const char16_t* kWirelessModelName = u"Pellan Wireless Vorn";

// The program bank's buttons in binding order, with the program each one moves and the line its
// missing-button error names (the registration's is the next one).
struct SProgramButton {
  const char16_t* mName;
  bool mSend;
  std::int32_t mProgram;
  int mLine;
};

// Initialize walks this table in order, so the first missing button is the one that throws, after
// the earlier ones are already registered. OnProgramButtonClick matches by name, and "sendToRam"
// moves program 0.
constexpr SProgramButton kProgramButtons[] = {
    {u"sendProgram1", true, 1, 112}, {u"sendProgram2", true, 2, 116}, {u"sendProgram3", true, 3, 120},
    {u"sendProgram4", true, 4, 124}, {u"sendProgram5", true, 5, 128}, {u"sendProgram6", true, 6, 132},
    {u"sendProgram7", true, 7, 136}, {u"sendProgram8", true, 8, 140}, {u"sendToRam", true, 0, 145},
    {u"getProgram1", false, 1, 150}, {u"getProgram2", false, 2, 154}, {u"getProgram3", false, 3, 158},
    {u"getProgram4", false, 4, 162}, {u"getProgram5", false, 5, 166}, {u"getProgram6", false, 6, 170},
    {u"getProgram7", false, 7, 174}, {u"getProgram8", false, 8, 178},
};

// The menu's program commands: get and send for the RAM (0) and the eight slots.
struct SProgramCommand {
  const char16_t* mId;
  bool mSend;
  std::int32_t mProgram;
};

// OnProgramCommand interns each identifier and compares it with the incoming notification, so
// "SEND_PRESET3" becomes SendProgram(3) and "GET_PRESET0" becomes GetProgram(0).
constexpr SProgramCommand kProgramCommands[] = {
    {u"NID_MENU_FILE_GET_PRESET0_TO_DEVICE", false, 0}, {u"NID_MENU_FILE_GET_PRESET1_TO_DEVICE", false, 1},
    {u"NID_MENU_FILE_GET_PRESET2_TO_DEVICE", false, 2}, {u"NID_MENU_FILE_GET_PRESET3_TO_DEVICE", false, 3},
    {u"NID_MENU_FILE_GET_PRESET4_TO_DEVICE", false, 4}, {u"NID_MENU_FILE_GET_PRESET5_TO_DEVICE", false, 5},
    {u"NID_MENU_FILE_GET_PRESET6_TO_DEVICE", false, 6}, {u"NID_MENU_FILE_GET_PRESET7_TO_DEVICE", false, 7},
    {u"NID_MENU_FILE_GET_PRESET8_TO_DEVICE", false, 8}, {u"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", true, 0},
    {u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE", true, 1}, {u"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE", true, 2},
    {u"NID_MENU_FILE_SEND_PRESET3_TO_DEVICE", true, 3}, {u"NID_MENU_FILE_SEND_PRESET4_TO_DEVICE", true, 4},
    {u"NID_MENU_FILE_SEND_PRESET5_TO_DEVICE", true, 5}, {u"NID_MENU_FILE_SEND_PRESET6_TO_DEVICE", true, 6},
    {u"NID_MENU_FILE_SEND_PRESET7_TO_DEVICE", true, 7}, {u"NID_MENU_FILE_SEND_PRESET8_TO_DEVICE", true, 8},
};

// Wraps the same object, seen as a notification distributor, so it can be passed to the handler's
// Register; a null control gives a null raw pointer.
RCPtr<LNotificationDistributor> AsDistributor(const RCPtr<LControl>& control) {
  return RCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(control.GetRaw()));
}

// Builds the std::string from the narrow text's characters and explicit length, for use in
// exception messages only.
std::string ToUtf8(const char16_t* text) {
  const NarrowString narrow = WideString(text).ToNarrow();
  return std::string(narrow.GetChars(), narrow.GetLength());
}

} // namespace

// Any model other than wired or wireless leaves mDisplayName default-constructed, so that row
// shows no name.
LDeviceModelEntry::LDeviceModelEntry(std::int32_t model) : mModel(model) {
  if (model == kDeviceModelWired)
    mDisplayName = WideString(kWiredModelName);
  else if (model == kDeviceModelWireless)
    mDisplayName = WideString(kWirelessModelName);
}

// The IDevice base is sized with the preset manager's parameter count.
LDeviceView::LDeviceView(const RCPtr<LControl>& parent, const WideString& name)
    : LScrollView(parent, name), IDevice(static_cast<std::int32_t>(LPresetManager::kParameterCount)) {}

RCPtr<LControl>& LDeviceView::Create(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                     const RCPtr<LControlDescriptor>& descriptor) {
  return CreateControlFromDescriptor<LDeviceView>(out, parent, descriptor);
}

// Returns empty text when the app is not an LFrameworkApp, has no string table, or lacks the key;
// GetString's result is ignored.
WideString LDeviceView::AppString(const char16_t* key) {
  WideString text;
  if (auto* app = dynamic_cast<LFrameworkApp*>(GetFrameworkApp()))
    if (const RCPtr<LStringTable>& strings = app->GetApplicationStringTable())
      static_cast<void>(strings->GetString(key, text));
  return text;
}

QZRESULT LDeviceView::Initialize() {
  const QZRESULT result = LScrollView::Initialize();
  // A failed base Initialize returns at once, leaving mDeviceHandler null, so AttachToRootWindow
  // later registers no commands.
  if (result < 0)
    return result;
  // The handler must exist before any Register call below; a null result throws as out of memory.
  mDeviceHandler = Handler::Create(this);
  if (!mDeviceHandler)
    ThrowException<FailedResultException>(ResultToString(E_OUTOFMEMORY), kInitializeFunction, kSourcePath, 102);
  // The dialog starts in the current directory.
  mFileDialog = MakeRCPtr<LFileDialog>(WideString(u"."));

  // Without the bank panel, the buttons and the selector are all skipped, so mDeviceSelector stays
  // null and its later steps do nothing.
  if (const RCPtr<LPanel> bank = DynamicCast<LPanel>(FindChild(WideString(kProgramBankPanelName)))) {
    for (const SProgramButton& entry : kProgramButtons) {
      const RCPtr<LButton> button = DynamicCast<LButton>(bank->FindChild(WideString(entry.mName)));
      // A missing or non-button child throws out of Initialize, and the view's creation fails with
      // it.
      if (!button)
        ThrowException<std::runtime_error>("Null Pointer : cannot find child " + ToUtf8(entry.mName),
                                           kInitializeFunction, kSourcePath, entry.mLine);
      ThrowIfFailed(
          mDeviceHandler->Register(&LDeviceView::OnProgramButtonClick, AsDistributor(button), kLeftClick),
          kInitializeFunction, kSourcePath, entry.mLine + 1);
    }
    // The selector is looked up among the view's own children, not inside the bank panel.
    mDeviceSelector = DynamicCast<LComboBox>(FindChild(WideString(kModelSelectorName)));
    if (!mDeviceSelector)
      ThrowException<std::runtime_error>("Null Pointer : Cannot find child deviceSelectionComboBox",
                                         kInitializeFunction, kSourcePath, 183);
    ThrowIfFailed(mDeviceHandler->Register(&LDeviceView::OnDeviceModelSelected, AsDistributor(mDeviceSelector),
                                           kSelectionChange),
                  kInitializeFunction, kSourcePath, 184);
    // Only the wired model is offered.
    static_cast<void>(
        mDeviceSelector->AddItem(RCPtr<LTaggableObject>(MakeRCPtr<LDeviceModelEntry>(kDeviceModelWired))));
  }

  // The menu link is made only when the parent is the main control, which holds "mainMenu".
  if (DynamicCast<LMainControl>(LControl::GetParent()))
    JoinMainMenu();

  mStatusView = MakeRCPtr<LStatusView>();
  mPresetManager = LPresetManager::Create();
  if (LApplication* app = LApplication::GetRunning())
    if (const RCPtr<LMidiManager> manager = app->GetMidiManager())
      static_cast<void>(manager->StartDeviceStatusPolling());
  // The client extent follows the children on both axes.
  static_cast<void>(SetAutoClientExtent(kAutoExtentBoth, 0, 0));
  return result;
}

// Sets the menu's item updater even when the bar is missing; the bar's layout is changed only when
// the menu, the bar and the menu's layout all exist and the menu reports its Y layout with S_OK.
void LDeviceView::JoinMainMenu() {
  const RCPtr<LControl>& menu = LControl::GetParent()->FindChild(WideString(kMainMenuName));
  // The bar asks this view whether each command is available when one of its menus opens.
  if (const RCPtr<LMainMenu> mainMenu = DynamicCast<LMainMenu>(menu))
    static_cast<void>(mainMenu->SetMenuItemUpdater(GetMenuItemUpdater()));
  const RCPtr<LControl>& bar = FindChild(WideString(kVerticalBarName));
  if (!menu || !bar || !menu->GetLayout())
    return;
  AxisPlacement placement;
  SizeSpec height;
  if (menu->GetLayout()->GetAxisLayout(LLayoutDescriptor::kAxisY, placement, height) != S_OK)
    return;
  // Gives the bar's Y axis the menu's absolute height, so the bar starts below the menu.
  ChangeAxisLayout(bar, LLayoutDescriptor::kAxisY, height.mAbsolute, std::nullopt);
}

void LDeviceView::AttachToRootWindow() {
  const RCPtr<IRootWindow>& root = GetRootWindowSlot();
  // Attached to this window already: its commands are registered and its model was chosen.
  if (IsAttachedTo(root)) {
    LScrollView::AttachToRootWindow();
    return;
  }
  // Drops the registrations made for an earlier window before new ones are made.
  UnregisterCommands();
  // A null root or a missing handler leaves the view with no commands at all.
  if (root && mDeviceHandler) {
    const RCPtr<LNotificationDistributor> window = root->GetNotificationDistributor();
    // A command whose registration fails does nothing; the others still work.
    RegisterCommand(&LDeviceView::OnLoadCommand, window, kNidMenuLoadPreset);
    RegisterCommand(&LDeviceView::OnSaveCommand, window, kNidMenuSavePreset);
    RegisterCommand(&LDeviceView::OnExitCommand, window, kNidMenuExit);
    RegisterCommand(&LDeviceView::OnAboutCommand, window, kNidMenuAbout);
    RegisterCommand(&LDeviceView::OnUserGuideCommand, window, kNidMenuUserGuide);
    for (const SProgramCommand& command : kProgramCommands)
      RegisterCommand(&LDeviceView::OnProgramCommand, window, command.mId);
    // Load and save are also registered on the application center, where the hot keys arrive.
    const RCPtr<LNotificationDistributor> center(GetApplicationNotificationCenter());
    RegisterCommand(&LDeviceView::OnLoadCommand, center, kNidMenuLoadPreset);
    RegisterCommand(&LDeviceView::OnSaveCommand, center, kNidMenuSavePreset);
  }
  // Selects the first wired row; if no row is wired and nothing is selected, falls back to row 0.
  if (mDeviceSelector) {
    const std::int32_t rows = mDeviceSelector->GetItemCount();
    for (std::int32_t row = 0; row < rows; ++row) {
      const auto entry = DynamicCast<LDeviceModelEntry>(mDeviceSelector->GetItemAt(row));
      if (entry && entry->GetModel() == kDeviceModelWired) {
        static_cast<void>(mDeviceSelector->SetSelectedIndex(row));
        break;
      }
    }
    if (mDeviceSelector->GetSelectedIndex() < 0)
      static_cast<void>(mDeviceSelector->SetSelectedIndex(0));
  }
  LScrollView::AttachToRootWindow();
}

void LDeviceView::DetachFromRootWindow() {
  UnregisterCommands();
  LScrollView::DetachFromRootWindow();
}

// Records a registration only when it returns S_OK, so UnregisterCommands never touches a failed
// one.
void LDeviceView::RegisterCommand(Handler::Member member, const RCPtr<LNotificationDistributor>& source,
                                  const char16_t* id) {
  if (mDeviceHandler && mDeviceHandler->Register(member, source, id) == S_OK)
    mCommands.emplace_back(source.GetRaw(), InternNotificationID(id));
}

// Each pass takes the last entry. std::erase removes every equal pair, so duplicates of one source
// and id all go together and the list always shrinks, even if an overriding Unsubscribe keeps its
// entry.
void LDeviceView::UnregisterCommands() {
  while (!mCommands.empty()) {
    // Held: the registration may be what keeps the source alive. Unsubscribe takes the entry out.
    const RCPtr<LNotificationDistributor> source(mCommands.back().first);
    const NotificationID id = mCommands.back().second;
    static_cast<void>(Unsubscribe(source, id));
    std::erase(mCommands, std::make_pair(source.GetRaw(), id));
  }
}

// For an unknown model, look stays -1: nothing is stored and the logo is unchanged, but the MIDI
// manager is still renewed. For example, a wireless row on a high-DPI screen gives look 1 and
// width 686.
std::int32_t LDeviceView::OnDeviceModelSelected(const RCPtr<LNotificationDistributor>&,
                                                const RCPtr<LNotification>&) {
  if (!mDeviceSelector)
    return 1;
  const auto entry =
      DynamicCast<LDeviceModelEntry>(mDeviceSelector->GetItemAt(mDeviceSelector->GetSelectedIndex()));
  if (!entry)
    return 1;
  LApplication* app = LApplication::GetRunning();
  const bool highDpi = app && app->IsHighDpi();
  std::int32_t look = -1;
  double width = 0;
  if (entry->GetModel() == kDeviceModelWired) {
    look = 0;
    width = highDpi ? kProductLabelWidthWiredHighDpi : kProductLabelWidthWired;
  } else if (entry->GetModel() == kDeviceModelWireless) {
    look = 1;
    width = highDpi ? kProductLabelWidthWirelessHighDpi : kProductLabelWidthWireless;
  }
  // The model is stored only for a known model and only while an application runs.
  if (look >= 0 && app) {
    if (IIniFileManager* settings = app->GetIniFileManager())
      static_cast<void>(settings->SetInt(app->GetSettingsFile(kSettingsFileUser), WideString(kSettingDeviceModel),
                                         entry->GetModel()));
  }
  // A skin without the logo label still stores the model and renews the MIDI manager.
  if (const RCPtr<LControl>& label = FindChild(WideString(kProductLabelName)); label && look >= 0) {
    static_cast<void>(label->SelectLook(look));
    ChangeAxisLayout(label, LLayoutDescriptor::kAxisX, std::nullopt, width);
  }
  if (app)
    static_cast<void>(app->ReinitalizeMidiManager());
  return 1;
}

// Every key counts as handled here.
QZRESULT LDeviceView::HandleKey(const RCPtr<LKeyParam>&) { return 1; }

// Example: a menu at root y 0 with height 24, and a client top at root y 10, gives covered 14, so
// sight.y grows by 14 and its height shrinks by 14. The clamp keeps this between no cover and the
// whole height.
RectT<double> LDeviceView::GetViewAreaInSight() const {
  RectT<double> sight = LScrollView::GetViewAreaInSight();
  const RCPtr<LControl>& parent = LControl::GetParent();
  // Without a parent, menu binds to the null parent, and the full area is returned.
  const RCPtr<LControl>& menu = parent ? parent->FindChild(WideString(kMainMenuName)) : parent;
  if (!menu || !menu->IsVisible(true))
    return sight;
  // The menu bar is drawn over the view: what lies under it is out of sight.
  const double menuBottom = menu->GetPositionInRoot().y + menu->GetBounds().height;
  const double viewTop = GetPositionInRoot().y + GetClientRect().y;
  const double covered = std::clamp(menuBottom - viewTop, 0.0, sight.height);
  sight.y += covered;
  sight.height -= covered;
  return sight;
}

std::int32_t LDeviceView::Receive(const RCPtr<LNotificationDistributor>& source,
                                  const RCPtr<LNotification>& notification) {
  // Before creation, nothing is dispatched and 0 is returned.
  if (!IsCreated())
    return 0;
  if (mDeviceHandler) {
    const std::int32_t handled = mDeviceHandler->Receive(source, notification);
    // A nonzero result from the handler ends dispatch; only unhandled notifications reach the
    // scroll view.
    if (handled != 0)
      return handled;
  }
  return LScrollView::Receive(source, notification);
}

std::int32_t LDeviceView::Unsubscribe(const RCPtr<LNotificationDistributor>& distributor, NotificationID id) {
  // Removing the entries here is what lets UnregisterCommands make progress; a zero id is never
  // passed to the handler.
  std::erase(mCommands, std::make_pair(distributor.GetRaw(), id));
  if (mDeviceHandler && id)
    static_cast<void>(mDeviceHandler->Unregister(distributor, id));
  return LScrollView::Unsubscribe(distributor, id);
}

// Clears mDeviceHandler, so any later attach registers nothing.
QZRESULT LDeviceView::ReleaseInnerReferences() {
  mDeviceSelector = RCPtr<LComboBox>();
  mFileDialog = RCPtr<LFileDialog>();
  mPresetManager = RCPtr<LPresetManager>();
  mStatusView = RCPtr<LStatusView>();
  mDeviceHandler = RCPtr<Handler>();
  mCommands.clear(); // the base leaves every distributor without passing through Unsubscribe
  return LScrollView::ReleaseInnerReferences();
}

// Null when the child is missing or does not implement IKeybed.
RCPtr<IKeybed> LDeviceView::GetKeybed() { return DynamicCast<IKeybed>(FindChild(WideString(kKeybedPanelName))); }

RCPtr<IArpeggiator> LDeviceView::GetArpeggiator() {
  return DynamicCast<IArpeggiator>(FindChild(WideString(kArpeggiatorName)));
}

// ---- Program files

WideString LDeviceView::GetProgramFileExtension() { return WideString(kProgramFileExtension); }

// With extension "abc", this gives "*.abc".
WideString LDeviceView::GetProgramFileWildcard() { return WideString(u"*.").Concat(GetProgramFileExtension()); }

// Joins segment 1, the extension, ")|*.", the extension, then segment 2; with empty segments the
// result is "abc)|*.abc".
WideString LDeviceView::GetProgramFileFilter(bool) {
  const WideString extension = GetProgramFileExtension();
  return AppString(kFilterSegment1Key)
      .Concat(extension)
      .Concat(WideString(u")|*."))
      .Concat(extension)
      .Concat(AppString(kFilterSegment2Key));
}

// A null dialog gives E_FAIL. The path is written only on S_OK, so any other result leaves it as
// the caller passed it.
QZRESULT LDeviceView::ShowLoadDialog(WideString& path) {
  if (!mFileDialog)
    return E_FAIL;
  const QZRESULT result = mFileDialog->ShowOpenDialog(GetProgramFileFilter(false), GetProgramFileWildcard(),
                                                      AppString(kLoadDialogTitleKey), false);
  if (result == S_OK)
    path = mFileDialog->GetFilePath();
  return result;
}

QZRESULT LDeviceView::ShowSaveDialog(WideString& path) {
  if (!mFileDialog)
    return E_FAIL;
  const QZRESULT result = mFileDialog->ShowSaveDialog(GetProgramFileFilter(false), GetProgramFileWildcard(),
                                                      AppString(kSaveDialogTitleKey), kNoFileNameLimit);
  if (result == S_OK)
    path = mFileDialog->GetFilePath();
  return result;
}

std::int32_t LDeviceView::LoadProgramFromFile() {
  WideString path;
  const QZRESULT chosen = ShowLoadDialog(path);
  // Only a negative dialog result stops here, and that result is returned.
  if (chosen < 0)
    return chosen;
  // With no preset manager, the dialog's result is returned and nothing loads.
  if (!mPresetManager)
    return chosen;
  const std::int32_t result = mPresetManager->LoadPresetFile(path);
  // The message comes up over the values as the load left them (a refused file changes none).
  ShowEngineValuesNow();
  LPresetManager::ShowProgramFileLoadMessage(result);
  return result;
}

std::int32_t LDeviceView::SaveProgramToFile() {
  WideString path;
  const QZRESULT chosen = ShowSaveDialog(path);
  if (chosen < 0)
    return chosen;
  if (!mPresetManager)
    return chosen;
  const QZRESULT result = mPresetManager->SavePresetFile(path);
  // The dialog's folder is remembered even when the write failed.
  LPresetManager::SaveLastPresetFolder(*mFileDialog);
  // A failed write would otherwise look like a saved file.
  if (result < 0)
    static_cast<void>(
        AppMessageBox(AppString(kSaveFailedTextKey), AppString(kSaveFailedCaptionKey), kAppMessageBoxErrorStyle));
  return result;
}

// ---- Commands

std::int32_t LDeviceView::ShowAboutBox() {
  // Without a running application, nothing is shown, but the call still returns 1.
  LApplication* app = LApplication::GetRunning();
  if (!app)
    return 1;
  // A created control that is not a dialog is dropped without being shown.
  if (const RCPtr<LDialog> dialog = DynamicCast<LDialog>(app->CreateControl(WideString(kAboutDialogName))))
    static_cast<void>(dialog->DoModal());
  return 1;
}

std::int32_t LDeviceView::OpenUserGuide() {
  LApplication* app = LApplication::GetRunning();
  // Without an application the folder is empty, so the path becomes "/" followed by the file name.
  const WideString folder = app ? app->GetFolder(kFolderExecutable) : WideString();
  const WideString path = folder.Concat(WideString(u"/")).Concat(WideString(kUserGuideFileName));
  if (ShellOpen(path) < 0)
    static_cast<void>(
        AppMessageBox(AppString(kUserGuideFailedTextKey), AppString(kUserGuideFailedCaptionKey), kPlainBoxStyle));
  return 1;
}

std::int32_t LDeviceView::OnProgramButtonClick(const RCPtr<LNotificationDistributor>& source,
                                               const RCPtr<LNotification>&) {
  // Only a source that is a control can be matched by name; any other source is ignored.
  auto* button = dynamic_cast<LControl*>(source.GetRaw());
  if (!button)
    return 1;
  for (const SProgramButton& entry : kProgramButtons) {
    if (button->GetName().EqualsString(WideString(entry.mName))) {
      // The transfer's result is discarded; the click always counts as handled.
      static_cast<void>(entry.mSend ? SendProgram(entry.mProgram) : GetProgram(entry.mProgram));
      break;
    }
  }
  return 1;
}

std::int32_t LDeviceView::OnLoadCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
  // A counted reference to the view is held for the whole call, so the view outlives the dialog
  // and load even if its other owners let it go meanwhile.
  const RCPtr<LControl> self(static_cast<LScrollView*>(this));
  static_cast<void>(LoadProgramFromFile());
  return 1;
}

std::int32_t LDeviceView::OnSaveCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
  // As with load, the view is kept alive while the save dialog and write run.
  const RCPtr<LControl> self(static_cast<LScrollView*>(this));
  static_cast<void>(SaveProgramToFile());
  return 1;
}

std::int32_t LDeviceView::OnExitCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
  // Exit is requested by posting to the application center; without a center, nothing happens.
  if (const RCPtr<LNotificationCenter>& center = GetApplicationNotificationCenter())
    static_cast<void>(center->Post(LNotification::Create(kNidAppExitRequest)));
  return 1;
}

std::int32_t LDeviceView::OnAboutCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
  return ShowAboutBox();
}

std::int32_t LDeviceView::OnUserGuideCommand(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
  return OpenUserGuide();
}

std::int32_t LDeviceView::OnProgramCommand(const RCPtr<LNotificationDistributor>&,
                                           const RCPtr<LNotification>& notification) {
  // A null notification is handled as a no-op.
  if (!notification)
    return 1;
  for (const SProgramCommand& command : kProgramCommands) {
    // Identifiers are compared in interned form; an identifier missing from the table is handled
    // without any transfer.
    if (notification->GetID() == InternNotificationID(command.mId)) {
      static_cast<void>(command.mSend ? SendProgram(command.mProgram) : GetProgram(command.mProgram));
      break;
    }
  }
  return 1;
}

} // namespace QZ
