// The file dialog over the real zenity on an X server with a window manager, the user's keys played by xdotool
// from a thread of the test while the dialog waits: what the chooser answers is checked before the dialog takes
// it. CTest runs this group under xvfb-run (the entry qz_application_zenity_x11) with QZ_ZENITY_X11_TESTS=1;
// anywhere else it skips itself, and it skips where zenity, xdotool, xprop or openbox is missing.

#include "QZFramework/Application/FileDialog.h"

#include "Platform/App/AppHost.h"
#include "Platform/Dialogs/FileChooser.h"
#include "Platform/Files/Files.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Utilities/Storage/PathText.h"
#include "Support/FakeMessageBox.h"
#include "Support/Platform/MissingLocale.h"
#include "Support/RealZenity.h"
#include "Support/StubPrograms.h"
#include "Support/TempFolder.h"
#include "Support/TestFrameworkApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace QZ {
namespace {

const WideString kFilter(u"Program Files (*.pellanvorn)|*.pellanvorn|All Files (*.*)|*.*");

// Every entry under the folder, as bytes relative to it.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  return names;
}

class FileDialogZenityX11 : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string skip = test::RealZenitySkipReason("QZ_ZENITY_X11_TESTS", "qz_application_zenity_x11");
    if (!skip.empty())
      GTEST_SKIP() << skip;
    mManager = std::make_unique<test::ScopedWindowManager>();
    ASSERT_TRUE(mManager->IsUp()) << "openbox did not come up";
    mApp = MakeRCPtr<test::TestFrameworkApp>(MakeRCPtr<LControlFactory>(WideString(u"App")),
                                             MakeRCPtr<LStringTable>(LStringTable::Entries()), mHost);
    mPreviousChooser = Platform::SetFileChooser(nullptr); // zenity itself
  }
  void TearDown() override {
    if (mApp)
      Platform::SetFileChooser(mPreviousChooser);
    mApp = RCPtr<test::TestFrameworkApp>();
    mManager.reset();
  }

  // Shows the save dialog titled title while the user, once the chooser has the keyboard, presses the keys.
  // Should the hand fail, or the keys leave the chooser up, the hand ends zenity: the dialog then answers (a
  // failed chooser) and the test fails on what it checks, instead of waiting for a user that never comes.
  QZRESULT SaveAsTheUser(LFileDialog& dialog, const std::string& title, const std::vector<std::string>& keys) {
    bool played = false;
    std::atomic<bool> answered{false};
    std::thread user([&] {
      played = test::WaitForActiveWindow(title) != 0;
      for (const std::string& key : keys) {
        const bool typed = key.rfind("type:", 0) == 0;
        played =
            played && test::RunTool("xdotool", typed ? std::vector<std::string>{"type", key.substr(5)}
                                                     : std::vector<std::string>{"key", "--clearmodifiers", key});
      }
      if (!played || !test::WaitUntil([&] { return answered.load(); })) {
        // Again until the dialog has taken the end: a zenity still starting is ended too.
        test::WaitUntil([&] { return answered.load(); }, [] { test::EndChildPrograms("zenity"); });
      }
    });
    // zenity's own wait: the dialog answers once the user is done.
    const QZRESULT result =
        dialog.ShowSaveDialog(kFilter, WideString(u"pellanvorn"), WideString(title.c_str()), -1);
    answered = true;
    user.join();
    EXPECT_TRUE(played) << "the chooser never had the keyboard, or xdotool failed";
    return result;
  }

  test::TempFolder mTemp;
  Platform::AppHost mHost;
  test::ScopedFakeMessageBox mBoxes;
  std::unique_ptr<test::ScopedWindowManager> mManager;
  RCPtr<test::TestFrameworkApp> mApp;
  std::shared_ptr<Platform::FileChooser> mPreviousChooser;
};

