// The file dialog over a fake chooser (nothing shown): what it asks the chooser for, the folder carried
// over, the name offered and the extension appended, the refusals with their boxes; AppMessageBox and
// ShellOpen over their fakes.

#include "QZFramework/Application/AppMessageBox.h"
#include "QZFramework/Application/FileDialog.h"
#include "QZFramework/Application/ShellOpen.h"

#include "Platform/App/AppHost.h"
#include "QZFramework/Application/OSWindow.h"
#include "QZFramework/Application/SkinWindowFixture.h"
#include "Support/FakeFileChooser.h"
#include "Support/FakeMessageBox.h"
#include "Support/FakeShellOpener.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Utilities/Storage/PathText.h"
#include "Support/TempFolder.h"
#include "Support/TestFrameworkApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace QZ {
namespace {

using Platform::FileChooserMode;
using test::TestFrameworkApp;

// Converts through ToNarrow so dialog results can be compared with the std::string paths and texts
// the fakes record.
std::string Narrow(const WideString& text) { return text.ToNarrow().GetChars(); }
// Builds a WideString from narrow text with AssignNarrow; ShellOpenPassesTheTargetAndTellsARefusal
// uses it for targets that are plain ASCII.
WideString Wide(const std::string& text) {
  WideString wide;
  wide.AssignNarrow(text.c_str());
  return wide;
}

// Alternating description|pattern fields: two pairs, so the chooser is asked for two filters, the
// second of which has its "*.*" pattern turned into "*".
const WideString kFilter(u"Program Files (*.pellanvorn)|*.pellanvorn|All Files (*.*)|*.*");

// The bytes a path text names.
std::string BytesOf(const WideString& path) {
  // Starts empty, so if PathBytesFromText refuses the text the test fails with the path shown, and
  // the caller compares against whatever bytes were produced.
  std::string bytes;
  EXPECT_TRUE(PathBytesFromText(path, bytes)) << Narrow(path);
  return bytes;
}

// Where the chooser opens for a relative folder: the current folder, absolute.
std::string CurrentFolder() { return std::filesystem::canonical(std::filesystem::current_path()).string(); }

// Members are built in declaration order, so the temp folder, host and both fakes exist before
// SetUp creates the application, and they are destroyed only after TearDown.
class FileDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The application is built over mHost; AppMessageBox shows a box only while it is alive, as
    // MessageBoxesGoThroughTheApplication checks by releasing it.
    mApp = MakeRCPtr<TestFrameworkApp>(MakeRCPtr<LControlFactory>(WideString(u"App")),
                                       MakeRCPtr<LStringTable>(LStringTable::Entries()), mHost);
  }
  // Releases the application in TearDown, while the fake message box and chooser are still
  // installed.
  void TearDown() override { mApp = RCPtr<TestFrameworkApp>(); }

  // A real folder on disk, so that Touch and the dialog's existence and replace checks work on
  // actual files.
  std::string Folder() const { return mTemp.Path().string(); }
  // Creates the file or truncates an existing one; only its existence matters to the dialog tests.
  void Touch(const std::string& path) { std::ofstream(path) << "old"; }

  // Each fixture member lives for one test, so queued answers, requests and shown boxes never
  // carry over between tests.
  test::TempFolder mTemp;
  Platform::AppHost mHost;
  test::ScopedFakeMessageBox mBoxes;
  test::ScopedFakeFileChooser mChooser;
  RCPtr<TestFrameworkApp> mApp;
};

