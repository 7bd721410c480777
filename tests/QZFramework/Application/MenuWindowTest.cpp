// Menus from the skin in a real window under the offscreen driver: the menu
// bar built from the application's "mainMenu" entries, hot-key texts from the
// control's, the window's and the application's keys, the hover delay of
// submenus on the test clock, placement at the window's edges, the keys, rows
// that cannot be taken, titles switched by hovering, a press dragged from a
// title into a submenu, insertion and a skin rebuild, the delegate's answer,
// the command posted to the window with the focus back where it was, and Cut
// from both kinds of menu.

#include "QZFramework/Application/SkinWindowFixture.h"

#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/ListBoxSkin.h"
#include "QZFramework/Controls/MainMenu.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/System/ClipBoard.h"
#include "QZFramework/System/EditTarget.h"
#include "Support/FakeClipboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QZ {
namespace {

// The window's client size, used to open the window and as the right and bottom edges that the
// placement tests compare against.
constexpr std::int32_t kWidth = 460;
constexpr std::int32_t kHeight = 400;
// Each menu row is created this tall, so a menu's content height grows by this much per row.
constexpr int kRowHeight = 14;
// Titles are laid side by side with this width, so the title at index n starts at n * 60 pixels:
// Help at 60, a third title at 120, and a seventh at 360.
constexpr int kTitleWidth = 60;
constexpr int kTitleHeight = 20;

// Converts to a narrow std::string so that gtest comparisons and failure messages show readable
// text.
std::string Narrow(const WideString& text) { return text.ToNarrow().GetChars(); }

// Builds absolute placement attributes. For example, At(20, 300, 120, 20) yields XPositionAbs="20"
// YPositionAbs="300" XSizeAbs="120" YSizeAbs="20".
std::string At(int x, int y, int w, int h) {
  return "XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" +
         std::to_string(w) + "\" YSizeAbs=\"" + std::to_string(h) + "\"";
}

// A pop-up menu entry: hidden, floating, 120 pixels wide, with bars and a row template of a check box and
// a hot-key label.
std::string Popup(const std::string& name, const std::string& layout) {
  // The row template spans the client width through XSizeToControl="Client", XSizeRel="1" and
  // XSizeAbs="0". It is created with NOT_FOCUSABLE set. Its 50-pixel hot-key label is positioned
  // relative to the row's right side, and its 16-pixel check box sits at the left.
  const std::string row =
      "<SubControl Class=\"Framework.MenuItem\" Name=\"templateItem\" XPositionAbs=\"0\" "
      "XSizeToControl=\"Client\" "
      "XSizeRel=\"1\" XSizeAbs=\"0\" YSizeAbs=\"" +
      std::to_string(kRowHeight) +
      "\"><CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">true</CreateParam></CreateParamList><Skin "
      "Name=\"templateItemSkin\" LookList=\"RowLooks\">" +
      test::ScrollPart("Framework.Button", "checkBox", At(0, 0, 16, kRowHeight), "GreenButton") +
      test::ScrollPart("Framework.Label", "hotKeyLabel",
                       "XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeAbs=\"50\" YPositionAbs=\"0\" YSizeAbs=\"" +
                           std::to_string(kRowHeight) + "\"",
                       "Gray") +
      "</Skin></SubControl>";
  // Visible="False" keeps the menu hidden until it is opened. ClipToParent="False" lets it extend
  // past the control that holds it. The skin name is derived by appending "Skin" to the menu's
  // name.
  return "<SubControl Class=\"Framework.PopupMenu\" Name=\"" + name +
         "\" Visible=\"False\" ClipToParent=\"False\" " + layout + "><Skin Name=\"" + name +
         "Skin\" LookList=\"Gray\">" + test::ScrollViewBars() + row + "</Skin></SubControl>";
}

// Titles take a fourteen-look list, so that each of their four looks exists.
std::string MenuWindowSkin() {
  // The template title is named templateMenu, and one test checks that this name is no longer in
  // the bar. Its popup is placed at YPositionRel="1", directly below the title.
  const std::string title =
      "<SubControl Class=\"Framework.ComboMenu\" Name=\"templateMenu\" " + At(0, 0, kTitleWidth, kTitleHeight) +
      "><Skin Name=\"templateMenuSkin\" LookList=\"GreenButton\">" +
      Popup("popupMenu", "XPositionAbs=\"0\" YPositionRel=\"1\" XSizeAbs=\"120\" YSizeAbs=\"18\"") +
      "</Skin></SubControl>";
  // Each bar is a MainMenu at height y that spans its parent's width and holds the template title.
  // Three bars are built, at 0, 200 and 230. Each reads its own string table, keyed "Test.Plain|"
  // plus its name.
  const auto bar = [&](const std::string& name, int y) {
    return test::ScrollPart("Framework.MainMenu", name,
                            "XPositionAbs=\"0\" YPositionAbs=\"" + std::to_string(y) +
                                "\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeAbs=\"" +
                                std::to_string(kTitleHeight) + "\"",
                            "Gray", title);
  };
  // The text box supplies focus, selection and edit targets. The right-click point (60, 310) used
  // later lies inside its rectangle at (20, 300), 120 by 20.
  const std::string box = "<SubControl Class=\"Framework.TextBox\" Name=\"textBox\" " + At(20, 300, 120, 20) +
                          " FontName=\"DejaVu Sans\" FontSize=\"10\" FontStyle=\"0\"><Skin Name=\"textBoxSkin\" "
                          "LookList=\"Gray\"/></SubControl>";
  // The target control spans 200 to 300 across and 300 to 340 down. It owns the context menus
  // opened by ContextMenuAt, and its own string table carries the local hot key.
  const std::string target = test::ScrollPart("Test.Plain", "target", At(200, 300, 100, 40), "Gray");
  // The main control fills the whole window and holds the three bars, the text box and the target.
  const std::string main =
      test::ScrollPart("Test.Plain", "main", At(0, 0, kWidth, kHeight), "Gray",
                       bar("mainMenu", 0) + bar("gapped", 200) + bar("bounded", 230) + box + target);
  // The context menu's template, with the same row template and width as a title's popup.
  const std::string context = Popup("contextMenu", "XPositionAbs=\"0\" YPositionAbs=\"0\" XSizeAbs=\"120\" "
                                                   "YSizeAbs=\"18\" Z_Order=\"9000\"");
  // A title whose skin forgot its menu.
  const std::string bare =
      test::ScrollPart("Test.Plain", "bare", At(0, 0, 100, 100), "Gray",
                       test::ScrollPart("Framework.ComboMenu", "title", At(0, 0, 60, 20), "Channel"));
  // The skin document holds a single skin "S" under application "App", with three top-level parts:
  // main, context and bare. ListBoxLooks supplies the look lists named by the parts.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Veskor_Skin_Definitions><Application Name=\"App\">" +
         test::ListBoxLooks() + "<Skins><Skin Name=\"S\">" + main + context + bare +
         "</Skin></Skins></Application></Veskor_Skin_Definitions>";
}

// One string entry with a single locale.
std::string Entry(const std::string& id, const std::string& text) {
  return "<String ID=\"" + id + "\"><Locale LCID=\"9\">" + text + "</Locale></String>";
}

// The application's menu-bar entries: File with its send and get submenus, separators, load, save and exit,
// and Help.
std::string MainMenuEntries() {
  // "MENU_LABEL.nn" gives the title text for menu nn. "CONTEXT_MENUn.mm.ID" gives row mm of menu
  // n. An ID of "-" makes a separator. Text after "|" becomes the row's tip and the part before it
  // stays the label. The two rows whose IDs end in "." become submenus, filled from the entries
  // below.
  std::string text =
      Entry("MENU_LABEL.00", "File") + Entry("MENU_LABEL.01", "Help") +
      Entry("CONTEXT_MENU0.00.MENU_FILE_SEND_PRESET_TO_DEVICE.", "Send Program") +
      Entry("CONTEXT_MENU0.01.MENU_FILE_GET_PRESET_TO_DEVICE.", "Get Program") + Entry("CONTEXT_MENU0.02.-", "") +
      Entry("CONTEXT_MENU0.03.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", "Open Program | Open Program from disk.") +
      Entry("CONTEXT_MENU0.04.NID_MENU_FILE_SAVE_PRESET_TO_FILE", "Save Program") +
      Entry("CONTEXT_MENU0.05.-", "") + Entry("CONTEXT_MENU0.06.NID_MENU_FILE_EXIT_REQ", "Exit") +
      Entry("CONTEXT_MENU1.00.NID_MENU_HELP_OPEN_USERGUIDE_REQ", "User Guide") +
      Entry("CONTEXT_MENU1.01.NID_MENU_HELP_ABOUT_REQ", "About");
  // This fills the Get submenu: i from 1 to 8 gives positions 0 to 7, ids GET_PRESET1 to
  // GET_PRESET8 and labels "Get 1" to "Get 8". That makes 8 items, shown as Get Program{8}.
  for (int i = 1; i <= 8; ++i)
    text += Entry("CONTEXT_MENU0.MENU_FILE_GET_PRESET_TO_DEVICE." + std::to_string(i - 1) +
                      ".NID_MENU_FILE_GET_PRESET" + std::to_string(i) + "_TO_DEVICE",
                  "Get " + std::to_string(i));
  // This fills the Send submenu: i from 0 to 8 gives 9 items, shown as Send Program{9}. Position 0
  // is labelled "Ram" instead of "Send 0".
  for (int i = 0; i <= 8; ++i)
    text += Entry("CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE." + std::to_string(i) +
                      ".NID_MENU_FILE_SEND_PRESET" + std::to_string(i) + "_TO_DEVICE",
                  i == 0 ? "Ram" : "Send " + std::to_string(i));
  return text;
}

// The "gapped" table has labels 00 and 02 for only two menus, and its bar is expected to show no
// titles. The "bounded" table adds labels numbered -1, 1025 and 99999999, and only A survives.
// "|App" holds the GHK_WIN global keys, "App|main" holds the window's GHK keys, and
// "Test.Plain|target" holds an LHK local key. All three layers bind NID_A, so the precedence test
// can tell them apart.
std::string StringTables() {
  return "<r><StringTable ID=\"Test.Plain|mainMenu\">" + MainMenuEntries() +
         "</StringTable><StringTable ID=\"Test.Plain|gapped\">" + Entry("MENU_LABEL.00", "A") +
         Entry("MENU_LABEL.02", "C") + Entry("CONTEXT_MENU0.00.NID_A", "a") +
         Entry("CONTEXT_MENU1.00.NID_C", "c") + "</StringTable><StringTable ID=\"Test.Plain|bounded\">" +
         Entry("MENU_LABEL.00", "A") + Entry("MENU_LABEL.-1", "negative") + Entry("MENU_LABEL.1025", "huge") +
         Entry("MENU_LABEL.99999999", "huger") + Entry("CONTEXT_MENU0.00.NID_A", "a") +
         "</StringTable><StringTable ID=\"|App\">" + Entry("GHK_WIN.NID_EDIT_CUT_REQ", "Ctrl+VKEY_X") +
         Entry("GHK_WIN.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", "Ctrl+VKEY_O") +
         Entry("GHK_WIN.NID_MENU_FILE_SAVE_PRESET_TO_FILE", "Ctrl+VKEY_S") +
         Entry("GHK_WIN.NID_A", "Ctrl+VKEY_A") + Entry("GHK_WIN.NID_B", "Ctrl+VKEY_B") +
         Entry("GHK_WIN.NID_C", "Ctrl+VKEY_C") + "</StringTable><StringTable ID=\"App|main\">" +
         Entry("GHK.NID_A", "Ctrl+VKEY_W") + Entry("GHK.NID_B", "Ctrl+VKEY_Q") +
         "</StringTable><StringTable ID=\"Test.Plain|target\">" + Entry("LHK.NID_A", "Ctrl+VKEY_L") +
         "</StringTable></r>";
}

// These labels fill the text box's own context menu: Cut, Copy, Paste and Delete.
std::string FrameworkStrings() {
  return "<r><StringTable ID=\"Framework\">" + Entry("EDIT_CUT", "Cut") + Entry("EDIT_COPY", "Copy") +
         Entry("EDIT_PASTE", "Paste") + Entry("EDIT_DELETE", "Delete") + "</StringTable></r>";
}

// The span views the string's bytes without copying them, so the string must outlive it. Every
// call here passes it straight into the loader within the same full expression.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Records the commands delivered to the window, with their payloads and the control focused then.
class CommandLog : public LNotificationClient {
public:
  // Holds the root window as a raw pointer. The fixture unregisters the log in TearDown before the
  // window goes away.
  explicit CommandLog(const RCPtr<IRootWindow>& window) : mWindow(window.GetRaw()) {}
  // Fills the three vectors in step, one entry per notification. The payload is null when it is
  // not an LMenuActivationParam. The focused control is read at delivery time, so a test can check
  // where the focus was when the command ran.
  std::int32_t Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override {
    mIds.push_back(Narrow(WideString(notification->GetID())));
    mPayloads.push_back(DynamicCast<LMenuActivationParam>(notification->GetPayload()));
    mFocused.push_back(mWindow->GetFocusedControl());
    // When set, the command is passed on as a global hot-key command so that the application
    // performs it, as the Cut test needs in order to edit the text box.
    if (mForward)
      if (IFrameworkApp* app = GetFrameworkApp())
        app->DeliverGlobalHotKeyCommand(WideString(notification->GetID()));
    return 0;
  }
  // Not owned; valid only while the fixture's window lives.
  IRootWindow* mWindow;
  bool mForward = false;
  // Command ids in delivery order. Index k of each vector describes the same notification.
  std::vector<std::string> mIds;
  std::vector<RCPtr<LMenuActivationParam>> mPayloads;
  std::vector<RCPtr<LControl>> mFocused;
};

// A view that disables the exit row whenever a menu asks.
class ExitBlocker : public LControl {
public:
  // Built with a null parent, so it lives outside the window's tree.
  ExitBlocker(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}
  // Clears mEnabled only for the exit id and leaves every other field of the state as the caller
  // set it. It returns S_OK for every id, so the bar reports that a delegate answered.
  QZRESULT GetCommandEnabled(const RCPtr<LMenuDescriptor>&, std::int32_t, const WideString& id,
                             LMenuItemState& state) override {
    if (id.EqualsString(WideString(u"NID_MENU_FILE_EXIT_REQ")))
      state.mEnabled = false;
    return S_OK;
  }
};

class MenuWindowTest : public test::SkinWindowFixture {
protected:
  // The order matters. Test.Plain must be registered before the skin names it. The string tables
  // must be loaded before the window is opened so the bars can read their entries. The GHK_WIN
  // keys go into the global map so the menus can show them. Focus must be gained so key presses
  // reach the window.
  void SetUp() override {
    SkinWindowFixture::SetUp();
    mFactory->RegisterControlCreateFunction(WideString(u"Test.Plain"), &CreateControlFromDescriptor<LControl>);
    // The first argument is the application's tables and the second is the framework's.
    mFactory->LoadStringTablesFromText(Bytes(StringTables()), Bytes(FrameworkStrings()), 0x0409);
    // The GHK_WIN entries of the application table become the global hot-key map, which supplies
    // Ctrl+X, Ctrl+O, Ctrl+S and the NID_A to NID_C keys.
    ASSERT_EQ(mApp->GetGlobalHotKeyManager()->GetHotKeyMap().LoadFromStringTable(
                  mFactory->GetApplicationStringTable(), WideString(u"GHK_WIN")),
              S_OK);
    ASSERT_EQ(mApp->GetClipboard()->Initialize(), S_OK);
    OpenSkinWindow(MenuWindowSkin(), kWidth, kHeight);
    // Without a focus-gained change, simulated keys would not be routed to the window.
    ASSERT_TRUE(mSimulator.Change(mId, test::SimulatedWindowChange::kFocusGained));
    Pump();
    // The bar is looked up by its skin name, under main.
    mBar = DynamicCast<LMainMenu>(mMain->FindChild(WideString(u"mainMenu")));
    ASSERT_TRUE(mBar);
    // Created now, but it receives nothing until Listen registers it for an id.
    mLog = MakeRCPtr<CommandLog>(mWindow->GetRootWindow());
  }
  // Unregisters the log before releasing it, and drops mBar before the base fixture closes the
  // window, so no notification or reference outlives the window.
  void TearDown() override {
    if (mLog)
      mWindow->GetRootWindow()->GetNotificationDistributor()->UnregisterClientFromAll(mLog);
    mLog = RCPtr<CommandLog>();
    mBar = RCPtr<LMainMenu>();
    SkinWindowFixture::TearDown();
  }
  // Registers the log for a single command id on the root window's distributor.
  void Listen(const char16_t* id) {
    mWindow->GetRootWindow()->GetNotificationDistributor()->RegisterClient(mLog, id);
  }

