/*
 * Exercises LIniFileManager end to end: each test opens a settings document by path and gets a
 * handle, reads and writes typed values under dotted, case-insensitive keys, and checks the
 * property-list XML that lands on disk. The fixture creates one manager per test, and Reserved(0)
 * must succeed before anything else runs. The helpers Open, Int and Str wrap the calls and expect
 * kIniFileOk. A handle is valid only from OpenFile until CloseFile or CloseAll, so most tests end
 * with CloseAll. Later tests cover failed saves, permissions, links, nodes that are not regular
 * files, raw byte paths, size and depth limits, and round trips through Python's plistlib.
 */
#include "QZFramework/Utilities/Storage/IniFileManager.h"

#include "Support/Platform/SpecialFiles.h"
#include "Platform/System/Limits.h"
#include "QZFramework/Utilities/Storage/PathText.h"
#include "Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace QZ {
namespace {

namespace fs = std::filesystem;
using namespace QZ::test;

// The XML declaration, DOCTYPE and opening plist element that start every saved document; tests
// compare whole files or prefixes against it and also use it to build input documents by hand.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                            "<plist version=\"1.0\">\n";

// Tests work in `folder` from TempFolderTest and assume it starts empty, since several of them
// count its entries to prove no temporary file was left behind.
class IniFileManagerTest : public TempFolderTest {
protected:
  // The base setup runs before the manager is built, and a non-Ok result from Reserved(0) is
  // reported in every test.
  void SetUp() override {
    TempFolderTest::SetUp();
    manager = RCPtr<LIniFileManager>(new LIniFileManager(1));
    EXPECT_EQ(manager->Reserved(0), kIniFileOk);
  }

  // Opens with the settings version as key prefix.
  IniFileHandle Open(const std::string& name, const std::string& application = "App",
                     IIniFileManager* store = nullptr) {
    // The handle starts at 0, which is the store's "no handle" value (an open with an empty path
    // gives back 0), so EXPECT_NE catches an OpenFile that leaves it unset.
    IniFileHandle handle = 0;
    // The store defaults to the fixture's manager; passing another one lets a test reopen the same
    // file in a second manager and see only what was persisted. The version "1.0.0" becomes the
    // key prefix and is written to the file as the dict key 1_0_0.
    EXPECT_EQ((store ? store : manager.Get())->OpenFile(W(Path(name)), W("1.0.0"), W(application), handle),
              kIniFileOk);
    EXPECT_NE(handle, 0u);
    return handle;
  }

  // The value is preset to 12345 so that a call which leaves it untouched shows up, and the
  // fallback -99 differs from any value the tests write; for example, Int(h, "Missing", 42) yields
  // 42 because the key is absent.
  std::int32_t Int(IniFileHandle h, const char* key, std::int32_t fallback = -99) {
    std::int32_t value = 12345;
    EXPECT_EQ(manager->GetInt(h, W(key), fallback, value), kIniFileOk);
    return value;
  }
  // Str works like Int: it presets "junk", uses "(default)" as the fallback, and converts the wide
  // result with N so it can be compared to narrow literals.
  std::string Str(IniFileHandle h, const char* key, const char* fallback = "(default)") {
    WideString value = W("junk");
    EXPECT_EQ(manager->GetString(h, W(key), W(fallback), value), kIniFileOk);
    return N(value);
  }

  // Shared by the helpers and the test bodies; a test that needs a second, independent view of a
  // file creates its own LIniFileManager instead.
  RCPtr<LIniFileManager> manager;
};

// Checks the exact bytes of a first save: the root dict holds Application first and then the
// version dict, with one tab per nesting level and each key and its value on one line.
TEST_F(IniFileManagerTest, WritesTheDocumentByteForByte) {
  const IniFileHandle h = Open("UserSettings.ini");
  // Nothing changed yet: nothing is written.
  EXPECT_EQ(manager->SaveFile(h), kIniFileOk);
  // An unmodified document is not written at all, so the file is still absent.
  EXPECT_FALSE(fs::exists(folder / "UserSettings.ini"));

  EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 1), kIniFileOk);
  EXPECT_EQ(manager->SaveFile(h), kIniFileOk);
  EXPECT_EQ(ReadAll(folder / "UserSettings.ini"), kHeader + "<dict>\n"
                                                            "\t<key>Application</key><string>App</string>\n"
                                                            "\t<key>1_0_0</key><dict>\n"
                                                            "\t\t<key>DeviceModel</key><integer>1</integer>\n"
                                                            "\t</dict>\n"
                                                            "</dict>\n"
                                                            "</plist>\n");
  // Saved and clean: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Writes two files through one manager and reads one of them back through a new manager.