TEST_F(FileDialogTest, OpenAsksWithTheFiltersAndRemembersTheFolderOfTheChoice) {
  // A relative start folder; the request below asks for CurrentFolder() instead, the absolute form
  // of ".".
  LFileDialog dialog(WideString(u"."));
  // Queues one accepted answer holding a single path for the next chooser request.
  mChooser->Accept("/data/programs/lead.pellanvorn");
  // The last argument false asks for a single file, seen below as FileChooserMode::kOpen.
  ASSERT_EQ(dialog.ShowOpenDialog(kFilter, WideString(u"*.pellanvorn"), WideString(u"Open Program"), false), S_OK);
  EXPECT_EQ(Narrow(dialog.GetFilePath()), "/data/programs/lead.pellanvorn");
  // The remembered folder is the parent of the chosen file, here "/data/programs".
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/data/programs");

  ASSERT_EQ(mChooser->mRequests.size(), 1u);
  const Platform::FileChooserRequest& first = mChooser->mRequests[0];
  EXPECT_EQ(first.mode, FileChooserMode::kOpen);
  EXPECT_EQ(first.title, "Open Program");
  EXPECT_EQ(first.folder, CurrentFolder());
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[0].description, "Program Files (*.pellanvorn)");
  EXPECT_EQ(first.filters[0].patterns, (std::vector<std::string>{"*.pellanvorn"}));
  // "*.*" would hide every name without a dot.
  EXPECT_EQ(first.filters[1].description, "All Files (*.*)");
  EXPECT_EQ(first.filters[1].patterns, (std::vector<std::string>{"*"}));

  // The next dialog, open or save, starts where the last choice was made; a cancel changes nothing.
  mChooser->Cancel();
  // A cancelled save returns E_FAIL without any message box and without changing the remembered
  // folder.
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save Program"), -1), E_FAIL);
  // The second request starts in the folder remembered from the first dialog's choice, not in the
  // "." the dialog was built with.
  EXPECT_EQ(mChooser->mRequests[1].folder, "/data/programs");
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/data/programs");
  EXPECT_TRUE(mBoxes->mShown.empty());
}