  // Title controls are named after their label text, such as File and Help.
  RCPtr<LComboMenu> Title(const char16_t* name) const {
    return DynamicCast<LComboMenu>(mBar->FindChild(WideString(name)));
  }
  // Returns a null pointer when no title has that name.
  RCPtr<LPopupMenu> MenuOf(const char16_t* title) const {
    const RCPtr<LComboMenu> combo = Title(title);
    return combo ? combo->GetPopup() : RCPtr<LPopupMenu>();
  }
  RCPtr<LTextBox> Box() const { return DynamicCast<LTextBox>(mMain->FindChild(WideString(u"textBox"))); }

  // The middle of a row of a menu, in client pixels.
  Platform::WindowPoint RowPoint(const RCPtr<LPopupMenu>& menu, std::int32_t row) const {
    // Adds the row rectangle to the menu's position in the root. With the menu at (0, 20) and a
    // row at x 0, y 14, width 120 and height 14, the point is (60, 41). The casts truncate toward
    // zero.
    const RectT<double> rect = menu->GetRowRect(row);
    const PointT<double> at = menu->GetPositionInRoot();
    return {static_cast<std::int32_t>(at.x + rect.x + rect.width / 2),
            static_cast<std::int32_t>(at.y + rect.y + rect.height / 2)};
  }
  // Pumping after each move lets hover looks, focus rows and hover timers update before the caller
  // asserts. A failed ASSERT here leaves only this helper, and the test itself goes on.
  void Move(const Platform::WindowPoint& at) {
    ASSERT_TRUE(mSimulator.MovePointer(mId, at));
    Pump();
  }
  // Moves first so the control under the pointer has seen the hover before the press arrives.
  void Press(const Platform::WindowPoint& at) {
    Move(at);
    ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, at));
    Pump();
  }
  void Release(const Platform::WindowPoint& at) {
    ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, at));
    Pump();
  }
  // Sends a full down-and-up pair, then pumps, so the control handles one whole keystroke.
  void Key(std::uint32_t virtualKey) {
    ASSERT_TRUE(mSimulator.Key(mId, virtualKey, true));
    ASSERT_TRUE(mSimulator.Key(mId, virtualKey, false));
    Pump();
  }
  // A context menu of the target control at a client point.
  RCPtr<LPopupMenu> ContextMenuAt(const RCPtr<LMenuDescriptor>& menu, const Platform::WindowPoint& at) {
    // The pointer is moved first, which gives the menu its place, as the edge test relies on. The
    // menu always belongs to the target control, whatever the point.
    Move(at);
    const RCPtr<LControl> target = mMain->FindChild(WideString(u"target"));
    EXPECT_EQ(target->ShowContextMenu(menu), S_OK);
    // ShowContextMenu adds the menu as a child of the target named contextMenu. The return value
    // is null if that failed.
    return DynamicCast<LPopupMenu>(target->FindChild(WideString(u"contextMenu")));
  }

  RCPtr<LMainMenu> mBar;
  RCPtr<CommandLog> mLog;
};