TEST_F(IniFileManagerTest, SettingsSurviveANewStore) {
  {
    const IniFileHandle h = Open("AppSettings.ini");
    EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), -7), kIniFileOk);
    EXPECT_EQ(manager->SetInt(h, W("CurrentSkinIndex"), 3), kIniFileOk);
    // Non-ASCII letters, an ampersand and angle brackets must come back unchanged after a write
    // and a parse.
    EXPECT_EQ(manager->SetString(h, W("PresetLastFolderPath"), W("/home/ü/Programs & <Backups>")), kIniFileOk);
    // Writing index 1 of a missing array creates a two-item array whose item 0 is an empty string.
    EXPECT_EQ(manager->SetArrayString(h, W("Recent"), 1, W("b.prg")), kIniFileOk);
    // A dotted key is split into nested dicts, Window holding Placement, and reads back through
    // the same dotted key.
    EXPECT_EQ(manager->SetString(h, W("Window.Placement"), W("1 2 3 4")), kIniFileOk);
    const IniFileHandle second = Open("UserSettings.ini");
    EXPECT_EQ(manager->SetString(second, W("Language"), W("de")), kIniFileOk);
    // Closing with save writes AppSettings.ini; the second file is still open and modified at this
    // point.
    EXPECT_EQ(manager->CloseFile(h, true), kIniFileOk);
    // CloseAll writes what is still open and modified.
    EXPECT_EQ(manager->CloseAll(), kIniFileOk);
    // CloseAll also invalidates every handle it closed.
    EXPECT_EQ(manager->SaveFile(second), kIniFileNoSuchHandle);
  }

  // A separate manager, so nothing cached in the first one can take part in these reads.
  LIniFileManager fresh;
  // The application name "Other" given here does not replace the stored Application value, as the
  // root reads below show.
  IniFileHandle h = Open("AppSettings.ini", "Other", &fresh);
  std::int32_t value = 0;
  EXPECT_EQ(fresh.GetInt(h, W("DeviceModel"), 0, value), kIniFileOk);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(fresh.GetInt(h, W("CurrentSkinIndex"), 0, value), kIniFileOk);
  EXPECT_EQ(value, 3);
  WideString text;
  EXPECT_EQ(fresh.GetString(h, W("PresetLastFolderPath"), WideString(), text), kIniFileOk);
  EXPECT_EQ(N(text), "/home/ü/Programs & <Backups>");
  EXPECT_EQ(fresh.GetArrayString(h, W("Recent"), 1, text), kIniFileOk);
  EXPECT_EQ(N(text), "b.prg");
  EXPECT_EQ(fresh.GetString(h, W("Window.Placement"), WideString(), text), kIniFileOk);
  EXPECT_EQ(N(text), "1 2 3 4");
  // The application name of the loaded file stays as it was written.
  IniFileHandle root = 0;
  // An empty version means no prefix, so keys are addressed from the document root as Application
  // and 1_0_0.Language.
  EXPECT_EQ(fresh.OpenFile(W(Path("UserSettings.ini")), WideString(), W("X"), root), kIniFileOk);
  EXPECT_EQ(fresh.GetString(root, W("Application"), WideString(), text), kIniFileOk);
  EXPECT_EQ(N(text), "App");
  EXPECT_EQ(fresh.GetString(root, W("1_0_0.Language"), WideString(), text), kIniFileOk);
  EXPECT_EQ(N(text), "de");
  // Nothing was modified through fresh, so this closes the handles without writing.
  fresh.CloseAll();
}

// Covers repeated opens, a failed open, and every call made with an invalid handle.
TEST_F(IniFileManagerTest, OpenResultsAndHandles) {
  const IniFileHandle h = Open("a.ini");
  IniFileHandle again = 0;
  // Reopening an open path returns kIniFileAlreadyOpen together with the existing handle; the new
  // version and application are ignored.
  EXPECT_EQ(manager->OpenFile(W(Path("a.ini")), W("2.0"), W("Else"), again), kIniFileAlreadyOpen);
  EXPECT_EQ(again, h);
  // Paths are compared byte for byte.
  const IniFileHandle upper = Open("A.ini");
  EXPECT_NE(upper, h);

  IniFileHandle none = 77;
  // An empty path fails, and the out handle is reset to 0 even though it held 77.
  EXPECT_EQ(manager->OpenFile(WideString(), W("1.0.0"), W("App"), none), kIniFileFailed);
  EXPECT_EQ(none, 0u);

  EXPECT_EQ(manager->SetInt(h, W("K"), 1), kIniFileOk);
  // The SetInt change is discarded, and because nothing was ever saved the file is never created.
  EXPECT_EQ(manager->CloseFile(h, false), kIniFileOk); // closed without saving
  EXPECT_FALSE(fs::exists(folder / "a.ini"));
  // A closed file's handle stays invalid even when a file is opened after it.
  const IniFileHandle later = Open("b.ini");
  EXPECT_NE(later, h);

  // Three invalid handles: one already closed, zero, and one never issued. Each call must return
  // kIniFileNoSuchHandle, and KeyExists must return false.
  for (const IniFileHandle bad : {h, IniFileHandle{0}, later + 1000}) {
    // Prints the failing handle value if any expectation in this iteration fails.
    SCOPED_TRACE(bad);
    std::int32_t n = 5;
    WideString s = W("x");
    EXPECT_EQ(manager->SaveFile(bad), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->CloseFile(bad, true), kIniFileNoSuchHandle);
    EXPECT_FALSE(manager->KeyExists(bad, W("K")));
    EXPECT_EQ(manager->GetInt(bad, W("K"), 9, n), kIniFileNoSuchHandle);
    // On a bad handle, GetInt still stores the fallback 9 in its output.
    EXPECT_EQ(n, 9);
    EXPECT_EQ(manager->SetInt(bad, W("K"), 1), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->GetString(bad, W("K"), W("d"), s), kIniFileNoSuchHandle);
    // GetString likewise stores its fallback "d" in the output.
    EXPECT_EQ(N(s), "d");
    EXPECT_EQ(manager->SetString(bad, W("K"), W("v")), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->GetChildCount(bad, W("K"), n), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->GetChildName(bad, W("K"), 0, s), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->GetArrayCount(bad, W("K"), n), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->SetArraySize(bad, W("K"), 1), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->GetArrayString(bad, W("K"), 0, s), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->SetArrayString(bad, W("K"), 0, W("v")), kIniFileNoSuchHandle);
    EXPECT_EQ(manager->RemoveArrayItem(bad, W("K"), 0), kIniFileNoSuchHandle);
  }
  manager->CloseAll();
}