TEST_F(FileDialogTest, SeveralFilesChosenGiveTheirFolder) {
  LFileDialog dialog(WideString(u"/start"));
  // Pushes a raw answer with two paths, both in "/a/b", for a multi-select open.
  mChooser->mAnswers.push_back({Platform::FileChooserOutcome::kAccepted, {"/a/b/one.x", "/a/b/two.x"}, {}});
  ASSERT_EQ(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open"), true), S_OK);
  EXPECT_EQ(mChooser->mRequests[0].mode, FileChooserMode::kOpenMultiple);
  // With several files chosen, GetFilePath gives their common folder rather than either file.
  EXPECT_EQ(Narrow(dialog.GetFilePath()), "/a/b");
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/a/b");
}

// The filter text is split on "|" into description and pattern pairs, and ";" separates patterns
// within one pair. A lone description ("Text", or the trailing "Odd") forms no filter. "B||" pairs
// B with an empty pattern and adds nothing.
TEST_F(FileDialogTest, FiltersAreReadInPairs) {
  struct Case {
    const char16_t* filter;
    std::vector<Platform::FileChooserFilter> expected;
  };
  const Case cases[] = {
      {u"Text", {}},
      {u"", {}},
      {u"Text|*.txt;*.text|Odd", {{"Text", {"*.txt", "*.text"}}}},
      {u"A|*.a|B||", {{"A", {"*.a"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WideString(c.filter)));
    // A nested fake for each case, so that the requests start empty; the fixture's fake message
    // box is still the one receiving boxes.
    test::ScopedFakeFileChooser chooser;
    LFileDialog dialog(WideString(u"."));
    // The result is ignored because only the request sent to the chooser is checked.
    static_cast<void>(dialog.ShowOpenDialog(WideString(c.filter), WideString(), WideString(), false));
    ASSERT_EQ(chooser->mRequests.size(), 1u);
    const auto& filters = chooser->mRequests[0].filters;
    ASSERT_EQ(filters.size(), c.expected.size());
    for (std::size_t i = 0; i < filters.size(); ++i) {
      EXPECT_EQ(filters[i].description, c.expected[i].description);
      EXPECT_EQ(filters[i].patterns, c.expected[i].patterns);
    }
  }
}

// Each form of the extension, "*.pellanvorn", "pellanvorn" or ".pellanvorn", becomes ".pellanvorn"
// and is appended only to a name without one: "lead" becomes "lead.pellanvorn" while "lead.bin"
// stays. "*.*" and "" append nothing.
TEST_F(FileDialogTest, SaveOffersUntitledAndAppendsTheExtensionToANameWithout) {
  struct Case {
    const char16_t* extension;
    std::string chosen;
    std::string written;
  };
  const std::string folder = Folder();
  const Case cases[] = {
      {u"*.pellanvorn", folder + "/lead", folder + "/lead.pellanvorn"},
      {u"pellanvorn", folder + "/lead", folder + "/lead.pellanvorn"},
      {u".pellanvorn", folder + "/lead", folder + "/lead.pellanvorn"},
      {u"pellanvorn", folder + "/lead.bin", folder + "/lead.bin"},
      {u"*.*", folder + "/lead", folder + "/lead"},
      {u"", folder + "/lead", folder + "/lead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen + " with " + Narrow(WideString(c.extension)));
    test::ScopedFakeFileChooser chooser;
    LFileDialog dialog(WideString(u"."));
    chooser->Accept(c.chosen);
    ASSERT_EQ(dialog.ShowSaveDialog(kFilter, WideString(c.extension), WideString(u"Save Program"), -1), S_OK);
    EXPECT_EQ(Narrow(dialog.GetFilePath()), c.written);
    // The remembered folder is the temp folder, the parent of every chosen file.
    EXPECT_EQ(Narrow(dialog.GetFolder()), folder);
    ASSERT_EQ(chooser->mRequests.size(), 1u);
    EXPECT_EQ(chooser->mRequests[0].mode, FileChooserMode::kSave);
    // The save chooser is always offered "Untitled" as the name, whatever the extension.
    EXPECT_EQ(chooser->mRequests[0].fileName, "Untitled");
    EXPECT_EQ(chooser->mRequests[0].folder, CurrentFolder());
  }
  EXPECT_TRUE(mBoxes->mShown.empty());
}

TEST_F(FileDialogTest, ANameOverTheMaximumIsRefusedWithTheFolderKept) {
  LFileDialog dialog(WideString(u"/start"));
  // A maximum of 0 is refused with E_INVALIDARG before any chooser is started.
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(), WideString(u"Save"), 0), E_INVALIDARG);
  EXPECT_TRUE(mChooser->mRequests.empty());

  // 20 characters: 9 of the name, "." and the extension of 10.
  mChooser->Accept(Folder() + "/twentyone");
  // The name is measured after the extension is appended. The refusal shows an error box and keeps
  // "/start" as the folder, because a refused choice is not remembered.
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save"), 8), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].text, "The file length is larger than the maximum limit of 8 characters ");
  EXPECT_EQ(mBoxes->mShown[0].caption, "File Save Error");
  EXPECT_EQ(mBoxes->mShown[0].style, 0x10u);
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/start");

  // "eight.xx" is exactly 8 characters and already has an extension, so nothing is appended. The
  // limit is inclusive and no second box appears.
  mChooser->Accept(Folder() + "/eight.xx");
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save"), 8), S_OK);
  EXPECT_EQ(mBoxes->mShown.size(), 1u);
}

TEST_F(FileDialogTest, ReplacingAnExistingFileIsAskedForTheNameWritten) {
  const std::string existing = Folder() + "/lead.pellanvorn";
  // The file on disk already carries the extension; the chooser returns "lead" without one, so the
  // check must look at the name after appending.
  Touch(existing);
  LFileDialog dialog(WideString(u"."));
  // Answering No to the replace question makes the save return E_FAIL and keeps "." as the folder.
  mBoxes->mAnswer = Platform::kMessageBoxNo;
  mChooser->Accept(Folder() + "/lead");
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save Program"), -1), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].text, "lead.pellanvorn already exists.\nDo you want to replace it?");
  // The question is captioned with the dialog's own title rather than an error caption.
  EXPECT_EQ(mBoxes->mShown[0].caption, "Save Program");
  EXPECT_EQ(mBoxes->mShown[0].style, 0x34u);
  EXPECT_EQ(Narrow(dialog.GetFolder()), ".");

  // Answering Yes accepts the save, and the path given back is the existing file with the
  // extension appended.
  mBoxes->mAnswer = Platform::kMessageBoxYes;
  mChooser->Accept(Folder() + "/lead");
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save Program"), -1), S_OK);
  EXPECT_EQ(Narrow(dialog.GetFilePath()), existing);
}

TEST_F(FileDialogTest, TheChooserOpensInAnAbsoluteFolder) {
  // A chooser ignores a relative folder and opens somewhere else.
  struct Case {
    const char16_t* folder;
    std::string asked;
  };
  const Case cases[] = {
      {u".", CurrentFolder()},
      {u"./", CurrentFolder()},
      {u"", CurrentFolder()},
      {u"/data/programs", "/data/programs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WideString(c.folder)));
    test::ScopedFakeFileChooser chooser;
    // The folder given covers the relative forms ".", "./" and the empty string, and one absolute
    // folder. Only the first three are turned into the current folder when the chooser is asked.
    LFileDialog dialog{WideString(c.folder)};
    static_cast<void>(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open"), false));
    // Both open and save are checked, and their results are ignored; only the two requests matter.
    static_cast<void>(dialog.ShowSaveDialog(kFilter, WideString(), WideString(u"Save"), -1));
    ASSERT_EQ(chooser->mRequests.size(), 2u);
    EXPECT_EQ(chooser->mRequests[0].folder, c.asked);
    EXPECT_EQ(chooser->mRequests[1].folder, c.asked);
    EXPECT_EQ(Narrow(dialog.GetFolder()), Narrow(WideString(c.folder))) << "the folder itself stays as given";
  }
}

TEST_F(FileDialogTest, AChosenNameIsKeptByteForByte) {
  // Names a chooser gives on a system whose file names need not be UTF-8.
  const std::string folder = Folder() + "/in \xFE folder";
  // The folder name itself holds a byte that is not valid UTF-8, so both the folder and the file
  // name must survive the round trip.
  std::filesystem::create_directory(folder);
  struct Case {
    std::string name;
    std::string cut; // where a conversion that stops at the first odd byte would end; empty: none
  };
  const Case cases[] = {
      {"victim\xFF.pellanvorn", "victim"},
      {"m\xE9.pellanvorn", "m"},
      {"\xFE\xFF", ""},
      {"with spaces \xE9 x.pellanvorn", "with spaces "},
      {"caf\xC3\xA9 \xE2\x82\xAC.pellanvorn", ""},
  };
  for (const Case& c : cases) {
    const std::string& name = c.name;
    SCOPED_TRACE(name);
    test::ScopedFakeFileChooser chooser;
    LFileDialog dialog(WideString(u"."));
    // Each name is joined under that folder and is checked through open, save and the folder of
    // the next dialog.
    const std::string path = folder + "/" + name;

    chooser->Accept(path);
    ASSERT_EQ(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open"), false), S_OK);
    // BytesOf turns the path text back into bytes, so the comparison is byte for byte rather than
    // through a narrow conversion.
    EXPECT_EQ(BytesOf(dialog.GetFilePath()), path);
    EXPECT_EQ(BytesOf(dialog.GetFolder()), folder);

    // Saved: no extension added to a name that has one, no question for a file that is not there, though
    // the name cut at its first odd byte is.
    if (!c.cut.empty())
      Touch(folder + "/" + c.cut);
    chooser->Accept(path);
    ASSERT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save"), -1), S_OK);
    EXPECT_TRUE(mBoxes->mShown.empty());
    // The extension is appended only when the name has no '.'. Of these cases only "\xFE\xFF" gets
    // ".pellanvorn".
    EXPECT_EQ(BytesOf(dialog.GetFilePath()), name.find('.') == std::string::npos ? path + ".pellanvorn" : path);
    // The next chooser opens in exactly that folder.
    chooser->Cancel();
    // After a cancel the remembered folder is unchanged, so this request shows the folder kept
    // from the save above.
    static_cast<void>(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open"), false));
    EXPECT_EQ(chooser->mRequests.back().folder, folder);
  }
}

TEST_F(FileDialogTest, TheReplaceQuestionIsAskedForTheNameThatIsWritten) {
  const std::string path = Folder() + "/victim\xFF.pellanvorn";
  Touch(path);
  // Both the full name and its cut prefix "victim" exist, so the question must name the full file.
  Touch(Folder() + "/victim");
  LFileDialog dialog(WideString(u"."));
  mBoxes->mAnswer = Platform::kMessageBoxNo;
  mChooser->Accept(path);
  // No refuses the replace, and the box records the displayed form of the name.
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save Program"), -1), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  // The odd byte is shown as a replacement character.
  EXPECT_EQ(mBoxes->mShown[0].text, "victim\xEF\xBF\xBD.pellanvorn already exists.\nDo you want to replace it?");
  mBoxes->mAnswer = Platform::kMessageBoxYes;
  mChooser->Accept(path);
  ASSERT_EQ(dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(u"Save Program"), -1), S_OK);
  // Yes accepts it, and the path keeps its original bytes even though the box showed a substitute.
  EXPECT_EQ(BytesOf(dialog.GetFilePath()), path);
  // The length limit counts each odd byte as one character.
  mChooser->Accept(Folder() + "/\xFF\xFE\xFD");
  // Three odd bytes with a maximum of 3 are accepted; four are refused with the save error box.
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(), WideString(u"Save"), 3), S_OK);
  mChooser->Accept(Folder() + "/\xFF\xFE\xFD\xFC");
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(), WideString(u"Save"), 3), E_FAIL);
  EXPECT_EQ(mBoxes->mShown.back().caption, "File Save Error");
}

TEST_F(FileDialogTest, ANameThatCannotBeKeptIsRefusedWithTheErrorBox) {
  // No path holds a zero byte; a chooser that gave one anyway is not taken at its word.
  LFileDialog dialog(WideString(u"/start"));
  // The explicit length 11 keeps the zero byte and the "rest" after it inside the path.
  mChooser->Accept(std::string("/a/cut\0rest", 11));
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(), WideString(u"Save"), -1), E_FAIL);
  mChooser->Accept(std::string("/a/cut\0rest", 11));
  EXPECT_EQ(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open"), false), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 2u);
  for (const auto& shown : mBoxes->mShown) {
    EXPECT_EQ(shown.caption, "File Dialog Error");
    // rfind at position 0 returns 0 only when the text begins with kNameNotKeptText, so any detail
    // after it is allowed.
    EXPECT_EQ(shown.text.rfind(LFileDialog::kNameNotKeptText, 0), 0u);
    EXPECT_EQ(shown.style, 0x10u);
  }
  // Neither refusal changes the remembered folder, and the file path stays empty.
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/start");
  EXPECT_EQ(Narrow(dialog.GetFilePath()), "");
}