// "label[hot key]" per row, "-" for a separator, "{n}" for a submenu of n items.
std::string Rows(const RCPtr<LPopupMenu>& menu) {
  // For example, the Help menu gives "User Guide About", and a row with a key gives "Save
  // Program[Ctrl+S]".
  std::string text;
  for (std::int32_t row = 0; row < menu->GetItemCount(); ++row) {
    const RCPtr<LMenuItemDescriptor> item = menu->GetRowItem(row);
    // A space goes before every row except the first.
    text += row ? " " : "";
    if (item->mSeparator) {
      text += "-";
      continue;
    }
    text += Narrow(item->mLabel);
    if (!item->mShortcut.IsEmpty())
      text += "[" + Narrow(item->mShortcut) + "]";
    if (item->HasSubItems())
      text += "{" + std::to_string(item->GetItemCount()) + "}";
  }
  return text;
}

TEST_F(MenuWindowTest, TheBarBuildsFileAndHelpWithTheApplicationsKeys) {
  // The template title serves only as a pattern: the bar holds one title per label and keeps the
  // template out.
  ASSERT_EQ(mBar->GetTitleCount(), 2);
  EXPECT_EQ(Narrow(mBar->GetMenuName(0)), "File");
  EXPECT_EQ(Narrow(mBar->GetMenuName(1)), "Help");
  EXPECT_EQ(mBar->IndexOfMenu(WideString(u"Help")), 1);
  EXPECT_EQ(mBar->IndexOfMenu(WideString(u"templateMenu")), -1) << "the template left the bar";
  const RCPtr<LComboMenu> file = Title(u"File");
  const RCPtr<LComboMenu> help = Title(u"Help");
  EXPECT_EQ(Narrow(file->GetText()), "File");
  // Titles start where the template was placed and follow one another with no gap.
  EXPECT_EQ(file->GetBounds().x, 0.0) << "the template's place";
  EXPECT_EQ(help->GetBounds().x, file->GetBounds().x + file->GetBounds().width) << "at File's right edge";

  const RCPtr<LPopupMenu> fileMenu = file->GetPopup();
  // The label keeps the space before the "|" of its entry, so the row reads "Open Program
  // [Ctrl+O]". Both keys come from the global map loaded in SetUp.
  EXPECT_EQ(Rows(fileMenu), "Send Program{9} Get Program{8} - Open Program [Ctrl+O] Save Program[Ctrl+S] - Exit");
  EXPECT_EQ(Narrow(fileMenu->GetRowItem(0)->GetItem(0)->mLabel), "Ram");
  EXPECT_EQ(Narrow(fileMenu->GetRowItem(3)->mTip), " Open Program from disk.");
  EXPECT_EQ(Rows(help->GetPopup()), "User Guide About");
  EXPECT_EQ(fileMenu->GetSeparatorCount(), 2);
  // The File menu has five selectable rows (two submenu rows and three command rows) plus two
  // separators. With 14-pixel rows that comes to 70 plus twice the separator height.
  EXPECT_EQ(fileMenu->GetContentHeight(), 5 * fileMenu->GetRowHeight() + 2 * fileMenu->GetSeparatorHeight());
  EXPECT_EQ(fileMenu->GetCommandReceiver(), mWindow->GetRootWindow()->GetQueuePostingReceiver())
      << "the window's queue takes the bar's commands";
}