// Covers defaults for missing keys, key case, type changes and nested dicts.
TEST_F(IniFileManagerTest, TypedReadsAndKeys) {
  const IniFileHandle h = Open("k.ini");
  // A missing key yields the caller's fallback together with kIniFileOk, not an error.
  EXPECT_EQ(Int(h, "Missing", 42), 42);
  EXPECT_EQ(Str(h, "Missing"), "(default)");
  EXPECT_FALSE(manager->KeyExists(h, W("Missing")));

  EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 1), kIniFileOk);
  EXPECT_EQ(Int(h, "devicemodel"), 1); // ASCII letter case does not count
  EXPECT_EQ(Int(h, "DEVICEMODEL"), 1);
  EXPECT_TRUE(manager->KeyExists(h, W("deviceMODEL")));
  EXPECT_EQ(Str(h, "DeviceModel"), ""); // not a text

  EXPECT_EQ(manager->SetString(h, W("Name"), W("12")), kIniFileOk);
  EXPECT_EQ(Int(h, "Name", 5), 0); // a text is no number
  EXPECT_EQ(Str(h, "Name"), "12");
  // A node changes its type when written with another.
  EXPECT_EQ(manager->SetInt(h, W("Name"), 8), kIniFileOk);
  EXPECT_EQ(Int(h, "Name"), 8);

  // A dotted key makes nested dicts under the prefix; their node reads as 0 / "".
  EXPECT_EQ(manager->SetString(h, W("A.B"), W("ab")), kIniFileOk);
  EXPECT_TRUE(manager->KeyExists(h, W("A")));
  EXPECT_EQ(Int(h, "A", 3), 0);
  EXPECT_EQ(Str(h, "A"), "");
  std::int32_t count = -1;
  WideString name;
  // GetChildCount counts the entries of a dict: A has one child, the string leaf A.B has none, and
  // a missing key fails.
  EXPECT_EQ(manager->GetChildCount(h, W("A"), count), kIniFileOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(manager->GetChildName(h, W("A"), 0, name), kIniFileOk);
  EXPECT_EQ(N(name), "B");
  EXPECT_EQ(manager->GetChildCount(h, W("A.B"), count), kIniFileOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(manager->GetChildCount(h, W("None"), count), kIniFileFailed);
  // A child index outside [0, count) fails, including -1, and a leaf has no child 0 at all.
  EXPECT_EQ(manager->GetChildName(h, W("A"), 1, name), kIniFileFailed);
  EXPECT_EQ(manager->GetChildName(h, W("A"), -1, name), kIniFileFailed);
  EXPECT_EQ(manager->GetChildName(h, W("A.B"), 0, name), kIniFileFailed);
  EXPECT_EQ(manager->SaveFile(h), kIniFileOk);
  // In the saved file, A sits inside the version dict at two tabs and B inside A at three.
  EXPECT_NE(ReadAll(folder / "k.ini").find("\t\t<key>A</key><dict>\n\t\t\t<key>B</key><string>ab</string>\n"),
            std::string::npos);
  manager->CloseAll();
}

// Covers growing, reading, removing from and resizing string arrays, and converting an integer
// into an array.
TEST_F(IniFileManagerTest, ArraysOfStrings) {
  const IniFileHandle h = Open("arr.ini");
  std::int32_t count = -1;
  WideString text;
  // A missing key makes GetArrayCount fail rather than report 0.
  EXPECT_EQ(manager->GetArrayCount(h, W("List"), count), kIniFileFailed);

  // Writing index 3 of a missing array creates four items and pads items 0 to 2 with empty
  // strings.
  EXPECT_EQ(manager->SetArrayString(h, W("List"), 3, W("d")), kIniFileOk);
  EXPECT_EQ(manager->GetArrayCount(h, W("List"), count), kIniFileOk);
  EXPECT_EQ(count, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(manager->GetArrayString(h, W("List"), i, text), kIniFileOk);
    EXPECT_EQ(N(text), "");
  }
  EXPECT_EQ(manager->GetArrayString(h, W("List"), 3, text), kIniFileOk);
  EXPECT_EQ(N(text), "d");
  EXPECT_EQ(manager->SetArrayString(h, W("List"), 0, W("a")), kIniFileOk);
  // GetChildCount on an array counts its items as well.
  EXPECT_EQ(manager->GetChildCount(h, W("List"), count), kIniFileOk);
  EXPECT_EQ(count, 4);

  // Out of range, negative, or not an array: -1 and nothing changes.
  EXPECT_EQ(manager->GetArrayString(h, W("List"), 4, text), kIniFileFailed);
  EXPECT_EQ(manager->GetArrayString(h, W("List"), -1, text), kIniFileFailed);
  EXPECT_EQ(manager->RemoveArrayItem(h, W("List"), 4), kIniFileFailed);
  EXPECT_EQ(manager->RemoveArrayItem(h, W("List"), -2), kIniFileFailed);
  EXPECT_EQ(manager->SetArraySize(h, W("List"), -1), kIniFileFailed);
  EXPECT_EQ(manager->SetArrayString(h, W("List"), -1, W("x")), kIniFileFailed);
  // An index of 1 << 30 (1073741824) fails as well.
  EXPECT_EQ(manager->SetArrayString(h, W("List"), 1 << 30, W("x")), kIniFileFailed);
  EXPECT_EQ(manager->SetInt(h, W("Scalar"), 5), kIniFileOk);
  // The integer at Scalar is not an array, so array reads and removals on it fail.
  EXPECT_EQ(manager->GetArrayCount(h, W("Scalar"), count), kIniFileFailed);
  EXPECT_EQ(manager->GetArrayString(h, W("Scalar"), 0, text), kIniFileFailed);
  EXPECT_EQ(manager->RemoveArrayItem(h, W("Scalar"), 0), kIniFileFailed);

  // Removing moves later items up; shrinking drops the last ones.
  EXPECT_EQ(manager->RemoveArrayItem(h, W("List"), 0), kIniFileOk);
  EXPECT_EQ(manager->GetArrayString(h, W("List"), 2, text), kIniFileOk);
  EXPECT_EQ(N(text), "d");
  // Shrinking to 1 keeps only the first item, the empty string.
  EXPECT_EQ(manager->SetArraySize(h, W("List"), 1), kIniFileOk);
  EXPECT_EQ(manager->GetArrayCount(h, W("List"), count), kIniFileOk);
  EXPECT_EQ(count, 1);
  // An integer becomes an array of empty strings.
  EXPECT_EQ(manager->SetArraySize(h, W("Scalar"), 2), kIniFileOk);
  EXPECT_EQ(manager->GetArrayCount(h, W("Scalar"), count), kIniFileOk);
  EXPECT_EQ(count, 2);
  // Size 0 leaves an empty array, which is saved as <array/>.
  EXPECT_EQ(manager->SetArraySize(h, W("Scalar"), 0), kIniFileOk);
  EXPECT_EQ(manager->SaveFile(h), kIniFileOk);
  EXPECT_NE(ReadAll(folder / "arr.ini")
                .find("\t\t<key>List</key><array>\n\t\t\t<string></string>\n\t\t</array>\n"
                      "\t\t<key>Scalar</key><array/>\n"),
            std::string::npos);
  manager->CloseAll();
}

// Puts XML-special characters into the application name, a key, a value and an array item, then
// reads all of them back through a new manager.
TEST_F(IniFileManagerTest, TextThatXmlMustEscapeStaysReadable) {
  // Neither the application name nor any key or value can make the file unreadable.
  const std::string odd = "A&B <C> \"q\" 'a' ]]> &amp;";
  const IniFileHandle h = Open("esc.ini", odd);
  EXPECT_EQ(manager->SetString(h, W("Value"), W(odd)), kIniFileOk);
  // The odd text contains no dot, so it is used as one key directly under the prefix.
  EXPECT_EQ(manager->SetInt(h, W(odd.c_str()), 4), kIniFileOk);
  // The CR LF pair and the markup must survive a save and a parse unchanged.
  EXPECT_EQ(manager->SetArrayString(h, W("L"), 0, W("\r\n<x>")), kIniFileOk);
  EXPECT_EQ(manager->CloseFile(h, true), kIniFileOk);
  // In the file, &, < and > appear in their escaped forms.
  EXPECT_NE(ReadAll(folder / "esc.ini").find("<key>Application</key><string>A&amp;B &lt;C&gt;"),
            std::string::npos);

  LIniFileManager fresh;
  IniFileHandle back = 0;
  // An empty version reads from the root; the application "Lost" does not overwrite the stored
  // name.
  ASSERT_EQ(fresh.OpenFile(W(Path("esc.ini")), WideString(), W("Lost"), back), kIniFileOk);
  WideString text;
  std::int32_t n = 0;
  EXPECT_EQ(fresh.GetString(back, W("Application"), WideString(), text), kIniFileOk);
  EXPECT_EQ(N(text), odd);
  EXPECT_EQ(fresh.GetString(back, W("1_0_0.Value"), WideString(), text), kIniFileOk);
  EXPECT_EQ(N(text), odd);
  // The key is addressed under the 1_0_0 prefix followed by the odd text.
  EXPECT_EQ(fresh.GetInt(back, W("1_0_0." + odd), 0, n), kIniFileOk);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(fresh.GetArrayString(back, W("1_0_0.L"), 0, text), kIniFileOk);
  EXPECT_EQ(N(text), "\r\n<x>");
  fresh.CloseAll();
}

// Three inputs: a document cut off before it ends, an empty file, and text that is not XML.
TEST_F(IniFileManagerTest, DamagedOrEmptyFileStartsAfresh) {
  for (const char* damaged : {"<dict><key>Old</key><integer>1</integer>", "", "not xml at all"}) {
    SCOPED_TRACE(damaged);
    WriteAll(folder / "bad.ini", damaged);
    testing::internal::CaptureStderr(); // the parser reports the damage there
    const IniFileHandle h = Open("bad.ini", "Fresh");
    // The captured text is discarded unchecked; only the key lookups decide the test.
    testing::internal::GetCapturedStderr();
    // Nothing is taken from a damaged file, not even the Old key that the first input holds before
    // it breaks off.
    EXPECT_FALSE(manager->KeyExists(h, W("Old")));
    // Opening does not write; the next save replaces the damaged file.
    EXPECT_EQ(ReadAll(folder / "bad.ini"), damaged);
    EXPECT_EQ(manager->SetInt(h, W("New"), 2), kIniFileOk);
    EXPECT_EQ(manager->CloseFile(h, true), kIniFileOk);
    const std::string written = ReadAll(folder / "bad.ini");
    // rfind(kHeader, 0) == 0 checks that the written file starts with the header.
    EXPECT_EQ(written.rfind(kHeader, 0), 0u);
    // Application holds the name given at this open, since nothing was loaded from the file.
    EXPECT_NE(written.find("<key>Application</key><string>Fresh</string>"), std::string::npos);
    EXPECT_NE(written.find("<key>New</key><integer>2</integer>"), std::string::npos);
  }
}

// Lowers the largest file this process may write, the way a full disk stops a write.
class FileSizeLimit {
public:
  // SIGXFSZ is ignored first so that a write past the limit fails with an error instead of the
  // signal's default action ending the process. The limit is applied only if the old one could be
  // read, and mActive records whether both steps succeeded.
  explicit FileSizeLimit(std::uint64_t bytes) {
    mHandler = std::signal(SIGXFSZ, SIG_IGN);
    mActive = Platform::GetFileSizeLimit(mOld) && Platform::SetFileSizeLimit(bytes);
  }
  // The old limit is restored only when it was changed, and then the saved signal handler goes
  // back.
  ~FileSizeLimit() {
    if (mActive)
      (void)Platform::SetFileSizeLimit(mOld);
    std::signal(SIGXFSZ, mHandler);
  }
  // Tests assert this, because without the limit the save would succeed and the failure checks
  // would mean nothing.
  bool Active() const { return mActive; }

private:
  // The limit in force before construction, restored by the destructor.
  std::uint64_t mOld = 0;
  // The handler that std::signal returned, put back on destruction.
  void (*mHandler)(int) = nullptr;
  // True only if reading the old limit and setting the new one both succeeded.
  bool mActive = false;
};

// Makes a save fail with a file size limit and then with a blocked folder, and checks that nothing
// on disk changes and the document stays modified.
TEST_F(IniFileManagerTest, FailedSaveKeepsThePreviousFileAndStaysModified) {
  const IniFileHandle h = Open("UserSettings.ini");
  EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 1), kIniFileOk);
  ASSERT_EQ(manager->SaveFile(h), kIniFileOk);
  const std::string previous = ReadAll(folder / "UserSettings.ini");

  // A 200000-byte value makes the document far larger than the 4096-byte limit set below.
  EXPECT_EQ(manager->SetString(h, W("Big"), W(std::string(200000, 'x'))), kIniFileOk);
  {
    FileSizeLimit full(4096);
    ASSERT_TRUE(full.Active());
    EXPECT_EQ(manager->SaveFile(h), kIniFileFailed);
    EXPECT_EQ(manager->SaveFile(h), kIniFileFailed); // still modified: it tries again
  }
  // The earlier file is untouched, and the next line shows that no temporary file was left beside
  // it.
  EXPECT_EQ(ReadAll(folder / "UserSettings.ini"), previous);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // With room again the same save goes through.
  EXPECT_EQ(manager->SaveFile(h), kIniFileOk);
  // The whole large value is present after the retry, so nothing modified was lost between the
  // failed saves.
  EXPECT_NE(ReadAll(folder / "UserSettings.ini").find(std::string(200000, 'x')), std::string::npos);

  // A folder that cannot hold the file (its parent is a regular file, which stops
  // even a privileged user): -1 from saving and from closing with save.
  WriteAll(folder / "plain", "x");
  // Opening still succeeds even though "plain" is a regular file and cannot be a folder.
  const IniFileHandle blocked = Open("plain/Settings.ini");
  EXPECT_EQ(manager->SetInt(blocked, W("DeviceModel"), 2), kIniFileOk);
  EXPECT_EQ(manager->SaveFile(blocked), kIniFileFailed);
  // Closing with save reports the failure yet still closes the handle, as the next line shows.
  EXPECT_EQ(manager->CloseFile(blocked, true), kIniFileFailed);
  EXPECT_EQ(manager->SaveFile(blocked), kIniFileNoSuchHandle); // closed all the same
  const IniFileHandle again = Open("plain/Settings.ini");
  EXPECT_EQ(manager->SetInt(again, W("DeviceModel"), 2), kIniFileOk);
  EXPECT_EQ(manager->CloseAll(), kIniFileOk); // the failure is ignored there
  // The regular file in the way is left as it was.
  EXPECT_EQ(ReadAll(folder / "plain"), "x");
}