TEST_F(FileDialogTest, AChooserThatCannotBeShownSaysWhy) {
  LFileDialog dialog(WideString(u"/start"));
  // The chooser cannot be shown at all. The box joins a fixed prefix with the reason the chooser
  // gave.
  mChooser->Fail("zenity was not found");
  EXPECT_EQ(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open Program"), false), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].text, "The file dialog could not be shown: zenity was not found");
  EXPECT_EQ(mBoxes->mShown[0].caption, "File Dialog Error");
  EXPECT_EQ(mBoxes->mShown[0].style, 0x10u);
  // The folder is untouched because no choice was made.
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/start");
}

// The dialog was shown and the user chose: the box asks for another folder or name, and gives the detail after.
TEST_F(FileDialogTest, AChoiceTheChooserCouldNotNameAsksForAnotherFolderOrName) {
  LFileDialog dialog(WideString(u"/start"));
  const std::string detail = "zenity answered \"(null)\", which is not an absolute path";
  // Queues a choice the chooser itself reports as unusable, together with the detail text.
  mChooser->ChooseUnusable(detail);
  EXPECT_EQ(dialog.ShowSaveDialog(kFilter, WideString(), WideString(u"Save Program"), -1), E_FAIL);
  mChooser->ChooseUnusable(detail);
  EXPECT_EQ(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open Program"), false), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 2u);
  for (const auto& shown : mBoxes->mShown) {
    // The fixed request for another folder or name comes first, then a blank line, then the
    // chooser's detail.
    EXPECT_EQ(shown.text, "The name of the chosen file or of its folder cannot be used. Please choose another "
                          "folder or name.\n\n" +
                              detail);
    EXPECT_EQ(shown.caption, "File Dialog Error");
    EXPECT_EQ(shown.style, 0x10u);
  }
  // After both refusals the folder is still "/start" and no file path is kept.
  EXPECT_EQ(Narrow(dialog.GetFolder()), "/start");
  EXPECT_EQ(Narrow(dialog.GetFilePath()), "");
}

TEST_F(FileDialogTest, MessageBoxesGoThroughTheApplication) {
  mBoxes->mAnswer = Platform::kMessageBoxCancel;
  // AppMessageBox returns whatever the fake message box answers, here Cancel.
  EXPECT_EQ(AppMessageBox(WideString(u"Text"), WideString(u"Caption"), 0x10), Platform::kMessageBoxCancel);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].text, "Text");
  EXPECT_EQ(mBoxes->mShown[0].caption, "Caption");

  // Without an application no box is shown and AppMessageBox returns 0.
  mApp = RCPtr<TestFrameworkApp>();
  EXPECT_EQ(AppMessageBox(WideString(u"Text"), WideString(u"Caption"), 0x10), 0);
  EXPECT_EQ(mBoxes->mShown.size(), 1u);
}