TEST_F(MenuWindowTest, LabelsAndMenusPairUpByNumberWithinBounds) {
  // A missing bar, or a bar with no titles, gives an empty string.
  const auto names = [&](const char16_t* name) {
    const RCPtr<LMainMenu> bar = DynamicCast<LMainMenu>(mMain->FindChild(WideString(name)));
    std::string text;
    for (std::int32_t k = 0; bar && k < bar->GetTitleCount(); ++k)
      text += (k ? " " : "") + Narrow(bar->GetMenuName(k));
    return text;
  };
  EXPECT_EQ(names(u"gapped"), "") << "labels 00 and 02 make three labels for two menus: no title";
  EXPECT_EQ(names(u"bounded"), "A") << "numbers below 0 or above 1024 are left out";
}

// These checks pin down the return codes of the popup's operations. They run on the File menu
// while it is closed.
TEST_F(MenuWindowTest, ResultsOfTheMenuOperations) {
  const RCPtr<LPopupMenu> menu = MenuOf(u"File");
  EXPECT_EQ(menu->SetMenu(RCPtr<LMenuDescriptor>()), E_INVALIDARG);
  EXPECT_EQ(menu->SetCommandReceiver(RCPtr<LNotificationReceiver>()), E_INVALIDARG);
  // The bar has already set a receiver, and a second one is refused.
  EXPECT_EQ(menu->SetCommandReceiver(mWindow->GetRootWindow()->GetQueuePostingReceiver()), E_FAIL)
      << "the bar set one already";
  EXPECT_EQ(menu->SwapRows(0, 1), E_NOTIMPL);
  // Row 99 is out of range, so no submenu can be made from it.
  EXPECT_EQ(menu->SetMenuFromParentItem(menu, 99), E_INVALIDARG);

  // mEnabled stays true and the label becomes "Quit", so applying this state to row 6 (Exit)
  // changes only its text.
  LMenuItemState state;
  state.mEnabled = true;
  state.mLabel = WideString(u"Quit");
  EXPECT_EQ(menu->ApplyItemState(99, state), E_INVALIDARG);
  EXPECT_EQ(menu->ApplyItemState(6, state), S_OK);
  EXPECT_EQ(Narrow(menu->GetRowItem(6)->mLabel), "Quit");
  // Applying an unchanged state reports S_FALSE, not S_OK.
  EXPECT_EQ(menu->ApplyItemState(6, state), S_FALSE) << "the same state";
  state.mChecked = true;
  // Row 0 holds the Send submenu. The call succeeds but the check mark is not stored. Row 3 (Open)
  // does take it.
  EXPECT_EQ(menu->ApplyItemState(0, state), S_OK);
  EXPECT_FALSE(menu->GetRowItem(0)->mChecked) << "a submenu row takes no check mark";
  EXPECT_EQ(menu->ApplyItemState(3, state), S_OK);
  EXPECT_TRUE(menu->GetRowItem(3)->mChecked);
  // A row number is first mapped to the index of its item control, then to that control's check
  // box look.
  const auto checkLook = [&](std::int32_t row) {
    return menu->GetCheckedItemControlAt(menu->GetItemControlIndex(row))
        ->GetCheckBox()
        ->GetFirstVisibleLookIndex();
  };
  EXPECT_EQ(checkLook(3), LPopupMenu::kCheckLookChecked);
  EXPECT_EQ(checkLook(4), LPopupMenu::kCheckLookUnchecked);

  // With no updater set, the bar gives no answer and reports S_FALSE.
  EXPECT_EQ(mBar->GetCommandEnabled(menu->GetMenu(), 6, WideString(u"NID_MENU_FILE_EXIT_REQ"), state), S_FALSE)
      << "without delegate";
  // The view's updater lets the bar ask the view whether a command is enabled.
  const RCPtr<ExitBlocker> view = MakeRCPtr<ExitBlocker>(RCPtr<LControl>(), WideString(u"view"));
  const RCPtr<LMenuItemUpdater> updater = view->GetMenuItemUpdater();
  mBar->SetMenuItemUpdater(updater);
  EXPECT_EQ(mBar->GetCommandEnabled(menu->GetMenu(), 6, WideString(u"NID_MENU_FILE_EXIT_REQ"), state), S_OK);
  EXPECT_FALSE(state.mEnabled);
  // Once the updater's target is cleared, the bar reports E_FAIL, not S_FALSE.
  view->Close();
  updater->mTarget = RCPtr<LControl>();
  EXPECT_EQ(mBar->GetCommandEnabled(menu->GetMenu(), 6, WideString(u"NID_MENU_FILE_EXIT_REQ"), state), E_FAIL)
      << "a delegate without control";
  // Clearing the updater keeps later calls from reaching the closed view.
  mBar->SetMenuItemUpdater(RCPtr<LMenuItemUpdater>());

  const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(menu->GetMenu(), 3);
  EXPECT_EQ(Narrow(param->ToString()), "LMenuActivationParam: Row = 3");
}