// Checks the file modes saved files get and how saving through symbolic links behaves.
TEST_F(IniFileManagerTest, SavingKeepsPermissionsAndLinks) {
  // A new file gets what a plain create gives here (0666 less the umask).
  WriteAll(folder / "plain.bin", "x");
  // This mode is the reference for what a newly created file gets here.
  const fs::perms plain = fs::status(folder / "plain.bin").permissions();
  const IniFileHandle fresh = Open("New.ini");
  EXPECT_EQ(manager->SetInt(fresh, W("DeviceModel"), 1), kIniFileOk);
  ASSERT_EQ(manager->SaveFile(fresh), kIniFileOk);
  EXPECT_EQ(fs::status(folder / "New.ini").permissions(), plain);

  // An existing file keeps its own, whatever they are.
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Each mode is set on the existing file before the next save, and that save must keep it:
    // owner read/write, then owner all plus group and others read.
    fs::permissions(folder / "New.ini", mode);
    // Writing the mode value makes each pass a real change; an unmodified document would not be
    // written, and the mode check would then pass without a save.
    EXPECT_EQ(manager->SetInt(fresh, W("DeviceModel"), static_cast<std::int32_t>(mode)), kIniFileOk);
    ASSERT_EQ(manager->SaveFile(fresh), kIniFileOk);
    EXPECT_EQ(fs::status(folder / "New.ini").permissions(), mode);
  }

  // Through a link (relative, in another folder) the target is saved and the link stays.
  fs::create_directory(folder / "real");
  // The link target exists beforehand and holds an empty root dict.
  WriteAll(folder / "real" / "Settings.ini", kHeader + "<dict/>\n</plist>\n");
  // The relative target is resolved from the link's own folder, so it points to real/Settings.ini.
  fs::create_symlink(fs::path("real") / "Settings.ini", folder / "Linked.ini");
  const IniFileHandle linked = Open("Linked.ini");
  EXPECT_EQ(manager->SetInt(linked, W("DeviceModel"), 3), kIniFileOk);
  ASSERT_EQ(manager->SaveFile(linked), kIniFileOk);
  EXPECT_TRUE(fs::is_symlink(folder / "Linked.ini"));
  EXPECT_NE(ReadAll(folder / "real" / "Settings.ini").find("<integer>3</integer>"), std::string::npos);
  // The target's folder holds only Settings.ini afterwards, so no temporary file was left there.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), fs::directory_iterator()), 1);

  // A link whose target does not exist yet: the target is made, the link kept.
  fs::create_symlink("Later.ini", folder / "Dangling.ini");
  // The link points to Later.ini, which does not exist yet.
  const IniFileHandle dangling = Open("Dangling.ini");
  EXPECT_EQ(manager->SetInt(dangling, W("DeviceModel"), 4), kIniFileOk);
  ASSERT_EQ(manager->SaveFile(dangling), kIniFileOk);
  EXPECT_TRUE(fs::is_symlink(folder / "Dangling.ini"));
  // The target is created in the link's folder under the link's target name.
  EXPECT_NE(ReadAll(folder / "Later.ini").find("<integer>4</integer>"), std::string::npos);
}