TEST_F(FileDialogTest, ShellOpenPassesTheTargetAndTellsARefusal) {
  test::ScopedFakeShellOpener opener;
  // The fake opener's default answer leads to S_OK.
  EXPECT_EQ(ShellOpen(Wide("/opt/editor/User Guide.pdf")), S_OK);
  opener->mAnswer = Platform::kShellOpenFailed;
  // A refusal from the opener becomes E_FAIL. The URL is still recorded as passed on.
  EXPECT_EQ(ShellOpen(Wide("https://example.invalid/support")), E_FAIL);
  // An empty target fails without reaching the opener; mTargets below has no empty entry.
  EXPECT_EQ(ShellOpen(WideString()), E_FAIL);
  // A path in a folder whose name is not UTF-8 goes byte for byte; a text no path has goes nowhere.
  opener->mAnswer = Platform::kShellOpened;
  WideString latin;
  // PathTextFromBytes turns bytes that are not UTF-8 into path text, and ShellOpen must turn them
  // back into the same bytes.
  ASSERT_TRUE(PathTextFromBytes("/opt/caf\xe9/User Guide.pdf", latin));
  EXPECT_EQ(ShellOpen(latin), S_OK);
  // A text holding an unpaired surrogate has no path bytes, so it fails and is not passed to the
  // opener.
  EXPECT_EQ(ShellOpen(WideString(u"/opt/caf\xD800/User Guide.pdf")), E_FAIL);
  // Only the three targets that became bytes reach the opener, in call order.
  EXPECT_EQ(opener->mTargets,
            (std::vector<std::string>{"/opt/editor/User Guide.pdf", "https://example.invalid/support",
                                      "/opt/caf\xe9/User Guide.pdf"}));
  EXPECT_TRUE(mBoxes->mShown.empty());
}

} // namespace
} // namespace QZ