// NID_A has a local, a window and a global key and shows the local Ctrl+L. NID_B has a window and
// a global key and shows the window's Ctrl+Q. NID_C has only a global key (Ctrl+C). NID_D has none
// and shows no brackets.
TEST_F(MenuWindowTest, ALocalKeyWinsOverAWindowKeyWhichWinsOverAGlobalOne) {
  const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
  for (const char16_t* id : {u"NID_A", u"NID_B", u"NID_C", u"NID_D"})
    menu->AppendItem(menu->GetItemCount(), WideString(id), WideString(id), true, false);
  // The point (250, 320) lies inside the target control.
  const RCPtr<LPopupMenu> popup = ContextMenuAt(menu, {250, 320});
  ASSERT_TRUE(popup);
  EXPECT_EQ(Rows(popup), "NID_A[Ctrl+L] NID_B[Ctrl+Q] NID_C[Ctrl+C] NID_D");
}

// mMilliseconds sets the test clock when the hover starts, and IdleAt runs an idle pass at a given
// time. The submenu appears only when strictly more than kHoverDelay has passed: nothing at 1000 +
// delay, and open at 1000 + delay + 1.
TEST_F(MenuWindowTest, ASubmenuOpensAfterMoreThanTheDelayAndClosesAsLateOnACommandRow) {
  const RCPtr<LComboMenu> file = Title(u"File");
  ASSERT_EQ(file->ShowPopupMenu(true), S_OK);
  const RCPtr<LPopupMenu> menu = file->GetPopup();
  ASSERT_TRUE(file->IsDroppedDown());
  mApp->mMilliseconds = 1000;
  Move(RowPoint(menu, 0));
  EXPECT_EQ(menu->GetFocusRow(), 0);
  ASSERT_TRUE(menu->IsHoverTimerRunning());
  IdleAt(1000 + LPopupMenu::kHoverDelay);
  EXPECT_FALSE(menu->GetSubmenu()) << "not at the delay itself";
  IdleAt(1000 + LPopupMenu::kHoverDelay + 1);
  const RCPtr<LPopupMenu> submenu = menu->GetSubmenu();
  ASSERT_TRUE(submenu);
  EXPECT_TRUE(submenu->IsVisible(true));
  EXPECT_EQ(Rows(submenu).substr(0, 3), "Ram");
  // The submenu's left edge equals the right edge of the hovered row.
  const RectT<double> first = menu->GetRowRect(0);
  EXPECT_EQ(submenu->GetPositionInRoot().x, menu->GetPositionInRoot().x + first.x + first.width)
      << "at the row's right edge";

  // Hovering a command row starts the same timer, and the open submenu closes only after the delay
  // has been strictly exceeded.
  mApp->mMilliseconds = 2000;
  Move(RowPoint(menu, 3));
  EXPECT_EQ(menu->GetFocusRow(), 3);
  IdleAt(2000 + LPopupMenu::kHoverDelay);
  EXPECT_TRUE(menu->GetSubmenu());
  IdleAt(2000 + LPopupMenu::kHoverDelay + 1);
  EXPECT_FALSE(menu->GetSubmenu()) << "closed after the same delay";
}

TEST_F(MenuWindowTest, MenusStayInsideTheWindowAtTheRightAndBottomEdges) {
  // Six rows, so the submenu is much taller than the one-pixel gap left at the bottom edge.
  const RCPtr<LMenuDescriptor> sub = LMenuDescriptor::Create();
  for (int i = 0; i < 6; ++i)
    sub->AppendItem(sub->GetItemCount(), WideString(u"Sub %d", i), WideString(u"NID_SUB"), true, false);
  const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
  menu->AppendItem(0, WideString(u"One"), WideString(u"NID_ONE"), true, false);
  // The parent row gets clones of the sub items, which makes it a submenu row labelled More at
  // index 1.
  const RCPtr<LMenuItemDescriptor> parentItem = MakeRCPtr<LMenuItemDescriptor>();
  parentItem->mLabel = WideString(u"More");
  for (std::uint32_t i = 0; i < sub->GetItemCount(); ++i)
    parentItem->InsertItem(i, sub->GetItem(i)->CloneItem());
  menu->InsertItem(1, parentItem);

  // Opened at (450, 390), near the bottom-right corner, where a menu placed at the point would run
  // past both edges.
  const RCPtr<LPopupMenu> popup = ContextMenuAt(menu, {kWidth - 10, kHeight - 10});
  ASSERT_TRUE(popup);
  const PointT<double> at = popup->GetPositionInRoot();
  EXPECT_EQ(at.x, kWidth - popup->GetBounds().width) << "moved left to end at the window's edge";
  EXPECT_EQ(at.y, kHeight - popup->GetBounds().height) << "moved up to end at the window's bottom";
  EXPECT_TRUE(popup->HasFocus());

  // Opened directly, without any hover delay.
  ASSERT_EQ(popup->OpenSubmenu(1), S_OK);
  const RCPtr<LPopupMenu> submenu = popup->GetSubmenu();
  ASSERT_TRUE(submenu);
  const PointT<double> subAt = submenu->GetPositionInRoot();
  // With no room on the right, the submenu opens to the left of its parent and is moved up until
  // its bottom meets the window's.
  EXPECT_EQ(subAt.x, at.x - submenu->GetBounds().width) << "opens on the left";
  EXPECT_EQ(subAt.y + submenu->GetBounds().height, kHeight) << "its bottom meets the window's";
  EXPECT_EQ(popup->OpenSubmenu(0), E_INVALIDARG) << "a command row has no submenu";
}

TEST_F(MenuWindowTest, RightOpensLeftClosesTheSubmenuAndEscapeTheChain) {
  const RCPtr<LComboMenu> file = Title(u"File");
  ASSERT_EQ(file->ShowPopupMenu(true), S_OK);
  const RCPtr<LPopupMenu> menu = file->GetPopup();
  ASSERT_TRUE(menu->HasFocus());
  // Down from no focus row selects the first selectable row, Send Program.
  Key(0x28); // down: the first row
  EXPECT_EQ(menu->GetFocusRow(), 0);
  // Right opens the focused row's submenu and passes the focus into it.
  Key(0x27); // right
  const RCPtr<LPopupMenu> submenu = menu->GetSubmenu();
  ASSERT_TRUE(submenu);
  EXPECT_EQ(submenu->GetFocusRow(), 0) << "its first row selected";
  EXPECT_TRUE(submenu->HasFocus());
  // Left closes only the submenu and returns to the parent menu.
  Key(0x25); // left
  EXPECT_FALSE(menu->GetSubmenu());
  EXPECT_TRUE(file->IsDroppedDown()) << "the parent stays open";

  // A context menu closes its whole chain on Escape.
  const RCPtr<LMenuDescriptor> descriptor = menu->GetMenu();
  // The File descriptor is reused for a context menu of the target, so its first row again has a
  // submenu.
  const RCPtr<LPopupMenu> context = ContextMenuAt(descriptor, {250, 100});
  ASSERT_TRUE(context);
  Key(0x28);
  Key(0x27);
  ASSERT_TRUE(context->GetSubmenu());
  // Escape hides the whole context chain at once, and the menu is removed from its parent at the
  // next idle pass.
  Key(0x1B);
  EXPECT_TRUE(context->IsClosing());
  EXPECT_FALSE(context->IsVisible(false));
  IdleAt(5000);
  EXPECT_FALSE(context->GetParent()) << "closed at the next idle pass";
}