// Checks that a file whose mode allows neither read nor write is not replaced through the writable
// folder.
TEST_F(IniFileManagerTest, AFileThatMayNotBeWrittenIsNotReplaced) {
  // The user may neither read nor write the file but may write the folder: it opens
  // as a new document, and saving that must not put it in the old file's place.
  const std::string path = Path("Locked.ini");
  const std::string original =
      "<dict><key>1_0_0</key><dict><key>DeviceModel</key><integer>4</integer></dict></dict>";
  WriteAll(path, original);
  // The file gets no permissions at all, while the folder allows everything.
  fs::permissions(path, fs::perms::none);
  fs::permissions(folder, fs::perms::all);
  // Privileges override the file's mode (the platform's tests cover that case with an
  // unprivileged child process).
  if (std::ofstream(path, std::ios::app))
    GTEST_SKIP() << "privileged: the file's mode does not stop this user";

  LIniFileManager store;
  IniFileHandle h = 0;
  // The unreadable file still opens, as a new empty document.
  ASSERT_EQ(store.OpenFile(W(path), W("1.0.0"), W("App"), h), kIniFileOk);
  EXPECT_EQ(store.SetInt(h, W("DeviceModel"), 1), kIniFileOk);
  EXPECT_EQ(store.SaveFile(h), kIniFileFailed);
  EXPECT_EQ(store.CloseFile(h, true), kIniFileFailed);
  // Read and write permission is given back to the owner so the file's content can be compared.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadAll(path), original);
  // The folder still holds only Locked.ini: the failed save left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A FIFO, a folder and, where one can be made, a character device are each reached through a
// settings link; opening yields defaults, saves fail, and none of the nodes is touched.
TEST_F(IniFileManagerTest, ASettingsFileThatIsNoRegularFileKeepsItsDefaultsInMemory) {
  using test::NodeKind;
  // Pairs a node's name with the kind it must still have after the attempts.
  struct Case {
    std::string name;
    NodeKind kind;
  };
  std::vector<Case> cases{{"fifo", NodeKind::kFifo}, {"dir", NodeKind::kFolder}};
  ASSERT_TRUE(test::MakeFifo(Path("fifo")));
  fs::create_directory(folder / "dir");
  // A character device cannot be made everywhere, so that case is added only when creation
  // succeeds.
  if (test::MakeNullDevice(Path("device")))
    cases.push_back({"device", NodeKind::kCharacterDevice});
  else
    std::cout << "no character device could be made here: it is left out\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reached through a link, as a settings file made into a link to a node elsewhere would be.
    const std::string settings = c.name + "-UserSettings.ini";
    // The link target is relative and names the node in the same folder.
    fs::create_symlink(c.name, folder / settings);
    // The entry count before opening is compared after CloseAll to show that no file was added.
    const std::size_t entries =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    IniFileHandle h = 0;
    ASSERT_EQ(manager->OpenFile(W(Path(settings)), W("1.0.0"), W("Fresh"), h), kIniFileOk);
    std::int32_t model = -1;
    // The node could not be read as a document, so the fallback 7 comes back.
    EXPECT_EQ(manager->GetInt(h, W("DeviceModel"), 7, model), kIniFileOk);
    EXPECT_EQ(model, 7);
    // The run goes on with what it set, in memory only.
    EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 2), kIniFileOk);
    // The node is not a regular file, so the save fails.
    EXPECT_EQ(manager->SaveFile(h), kIniFileFailed);
    // The failed save does not drop the value, which is still 2 in memory.
    EXPECT_EQ(manager->GetInt(h, W("DeviceModel"), 7, model), kIniFileOk);
    EXPECT_EQ(model, 2);
    // CloseAll returns kIniFileOk even though its save of this document fails.
    EXPECT_EQ(manager->CloseAll(), kIniFileOk);
    // The node keeps its kind and the link stays a link, so the save did not replace either of
    // them.
    EXPECT_EQ(test::KindOfNode(Path(c.name)), c.kind);
    EXPECT_EQ(test::KindOfNode(Path(settings)), NodeKind::kLink);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())),
              entries);
  }
  // The folder case must not have received any file.
  EXPECT_TRUE(fs::is_empty(folder / "dir"));
}