// zenity prints "(null)" for a name in a folder whose name is not UTF-8; that is no name to save under.
TEST_F(FileDialogZenityX11, AChoiceInAFolderNamedInLatin1IsAnErrorAndNothingIsWritten) {
  const std::filesystem::path folder = mTemp.Path() / "caf\xe9";
  std::filesystem::create_directory(folder);
  // The current folder is one of the test's own: a relative "(null)" would land there, and the build's folder is
  // written by the tests running beside this one.
  test::TempFolder current;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(current.Path());
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{previous};
  WideString folderText;
  ASSERT_TRUE(PathTextFromBytes(folder.string(), folderText));
  LFileDialog dialog(folderText);

  EXPECT_EQ(SaveAsTheUser(dialog, "Save in Latin-1", {"Return"}), E_FAIL);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].caption, "File Dialog Error");
  EXPECT_EQ(mBoxes->mShown[0].text, "The name of the chosen file or of its folder cannot be used. Please choose "
                                    "another folder or name.\n\nzenity answered \"(null)\", which is not an "
                                    "absolute path");
  EXPECT_EQ(mBoxes->mShown[0].style, 0x10u);
  std::string kept;
  ASSERT_TRUE(PathBytesFromText(dialog.GetFolder(), kept));
  EXPECT_EQ(kept, folder.string());
  EXPECT_EQ(Entries(mTemp.Path()), std::vector<std::string>{"caf\xe9"});
  EXPECT_EQ(Entries(current.Path()), std::vector<std::string>{});
}

// A chooser whose locale is ASCII answers "Pr?fung.pellanvorn" for "Prüfung.pellanvorn": another name in the
// chosen folder, which the editor would save. The editor may run in the "C" locale, or in a language this system
// lacks (ssh passes LANG on from another machine), in which case the chooser's setlocale(LC_ALL, "") would fail
// as a whole and leave it in "C".
TEST_F(FileDialogZenityX11, ANameBeyondAsciiComesBackWholeAndIsSavedWhateverLocaleTheEditorRunsIn) {
  const std::string missing = test::MissingLocale({"en_US.UTF-8", "en_GB.UTF-8", "xx_XX.UTF-8"});
  ASSERT_FALSE(missing.empty()) << "every candidate language is installed";
  struct Case {
    const char* title;
    std::optional<std::string> all;
    std::optional<std::string> lang;
    // The name is typed in two parts with a u with diaeresis between them.
    std::string before;
    std::string after;
  };
  const Case cases[] = {{"Save in C", "C", std::nullopt, "Pr", "fung.pellanvorn"},
                        {"Save in a language not installed", std::nullopt, missing, "M", "ller.pellanvorn"}};
  // The u with diaeresis is typed as GTK's own input method takes any character (Ctrl+Shift+U, its code, space):
  // typing it with xdotool maps it on a spare key for a moment, and a loaded GTK can read the key after the map is
  // gone.
  const test::ScopedEnvironment input("GTK_IM_MODULE", "gtk-im-context-simple");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const test::ScopedEnvironment all("LC_ALL", c.all);
    const test::ScopedEnvironment lang("LANG", c.lang);
    const test::TempFolder folder;
    WideString folderText;
    ASSERT_TRUE(PathTextFromBytes(folder.Path().string(), folderText));
    LFileDialog dialog(folderText);
    const std::string name = c.before + "\xc3\xbc" + c.after;
    ASSERT_EQ(SaveAsTheUser(
                  dialog, c.title,
                  {"ctrl+a", "type:" + c.before, "ctrl+shift+u", "type:fc", "space", "type:" + c.after, "Return"}),
              S_OK);
    EXPECT_TRUE(mBoxes->mShown.empty());
    std::string path;
    ASSERT_TRUE(PathBytesFromText(dialog.GetFilePath(), path));
    EXPECT_EQ(path, (folder.Path() / name).string());
    // Saved as every document is, under those bytes.
    ASSERT_EQ(Platform::ReplaceFileAtomically(path.c_str(), "program"), 0);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{name});
  }
}

} // namespace
} // namespace QZ