// The exit row is disabled by the delegate, and rows 2 and 5 are separators.
TEST_F(MenuWindowTest, SeparatorsAndDisabledRowsAreNotSelectable) {
  const RCPtr<LComboMenu> file = Title(u"File");
  const RCPtr<ExitBlocker> view = MakeRCPtr<ExitBlocker>(RCPtr<LControl>(), WideString(u"view"));
  // As these checks show, the first set of an updater reports false and setting the same updater
  // again reports true.
  EXPECT_FALSE(mBar->SetMenuItemUpdater(view->GetMenuItemUpdater()));
  EXPECT_TRUE(mBar->SetMenuItemUpdater(view->GetMenuItemUpdater()));
  ASSERT_EQ(file->ShowPopupMenu(true), S_OK);
  const RCPtr<LPopupMenu> menu = file->GetPopup();
  // The delegate is asked when the menu opens, so the stored item is already disabled.
  EXPECT_FALSE(menu->GetRowItem(6)->mEnabled) << "the delegate's answer when the menu opened";
  EXPECT_FALSE(menu->CanSelectRow(6));
  EXPECT_FALSE(menu->CanSelectRow(2));
  EXPECT_TRUE(menu->CanSelectRow(3));

  Move(RowPoint(menu, 3));
  EXPECT_EQ(menu->GetFocusRow(), 3);
  // Row 2 and row 5 are separators and row 6 is disabled: hovering any of them leaves the focus on
  // row 3.
  for (const std::int32_t row : {2, 5, 6}) {
    SCOPED_TRACE(row);
    Move(RowPoint(menu, row));
    EXPECT_NE(menu->GetFocusRow(), row) << "hovering does not take it";
  }
  // Starting from row 1 (Get Program) means the next Down has to cross the separator at row 2. The
  // result is discarded on purpose.
  static_cast<void>(menu->SelectRange(1, -1, true));
  Key(0x28);
  EXPECT_EQ(menu->GetFocusRow(), 3) << "Down steps over the separator";
  Key(0x28);
  // From row 4, the second Down has nowhere to go: row 5 is a separator and row 6 is disabled, so
  // the focus stays on row 4.
  Key(0x28);
  EXPECT_EQ(menu->GetFocusRow(), 4) << "and stops before the separator and the disabled row";
  mBar->SetMenuItemUpdater(RCPtr<LMenuItemUpdater>());
  view->Close();
}

TEST_F(MenuWindowTest, HoveringAnotherTitleSwitchesTheOpenMenu) {
  const RCPtr<LComboMenu> file = Title(u"File");
  const RCPtr<LComboMenu> help = Title(u"Help");
  // The point lies at the middle of the second title, at (90, 10).
  const Platform::WindowPoint onHelp{kTitleWidth + kTitleWidth / 2, kTitleHeight / 2};
  Move(onHelp);
  EXPECT_FALSE(help->IsDroppedDown()) << "without an open menu hovering only shows the look";
  EXPECT_EQ(help->GetFirstVisibleLookIndex(), LComboMenu::kLookHover);

  const Platform::WindowPoint onFile{kTitleWidth / 2, kTitleHeight / 2};
  // A click (press and release) on File opens its menu.
  Press(onFile);
  Release(onFile);
  ASSERT_TRUE(file->IsDroppedDown());
  EXPECT_EQ(file->GetFirstVisibleLookIndex(), LComboMenu::kLookOpen);
  // With a menu open, hovering another title closes the open menu and opens that title's menu,
  // with no click.
  Move(onHelp);
  EXPECT_FALSE(file->IsDroppedDown());
  EXPECT_TRUE(help->IsDroppedDown());
}

TEST_F(MenuWindowTest, AMenuNearTheRightEdgeIsShiftedLeftAndADisabledTitleOpensNothing) {
  const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
  menu->AppendItem(0, WideString(u"Item"), WideString(u"NID_ITEM"), true, false);
  // An empty name to insert before appends each title at the end of the bar. That gives File, Help
  // and T2 to T6, which puts T6 at index 6.
  for (const char16_t* name : {u"T2", u"T3", u"T4", u"T5", u"T6"})
    ASSERT_GE(mBar->InsertMenu(WideString(), WideString(name), WideString(name), menu), 0);
  const RCPtr<LComboMenu> last = Title(u"T6");
  // T6 sits at 6 * 60 = 360, so a 120-pixel menu placed there would end at 480, past the 460-pixel
  // edge.
  ASSERT_EQ(last->GetPositionInRoot().x, 6.0 * kTitleWidth);
  ASSERT_EQ(last->ShowPopupMenu(true), S_OK);
  const RCPtr<LPopupMenu> popup = last->GetPopup();
  // The menu is moved left by 20 pixels, so it ends exactly at 460.
  EXPECT_EQ(popup->GetPositionInRoot().x + popup->GetBounds().width, kWidth) << "ends at the window's right edge";
  ASSERT_EQ(last->ShowPopupMenu(false), S_OK);

  const RCPtr<LComboMenu> file = Title(u"File");
  // A disabled title shows the disabled look and ignores a click.
  file->SetEnabled(false);
  EXPECT_EQ(file->GetFirstVisibleLookIndex(), LComboMenu::kLookDisabled);
  Press({kTitleWidth / 2, kTitleHeight / 2});
  Release({kTitleWidth / 2, kTitleHeight / 2});
  EXPECT_FALSE(file->IsDroppedDown());
}

// Ctrl+Q is bound to NID_B in the window's table, while the global table binds NID_B to Ctrl+B. So
// this command can come only through the window's key.
TEST_F(MenuWindowTest, TheWindowsOwnHotKeysArePostedToIt) {
  Listen(u"NID_B");
  // The focus is put in the text box first, so the keys start from an ordinary control, not from a
  // menu.
  ASSERT_EQ(Box()->SetFocus(true), S_OK);
  ASSERT_TRUE(mSimulator.Key(mId, 0x11, true));
  ASSERT_TRUE(mSimulator.Key(mId, 0x51, true)); // Ctrl+Q, bound by the window's "GHK" entries
  ASSERT_TRUE(mSimulator.Key(mId, 0x51, false));
  ASSERT_TRUE(mSimulator.Key(mId, 0x11, false));
  Pump();
  // Key handling only posts the command. The log sees it when the idle pass runs.
  EXPECT_TRUE(mLog->mIds.empty()) << "delivered in the idle pass";
  IdleAt(100);
  EXPECT_EQ(mLog->mIds, std::vector<std::string>{"NID_B"});
}