// Checks that a path holding a byte that is not UTF-8 is opened and saved under exactly those
// bytes, and that text which cannot name a path is refused.
TEST_F(IniFileManagerTest, APathThatIsNoUtf8IsOpenedAndSavedByItsOwnBytes) {
  WideString path;
  // PathTextFromBytes turns the raw path bytes into the store's wide path text.
  ASSERT_TRUE(PathTextFromBytes(Path("User\xE9.ini"), path));
  IniFileHandle h = 0;
  ASSERT_EQ(manager->OpenFile(path, W("1.0.0"), W("App"), h), kIniFileOk);
  EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 3), kIniFileOk);
  EXPECT_EQ(manager->CloseFile(h, true), kIniFileOk);
  // The file exists under the raw byte name, and no other entry was created.
  EXPECT_NE(ReadAll(folder / "User\xE9.ini").find("<integer>3</integer>"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // A text that names no path opens nothing.
  WideString noPath;
  // A lone UTF-16 high surrogate has no byte encoding, so this text cannot be turned into a path.
  noPath.AssignChars(u"/tmp/\xD800");
  EXPECT_EQ(manager->OpenFile(noPath, W("1.0.0"), W("App"), h), kIniFileFailed);
  // The failed open resets the handle to 0, even though it still held the closed handle.
  EXPECT_EQ(h, 0u);
}

// Checks the read limit XNode::kMaxFileSize: a larger file is not parsed and opens as a new
// document, and a file of exactly the limit is read.
TEST_F(IniFileManagerTest, ASettingsFileOverTheLimitIsNotReadAndStartsAfresh) {
  // A sparse gigabyte: reading it would take a gigabyte of memory and many seconds.
  WriteAll(folder / "Huge.ini",
           kHeader + "<dict><key>1_0_0</key><dict><key>DeviceModel</key><integer>4</integer>");
  // The file is extended to 1 << 30 = 1073741824 bytes, far beyond the limit.
  fs::resize_file(folder / "Huge.ini", std::uint64_t{1} << 30);
  const IniFileHandle huge = Open("Huge.ini", "Fresh");
  EXPECT_FALSE(manager->KeyExists(huge, W("DeviceModel")));
  // The huge file keeps its size, because opening does not write.
  EXPECT_EQ(fs::file_size(folder / "Huge.ini"), std::uint64_t{1} << 30) << "opening writes nothing";

  // At the limit a file is read.
  std::string document = kHeader + "<dict><key>1_0_0</key><dict><key>DeviceModel</key><integer>4</integer>"
                                   "</dict></dict>\n</plist>\n";
  // Spaces are inserted right after the header, where XML allows whitespace, so the document grows
  // to the limit exactly; a document of N bytes receives kMaxFileSize − N spaces.
  document.insert(kHeader.size(), XNode::kMaxFileSize - document.size(), ' ');
  ASSERT_EQ(document.size(), XNode::kMaxFileSize);
  WriteAll(folder / "Full.ini", document);
  const IniFileHandle full = Open("Full.ini");
  std::int32_t model = 0;
  EXPECT_EQ(manager->GetInt(full, W("DeviceModel"), 0, model), kIniFileOk);
  EXPECT_EQ(model, 4);
  // One byte over the limit and the same content is not read.
  WriteAll(folder / "Over.ini", document + " ");
  const IniFileHandle over = Open("Over.ini");
  EXPECT_FALSE(manager->KeyExists(over, W("DeviceModel")));
}

// Checks that keys nested deeper than XNode::kMaxDepth allows are refused, so every document the
// store holds can still be saved and read back.
TEST_F(IniFileManagerTest, KeysTooDeepForAFileAreRefused) {
  const IniFileHandle h = Open("deep.ini");
  // The prefix is one level; a file holds 63 below its root.
  std::string deepest = "k";
  // i runs from 1 to kMaxDepth − 2, so deepest ends up with kMaxDepth − 1 parts, each "k".
  for (int i = 1; i < XNode::kMaxDepth - 1; ++i)
    deepest += ".k";
  EXPECT_EQ(manager->SetInt(h, W(deepest), 1), kIniFileOk);
  // One more part is refused, and so is an array index on the deepest key.
  EXPECT_EQ(manager->SetInt(h, W(deepest + ".k"), 1), kIniFileFailed);
  EXPECT_EQ(manager->SetString(h, W(deepest + "[0]"), W("x")), kIniFileFailed);
  // The key itself fits, but its array items would sit one level below it.
  EXPECT_EQ(manager->SetArrayString(h, W(deepest), 0, W("x")), kIniFileFailed); // its items would be too deep
  // substr(2) drops the leading "k.", leaving kMaxDepth − 2 parts, so the array's items fit.
  EXPECT_EQ(manager->SetArraySize(h, W(deepest.substr(2)), 1), kIniFileOk);
  EXPECT_EQ(manager->SetInt(h, W("Other"), 5), kIniFileOk);
  // So the file can always be saved, and reads back.
  EXPECT_EQ(manager->CloseFile(h, true), kIniFileOk);
  const IniFileHandle back = Open("deep.ini");
  EXPECT_EQ(Int(back, "Other"), 5);
  std::int32_t count = 0;
  // The array on the shortened key survives the save and the reload with its one item.
  EXPECT_EQ(manager->GetArrayCount(back, W(deepest.substr(2)), count), kIniFileOk);
  EXPECT_EQ(count, 1);
  manager->CloseAll();
}

// ---------------------------------------------------------------------------
// Python's plistlib as the peer

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Single quotes make the shell pass a path containing spaces as one word.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the helper script in the given mode on the given path with python3, then returns what it
// printed to stdout; status receives std::system's result, which is 0 on success.
std::string RunPeer(const std::string& mode, const std::string& path, int& status) {
  // QZ_TESTS_DIR is the tests folder, and the script lies under it.
  const std::string script = (fs::path(QZ_TESTS_DIR) / "QZFramework/Utilities/Storage/plist_interop.py").string();
  const std::string command = "python3 " + Quoted(script) + " " + mode + " " + Quoted(path);
  // The peer's output goes to a file beside the document, read back once it ends.
  const std::string outputPath = path + ".peer-output";
  // stdout is redirected into a file beside the document, and that file is read back once the
  // command has ended.
  status = std::system((command + " > " + Quoted(outputPath)).c_str());
  std::string output = ReadAll(outputPath);
  std::error_code ignored;
  // The error_code overload reports a failure to remove the file instead of throwing.
  fs::remove(outputPath, ignored);
  return output;
}

// Writes values with awkward text and extreme numbers, then checks Python's JSON dump of the saved
// file.
TEST_F(IniFileManagerTest, PythonReadsWhatTheStoreWrites) {
  if (!HavePython())
    GTEST_SKIP() << "python3 is not installed";
  const IniFileHandle h = Open("ToPython.ini", "Pellan & Vorn <Editor>");
  EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 1), kIniFileOk);
  // This is INT32_MIN, written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int.
  EXPECT_EQ(manager->SetInt(h, W("Negative"), -2147483647 - 1), kIniFileOk);
  EXPECT_EQ(manager->SetString(h, W("Name"), W("Grüße & <€> \"😀\"")), kIniFileOk);
  EXPECT_EQ(manager->SetString(h, W("Nested.Inner.Deep"), W("yes")), kIniFileOk);
  EXPECT_EQ(manager->SetArrayString(h, W("Recent"), 2, W("c.prg")), kIniFileOk);
  // A size of 0 on a missing key creates an empty array, which the dump shows as [].
  EXPECT_EQ(manager->SetArraySize(h, W("Empty"), 0), kIniFileOk);
  ASSERT_EQ(manager->SaveFile(h), kIniFileOk);

  int status = 0;
  const std::string json = RunPeer("dump", Path("ToPython.ini"), status);
  // On failure, the peer's output is printed to help find the cause.
  ASSERT_EQ(status, 0) << json;
  // The dump lists keys in sorted order and escapes non-ASCII characters, the emoji appearing as a
  // surrogate pair; the two unset Recent items come out as empty strings.
  EXPECT_EQ(json,
            "{\"1_0_0\": {\"DeviceModel\": 1, \"Empty\": [], \"Name\": \"Gr\\u00fc\\u00dfe & <\\u20ac> "
            "\\\"\\ud83d\\ude00\\\"\", \"Negative\": -2147483648, \"Nested\": {\"Inner\": {\"Deep\": \"yes\"}}, "
            "\"Recent\": [\"\", \"\", \"c.prg\"]}, \"Application\": \"Pellan & Vorn <Editor>\"}\n");
  manager->CloseAll();
}