namespace QZ {
namespace {

// A chooser that stays open for a few polls and notes whether the application's window took input meanwhile.
class SlowChooser final : public Platform::FileChooser {
public:
  // Each started choice holds a reference to this chooser, so the chooser must outlive the
  // dialog's wait.
  std::unique_ptr<Platform::PendingFileChoice> Start(const Platform::FileChooserRequest&) override {
    return std::make_unique<Pending>(*this);
  }
  // Set to the window under test before the dialog starts. Polls record its enabled state only
  // when OSWindow::FromId finds a window.
  Platform::WindowId mWatched = Platform::kNoWindow;
  // One entry per poll, in order, giving whether the watched window was enabled at that poll.
  std::vector<bool> mEnabledWhileOpen;

private:
  class Pending final : public Platform::PendingFileChoice {
  public:
    explicit Pending(SlowChooser& owner) : mOwner(owner) {}
    // Records the window state first, then answers on the fourth call. mPolls goes 1, 2, 3 with
    // false returned, then 4 with the accepted answer.
    bool Poll(Platform::FileChooserAnswer& answer) override {
      if (const OSWindow* window = OSWindow::FromId(mOwner.mWatched))
        mOwner.mEnabledWhileOpen.push_back(const_cast<OSWindow*>(window)->GetPlatformWindow().IsEnabled());
      if (++mPolls < 4)
        return false;
      answer = {Platform::FileChooserOutcome::kAccepted, {"/chosen/in/a/loop.pellanvorn"}, {}};
      return true;
    }

  private:
    SlowChooser& mOwner;
    int mPolls = 0;
  };
};

class FileDialogWindowTest : public test::SkinWindowFixture {};

// Opens a 50 by 50 skin window, so that its enabled state can be watched while the chooser waits
// across several polls.
TEST_F(FileDialogWindowTest, TheWindowsTakeNoInputWhileTheChooserIsOpen) {
  OpenSkinWindow(test::WithSkins(test::RenderTreeSkinText(),
                                 "<Skin Name=\"Main\"><SubControl Class=\"Framework.Panel\" Name=\"main\" "
                                 "XSizeAbs=\"50\" YSizeAbs=\"50\"/></Skin>"),
                 50, 50);
  auto chooser = std::make_shared<SlowChooser>();
  chooser->mWatched = mId;
  // Installs the slow chooser and keeps the previous one, which is restored before any ASSERT
  // could return early.
  const auto previous = Platform::SetFileChooser(chooser);
  LFileDialog dialog(WideString(u"."));
  EXPECT_EQ(dialog.ShowOpenDialog(kFilter, WideString(), WideString(u"Open"), false), S_OK);
  Platform::SetFileChooser(previous);
  EXPECT_EQ(Narrow(dialog.GetFilePath()), "/chosen/in/a/loop.pellanvorn");
  // Four polls at least, because the chooser answers only on the fourth.
  ASSERT_GE(chooser->mEnabledWhileOpen.size(), 4u);
  // The first poll comes before the wait; every later one inside it.
  for (std::size_t i = 1; i < chooser->mEnabledWhileOpen.size(); ++i)
    EXPECT_FALSE(chooser->mEnabledWhileOpen[i]) << i;
  // Once the chooser has answered, the window takes input again.
  EXPECT_TRUE(mWindow->GetPlatformWindow().IsEnabled());
}

} // namespace
} // namespace QZ