TEST_F(MenuWindowTest, APressOnATitleDraggedIntoASubmenuRowActivatesIt) {
  Listen(u"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE");
  const RCPtr<LComboMenu> file = Title(u"File");
  const RCPtr<LPopupMenu> menu = file->GetPopup();
  // The clock is set before the press, so the hover delay counts from 100.
  mApp->mMilliseconds = 100;
  Press({kTitleWidth / 2, kTitleHeight / 2});
  ASSERT_TRUE(file->IsDroppedDown());
  // The pointer first moves a few pixels within the title, then into row 0, while the button is
  // still held.
  Move({kTitleWidth / 2, kTitleHeight / 2 + 4});
  Move(RowPoint(menu, 0));
  EXPECT_EQ(menu->GetFocusRow(), 0);
  IdleAt(100 + LPopupMenu::kHoverDelay + 1);
  const RCPtr<LPopupMenu> submenu = menu->GetSubmenu();
  ASSERT_TRUE(submenu);
  const Platform::WindowPoint ram = RowPoint(submenu, 0);
  // The pointer comes in from 20 pixels left of the row's middle before reaching it, so the
  // submenu sees the movement as a hover.
  Move({ram.x - 20, ram.y});
  Move(ram);
  EXPECT_EQ(submenu->GetFocusRow(), 0);
  // Releasing over a submenu row activates it. The title then hides the whole chain.
  Release(ram);
  EXPECT_FALSE(file->IsDroppedDown()) << "the title hid the chain";
  ASSERT_TRUE(mLog->mIds.empty()) << "delivered in the idle pass";
  IdleAt(1000);
  ASSERT_EQ(mLog->mIds.size(), 1u);
  ASSERT_TRUE(mLog->mPayloads[0]);
  // The payload names row 0 and the submenu's own descriptor, whose first item is Ram, not the
  // File menu.
  EXPECT_EQ(mLog->mPayloads[0]->mValue, 0);
  EXPECT_EQ(Narrow(mLog->mPayloads[0]->mMenu->GetItem(0)->mLabel), "Ram");
}

TEST_F(MenuWindowTest, ExitIsPostedOnTheWindowAfterTheFocusWentBack) {
  Listen(u"NID_MENU_FILE_EXIT_REQ");
  const RCPtr<LTextBox> box = Box();
  ASSERT_EQ(box->SetFocus(true), S_OK);
  const RCPtr<LComboMenu> file = Title(u"File");
  Press({kTitleWidth / 2, kTitleHeight / 2});
  Release({kTitleWidth / 2, kTitleHeight / 2});
  const RCPtr<LPopupMenu> menu = file->GetPopup();
  ASSERT_TRUE(menu->HasFocus());
  // Opening the title made the bar remember the text box, which had the focus until then.
  EXPECT_EQ(mBar->GetFocusBeforeMenu(), RCPtr<LControl>(box));
  // While the menu holds the focus, the edit target resolves to the remembered text box.
  EXPECT_EQ(GetEditTarget(RCPtr<LControl>(menu)), RCPtr<LControl>(box)) << "the bar names the text box";
  const Platform::WindowPoint exitRow = RowPoint(menu, 6);
  Move(exitRow);
  Press(exitRow);
  Release(exitRow);
  EXPECT_FALSE(file->IsDroppedDown());
  // The focus goes back to the text box when the menu closes, and the command is delivered only at
  // the next idle pass. So the log records the text box as focused.
  EXPECT_TRUE(box->HasFocus()) << "the focus went back before the command";
  EXPECT_TRUE(mLog->mIds.empty());
  IdleAt(1000);
  ASSERT_EQ(mLog->mIds, std::vector<std::string>{"NID_MENU_FILE_EXIT_REQ"});
  ASSERT_TRUE(mLog->mPayloads[0]);
  // The payload names row 6 of the same File descriptor that the menu shows.
  EXPECT_EQ(mLog->mPayloads[0]->mValue, 6);
  EXPECT_EQ(mLog->mPayloads[0]->mMenu, menu->GetMenu());
  EXPECT_EQ(mLog->mFocused[0], RCPtr<LControl>(box));
}

TEST_F(MenuWindowTest, EscapeClosesAnOpenTitleMenuAndGivesTheFocusBack) {
  Listen(u"NID_MENU_FILE_EXIT_REQ");
  const RCPtr<LTextBox> box = Box();
  const RCPtr<LComboMenu> file = Title(u"File");
  const RCPtr<LPopupMenu> menu = file->GetPopup();
  // Each case sets the focus, opens File by a click, optionally enters the Send submenu, and then
  // presses Escape.
  struct Case {
    const char* what;
    bool focusBefore; // the text box had the focus when the title was clicked
    bool submenu;     // Escape in the open submenu
  };
  const Case cases[] = {{"from the text box", true, false},
                        {"from the text box, in a submenu", true, true},
                        {"with no focus before", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.focusBefore) {
      ASSERT_EQ(box->SetFocus(true), S_OK);
    } else if (const RCPtr<LControl> focused = mWindow->GetRootWindow()->GetFocusedControl()) {
      // Clearing the focus leaves the bar nothing to remember. The result of KillFocus is not
      // checked.
      static_cast<void>(focused->KillFocus());
    }
    Press({kTitleWidth / 2, kTitleHeight / 2});
    Release({kTitleWidth / 2, kTitleHeight / 2});
    ASSERT_TRUE(file->IsDroppedDown());
    ASSERT_TRUE(menu->HasFocus());
    if (c.submenu) {
      // Down focuses "Send Program" and Right opens its submenu, so Escape arrives while the
      // submenu holds the focus.
      Key(0x28); // down: "Send Program"
      Key(0x27); // right: its submenu
      ASSERT_TRUE(menu->GetSubmenu());
      ASSERT_TRUE(menu->GetSubmenu()->HasFocus());
    }
    // A single Escape closes the submenu and the title's menu together, and the focus leaves the
    // whole chain.
    Key(0x1B);
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_FALSE(menu->GetSubmenu());
    EXPECT_FALSE(menu->HasFocus() || menu->ContainsFocus());
    if (c.focusBefore) {
      EXPECT_TRUE(box->HasFocus()) << "back where it was";
    }
    // The title can open again.
    Press({kTitleWidth / 2, kTitleHeight / 2});
    Release({kTitleWidth / 2, kTitleHeight / 2});
    EXPECT_TRUE(file->IsDroppedDown());
    Key(0x1B);
    EXPECT_FALSE(file->IsDroppedDown());
    // An idle pass at the end lets any closing finish before the next case opens the title again.
    IdleAt(1000);
  }
  EXPECT_TRUE(mLog->mIds.empty()) << "Escape runs no command";
}