// The helper script writes a file, the store reads it and changes one value, and Python must then
// read it back with all other values unchanged.
TEST_F(IniFileManagerTest, StoreReadsWhatPythonWrites) {
  if (!HavePython())
    GTEST_SKIP() << "python3 is not installed";
  int status = 0;
  const std::string output = RunPeer("write", Path("FromPython.ini"), status);
  ASSERT_EQ(status, 0) << output;

  // Opened with the 1.0.0 prefix, so the script's values are found under 1_0_0.
  const IniFileHandle h = Open("FromPython.ini", "Unused");
  {
    // A second manager is used to read the root, because opening the same path in the fixture's
    // manager would only return the prefixed handle with kIniFileAlreadyOpen.
    LIniFileManager atRoot;
    IniFileHandle root = 0;
    WideString application;
    ASSERT_EQ(atRoot.OpenFile(W(Path("FromPython.ini")), WideString(), W("Unused"), root), kIniFileOk);
    EXPECT_EQ(atRoot.GetString(root, W("Application"), WideString(), application), kIniFileOk);
    EXPECT_EQ(N(application), "Interop");
    atRoot.CloseAll();
  }
  EXPECT_EQ(Int(h, "DeviceModel"), 2);
  EXPECT_EQ(Int(h, "Negative"), -17);
  EXPECT_EQ(Int(h, "Ratio"), 2); // truncated toward zero
  // Booleans read as integers: true as 1, and false as 0 rather than the fallback.
  EXPECT_EQ(Int(h, "Flag"), 1);
  EXPECT_EQ(Int(h, "Off", 9), 0);
  EXPECT_EQ(Str(h, "Name"), "Grüße & <Ünïcödé> 😀");
  // The lookup ignores case, so the lowercase dotted key finds the nested value.
  EXPECT_EQ(Str(h, "nested.inner.deep"), "yes");

  std::int32_t count = 0;
  WideString text;
  // An empty key addresses the prefix dict itself, which holds eight entries.
  EXPECT_EQ(manager->GetChildCount(h, WideString(), count), kIniFileOk);
  EXPECT_EQ(count, 8);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(manager->GetChildName(h, WideString(), i, text), kIniFileOk);
    names.push_back(N(text));
  }
  // The names come back in this order, the same order as the keys of the dict.
  EXPECT_EQ(names, (std::vector<std::string>{"DeviceModel", "Flag", "Name", "Negative", "Nested", "Off", "Ratio",
                                             "Recent"}));
  EXPECT_EQ(manager->GetArrayCount(h, W("Recent"), count), kIniFileOk);
  ASSERT_EQ(count, 3);
  const char* expected[] = {"/a/b.prg", "ä", ""};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(manager->GetArrayString(h, W("Recent"), i, text), kIniFileOk);
    EXPECT_EQ(N(text), expected[i]);
  }

  // Changed and written back, Python still reads all of it.
  EXPECT_EQ(manager->SetInt(h, W("DeviceModel"), 3), kIniFileOk);
  // Closing with save writes the whole document, including the values it only read.
  EXPECT_EQ(manager->CloseFile(h, true), kIniFileOk);
  const std::string json = RunPeer("dump", Path("FromPython.ini"), status);
  ASSERT_EQ(status, 0) << json;
  EXPECT_NE(json.find("\"DeviceModel\": 3"), std::string::npos) << json;
  // Values the store only read keep their types: the boolean stays true and the real stays 2.75,
  // even though they read as integers through the store.
  EXPECT_NE(json.find("\"Flag\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Ratio\": 2.75"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Recent\": [\"/a/b.prg\", \"\\u00e4\", \"\"]"), std::string::npos) << json;
}

} // namespace
} // namespace QZ