TEST_F(MenuWindowTest, InsertedMenusAndASkinRebuildKeepMenusAndTexts) {
  const RCPtr<LMenuDescriptor> edit = LMenuDescriptor::Create();
  edit->AppendItem(0, WideString(u"Cut"), WideString(u"NID_EDIT_CUT_REQ"), true, false);
  const RCPtr<LControl> helpControl = Title(u"Help");
  // Inserting before Help puts Edit at index 1 and returns that index.
  EXPECT_EQ(mBar->InsertMenu(WideString(u"Help"), WideString(u"Edit"), WideString(u"Edit"), edit), 1);
  // The name given to insert before is not in the bar.
  EXPECT_EQ(mBar->InsertMenu(WideString(u"Nope"), WideString(u"X"), WideString(u"X"), edit), E_INVALIDARG);
  EXPECT_EQ(mBar->InsertMenu(WideString(), WideString(u"File"), WideString(u"F"), edit), E_INVALIDARG)
      << "a name the bar holds";
  // The bar holds three titles, so index 4 is out of range.
  EXPECT_EQ(mBar->InsertMenuAt(4, WideString(u"Y"), WideString(u"Y"), edit), E_INVALIDARG);
  // Formats each title as name=text:rows. For example, "Edit=Edit:Cut[Ctrl+X]", where the key
  // comes from the global entry for NID_EDIT_CUT_REQ.
  const auto names = [&] {
    std::string text;
    for (std::int32_t k = 0; k < mBar->GetTitleCount(); ++k)
      text += (k ? " " : "") + Narrow(mBar->GetTitleAt(k)->GetName()) + "=" +
              Narrow(mBar->GetTitleAt(k)->GetText()) + ":" +
              Rows(MenuOf(mBar->GetTitleAt(k)->GetName().GetChars()));
    return text;
  };
  EXPECT_EQ(names(), "File=File:Send Program{9} Get Program{8} - Open Program [Ctrl+O] Save Program[Ctrl+S] - "
                     "Exit Edit=Edit:Cut[Ctrl+X] Help=Help:User Guide About");
  // Titles are reused by position: the control that was at index 1, and that showed Help, now
  // holds Edit, and a new control holds Help.
  EXPECT_EQ(Title(u"Edit"), helpControl) << "the control that showed Help shows Edit";

  const std::string before = names();
  // The skin applied again to the whole tree, as a change of skin does.
  RCPtr<LControl> main = mMain;
  // Applying the skin again to the whole tree must keep the same bar object, its titles, their
  // menus and their texts.
  ASSERT_EQ(mFactory->ApplySkinToControl(main), S_OK);
  ASSERT_EQ(mMain->FindChild(WideString(u"mainMenu")), RCPtr<LControl>(mBar)) << "the bar itself stays";
  EXPECT_EQ(names(), before);
  // Help now sits third, at 2 * 60 = 120.
  EXPECT_EQ(Title(u"Help")->GetBounds().x, 2.0 * kTitleWidth);
  EXPECT_EQ(MenuOf(u"Help")->GetCommandReceiver(), mWindow->GetRootWindow()->GetQueuePostingReceiver())
      << "rebuilt titles post to the window as before";
}

TEST_F(MenuWindowTest, CutFromTheBarAndFromTheContextMenuEditsThroughTheClipboard) {
  // Replaces the system clipboard for the length of the test, so the cut text can be read back.
  test::ScopedFakeClipboard clipboard;
  Listen(u"NID_EDIT_CUT_REQ");
  // With forwarding on, the log passes the posted command to the application, and the application
  // cuts from the edit target.
  mLog->mForward = true; // as the application's view passes edits on
  const RCPtr<LMenuDescriptor> edit = LMenuDescriptor::Create();
  edit->AppendItem(0, WideString(u"Cut"), WideString(u"NID_EDIT_CUT_REQ"), true, false);
  // Appended after File and Help at index 2, so the Edit title spans 120 to 180 across, and the
  // click point (130, 10) lies inside it.
  ASSERT_EQ(mBar->InsertMenu(WideString(), WideString(u"Edit"), WideString(u"Edit"), edit), 2);

  const RCPtr<LTextBox> box = Box();
  static_cast<void>(box->SetText(WideString(u"hello world")));
  ASSERT_EQ(box->SetFocus(true), S_OK);
  // The range covers both ends: 0 to 4 selects the five letters of "hello", which leaves " world"
  // after the cut.
  box->SelectRange(0, 4);
  const RCPtr<LComboMenu> title = Title(u"Edit");
  const Platform::WindowPoint onTitle{2 * kTitleWidth + 10, kTitleHeight / 2};
  Press(onTitle);
  Release(onTitle);
  const RCPtr<LPopupMenu> menu = title->GetPopup();
  ASSERT_TRUE(title->IsDroppedDown());
  const Platform::WindowPoint cut = RowPoint(menu, 0);
  Move(cut);
  Press(cut);
  Release(cut);
  // Two idle passes are run, so that the posted command and the forwarded edit have both been
  // handled before the text is checked.
  IdleAt(1000);
  IdleAt(1001);
  EXPECT_EQ(Narrow(box->GetText()), " world");
  EXPECT_EQ(clipboard->Text(), "hello");

  // The text box's own context menu, opened by a right click.
  box->SelectRange(1, 5);
  const Platform::WindowPoint onBox{60, 310};
  Move(onBox);
  // A right click on the text box opens its own context menu, labelled from the framework's
  // strings. The Cut row shows the global key bound to NID_EDIT_CUT_REQ.
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseRight, onBox));
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseRight, onBox));
  Pump();
  const RCPtr<LPopupMenu> context = DynamicCast<LPopupMenu>(box->FindChild(WideString(u"contextMenu")));
  ASSERT_TRUE(context);
  EXPECT_EQ(Rows(context), "Cut[Ctrl+X] Copy Paste Delete");
  const Platform::WindowPoint contextCut = RowPoint(context, 0);
  Move(contextCut);
  Press(contextCut);
  Release(contextCut);
  // As with the bar's menu, two idle passes let the posted command and the forwarded edit
  // complete.
  IdleAt(2000);
  IdleAt(2001);
  EXPECT_EQ(Narrow(box->GetText()), " ");
  EXPECT_EQ(clipboard->Text(), "world");
}

// The bare title's skin gives it no popup, and creating it throws.
TEST_F(MenuWindowTest, ATitleWithoutItsMenuFailsTheSkin) {
  std::string text;
  try {
    // Created as a top-level control with no root window. Only the thrown message matters here.
    static_cast<void>(mFactory->CreateTopLevelControl(WideString(u"bare"), RCPtr<IRootWindow>()));
  } catch (const std::runtime_error& error) {
    text = error.what();
  }
  // The whole message is compared, including the failing method and its location.
  EXPECT_EQ(text, "Runtime Error : Null Pointer : QZ::LComboMenu::Initialize : Controls\\ComboMenu : Line 37");
}

} // namespace
} // namespace QZ
