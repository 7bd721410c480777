// Program files: the default program's file byte for byte and back, the reader's refusals (each leaving the
// program as it was), the load notifications and the global load, the load messages, the saved folder, and
// saves that fail without harming the old file.

#include "UI/DriverCommon/PresetManager.h"

#include "Support/Platform/SpecialFiles.h"
#include "QZFramework/Application/FileDialog.h"
#include "QZFramework/Utilities/Storage/IniFileManager.h"
#include "QZFramework/Utilities/Storage/PathText.h"
#include "QZFramework/Utilities/Storage/WrapperStringable.h"
#include "Support/TempFolder.h"
#include "UI/DriverCommon/ProgramTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace QZ {
namespace {

using test::Bytes;

// Checks the program file reader and writer of LPresetManager against files built byte by byte.
// Word, Header and Record build the little-endian layout: a 12-byte header and, per parameter, a
// record of six 32-bit words followed by the value. The fixture builds on the shared program test
// application for the engine's values, the fake message boxes and the app's settings, and adds a
// manager and a temporary folder. Each test writes bytes or engine values, runs a save or load,
// and compares the engine's values or the file's bytes with what it expects. The refusal table
// expects every rejected file to leave all engine values unchanged.
void Word(Bytes& bytes, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

// Three words: the version, then the two device words. The defaults (1, 0, 0) are what the default
// file's first 12 bytes equal.
Bytes Header(std::uint32_t version = 1, std::uint32_t device1 = 0, std::uint32_t device2 = 0) {
  Bytes bytes;
  Word(bytes, version);
  Word(bytes, device1);
  Word(bytes, device2);
  return bytes;
}

// A record as the writer makes it, with a byte-buffer value; type and length may be given otherwise.
Bytes Record(std::uint32_t index, const Bytes& value, std::uint32_t flags = 0, std::uint32_t type = 14) {
  Bytes bytes;
  // The record length counts the six words (24 bytes) plus the value, so a one-byte value gives 25
  // and the two-byte tempo 26.
  Word(bytes, static_cast<std::uint32_t>(value.size()) + 24);
  Word(bytes, flags);
  Word(bytes, index);
  // The value length counts the last three words plus the value: 13 for one byte, 14 for two.
  Word(bytes, static_cast<std::uint32_t>(value.size()) + 12);
  Word(bytes, 1);
  Word(bytes, type);
  bytes.insert(bytes.end(), value.begin(), value.end());
  return bytes;
}

// Concatenates the parts in order; used to put a header and records into one file image.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Parameter 10, the tempo, is the only two-byte value, led by 0x01; every other parameter takes
// one byte.
Bytes ValueOf(std::uint32_t index, std::uint8_t byte) { return index == 10 ? Bytes{0x01, byte} : Bytes{byte}; }

class PresetManagerTest : public test::ProgramTestApp {
protected:
  void SetUp() override {
    ProgramTestApp::SetUp();
    // The manager is made fresh for each test and must report itself created before any save or
    // load.
    mManager = LPresetManager::Create();
    ASSERT_TRUE(mManager->IsCreated());
  }
  void TearDown() override {
    // The manager is released before the base TearDown, while the application it belongs to still
    // exists.
    mManager = RCPtr<LPresetManager>();
    ProgramTestApp::TearDown();
  }

  WideString PathOf(const std::string& name) const { return test::WideOf(mTemp.File(name)); }
  // Each call overwrites the same input file, so the cases never see each other's bytes.
  LPresetManager::LoadResult Load(const Bytes& bytes) {
    mTemp.Write("in.pellanvorn", bytes);
    return mManager->LoadPresetFile(PathOf("in.pellanvorn"));
  }

  test::TempFolder mTemp;
  RCPtr<LPresetManager> mManager;
};

TEST_F(PresetManagerTest, TheDefaultProgramIsWrittenByteForByteAndReadsBack) {
  ASSERT_EQ(mManager->SavePresetFile(PathOf("default.pellanvorn")), S_OK);
  const std::string file = test::ReadAll(mTemp.File("default.pellanvorn"));
  // 313 = the 12-byte header + 11 one-byte records of 25 bytes + the 26-byte tempo record.
  ASSERT_EQ(file.size(), 313u);
  const Bytes bytes(file.begin(), file.end());
  // The default program writes version 1 and both device words 0.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), Header());
  // The first record: MIDI channel byte 0.
  EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 37),
            (Bytes{0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0, 0, 0, 1, 0, 0, 0, 0x0E, 0, 0, 0, 0x00}));
  // The tempo record (index 10, the eleventh): 112 as 00 70.
  const auto tempo = bytes.begin() + 12 + 10 * 25;
  // The tempo record starts after ten 25-byte records, at 12 + 250.
  EXPECT_EQ(Bytes(tempo, tempo + 26), (Bytes{0x1A, 0, 0, 0, 0, 0, 0, 0,    0x0A, 0, 0, 0,    0x0E,
                                             0,    0, 0, 1, 0, 0, 0, 0x0E, 0,    0, 0, 0x00, 0x70}));

  const std::vector<Bytes> saved = EngineValues();
  // All twelve parameters are moved off the default first, so the load's effect on each one is
  // visible.
  for (std::int32_t id = 0; id < 12; ++id)
    SetEngineValue(id, id == 10 ? Bytes{0x01, 0x2C} : Bytes{static_cast<std::uint8_t>(id + 1)});
  EXPECT_EQ(mManager->LoadPresetFile(PathOf("default.pellanvorn")), LPresetManager::LoadOk);
  EXPECT_EQ(EngineValues(), saved);
}

TEST_F(PresetManagerTest, RecordsInAnyOrderOrASubsetSetJustTheirParameters) {
  Bytes reversed = Header();
  // Counts i from 11 down to 0: the test of i-- > 0 runs before the body, so the loop stops after
  // i reaches 0.
  for (std::uint32_t i = 12; i-- > 0;)
    reversed = Join({reversed, Record(i, ValueOf(i, static_cast<std::uint8_t>(0x10 + i)))});
  ASSERT_EQ(Load(reversed), LPresetManager::LoadOk);
  std::vector<Bytes> expected;
  for (std::uint8_t i = 0; i < 12; ++i)
    expected.push_back(ValueOf(i, static_cast<std::uint8_t>(0x10 + i)));
  EXPECT_EQ(EngineValues(), expected);

  // Only parameters 4 and 0 change; the rest keep the values of the reversed load.
  ASSERT_EQ(Load(Join({Header(), Record(4, {0x01}), Record(0, {0x05})})), LPresetManager::LoadOk);
  expected[4] = {0x01};
  expected[0] = {0x05};
  EXPECT_EQ(EngineValues(), expected);

  // An index that names no parameter goes to the engine, which refuses it.
  ASSERT_EQ(Load(Join({Header(), Record(12, {0x07})})), LPresetManager::LoadOk);
  EXPECT_EQ(EngineValues(), expected);
}

TEST_F(PresetManagerTest, ARefusedFileLeavesTheProgramAsItWas) {
  const Bytes good = Record(0, {0x09});
  Bytes lengthAll = Record(1, {0x01});
  // The record's length word becomes 0xFFFFFFFF, far beyond the file.
  lengthAll[0] = lengthAll[1] = lengthAll[2] = lengthAll[3] = 0xFF;
  const Bytes second = Record(1, {0x01});
  Bytes hiddenBytes = Record(1, {0x01, 0x02});
  // Byte 12 is the low byte of the value-length word, which Record sets to 2 + 12 = 14.
  hiddenBytes[12] = 13; // the value claims one byte of the record's two
  struct Case {
    const char* name;
    Bytes file;
    LPresetManager::LoadResult result;
  };
  // Each case but the four version and device ones has a good record first, so a refusal must also
  // undo, or never apply, the record before it.
  const Case cases[] = {
      {"empty file", {}, LPresetManager::LoadCorrupt},
      {"header only", Header(), LPresetManager::LoadCorrupt},
      {"truncated header", Bytes{1, 0, 0, 0, 0, 0}, LPresetManager::LoadCorrupt},
      {"truncated record", Join({Header(), good, Bytes(second.begin(), second.end() - 3)}),
       LPresetManager::LoadCorrupt},
      {"three bytes after a record", Join({Header(), good, Bytes{1, 2, 3}}), LPresetManager::LoadCorrupt},
      {"length 3", Join({Header(), good, Bytes{3, 0, 0, 0}}), LPresetManager::LoadCorrupt},
      {"length 15", Join({Header(), good, Bytes{15, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}),
       LPresetManager::LoadCorrupt},
      {"length 0xFFFFFFFF", Join({Header(), good, lengthAll}), LPresetManager::LoadCorrupt},
      {"length 0", Join({Header(), good, Bytes(25, 0)}), LPresetManager::LoadCorrupt},
      {"flags 1", Join({Header(), good, Record(1, {0x01}, 1)}), LPresetManager::LoadCorrupt},
      {"a text value", Join({Header(), good, Record(1, {'a', 0}, 0, 15)}), LPresetManager::LoadCorrupt},
      {"two bytes for a one-byte parameter", Join({Header(), good, Record(1, {0x01, 0x02})}),
       LPresetManager::LoadCorrupt},
      {"one byte for the tempo", Join({Header(), good, Record(10, {0x70})}), LPresetManager::LoadCorrupt},
      {"bytes hidden after the value", Join({Header(), good, hiddenBytes}), LPresetManager::LoadCorrupt},
      {"byte 0x80", Join({Header(), good, Record(1, {0x80})}), LPresetManager::LoadCorrupt},
      {"tempo byte 0xF7", Join({Header(), good, Record(10, {0x00, 0xF7})}), LPresetManager::LoadCorrupt},
      {"version 0", Join({Header(0), good}), LPresetManager::LoadOlder},
      {"version 2", Join({Header(2), good}), LPresetManager::LoadNewer},
      {"device words (0, 1)", Join({Header(1, 0, 1), good}), LPresetManager::LoadWrongDevice},
      {"device words (1, 0), version 5", Join({Header(5, 1, 0), good}), LPresetManager::LoadWrongDevice},
  };
  // The values from before any case; every refused file, whatever its result, must leave them as
  // they are.
  const std::vector<Bytes> before = EngineValues();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.file), c.result);
    EXPECT_EQ(EngineValues(), before);
  }
  // A file that does not exist counts as corrupt.
  EXPECT_EQ(mManager->LoadPresetFile(PathOf("missing.pellanvorn")), LPresetManager::LoadCorrupt);
  // Larger than any program: refused unread.
  EXPECT_EQ(Load(Join({Header(), good, Bytes(LPresetManager::kMaxFileSize, 0)})), LPresetManager::LoadCorrupt);
  EXPECT_EQ(EngineValues(), before);
  EXPECT_TRUE(mBoxes->mShown.empty());
}

TEST_F(PresetManagerTest, ALoadIsAnnouncedBeforeAndAfterWithItsResult) {
  struct Listener : LNotificationClient {
    // Records each notification's ID and, when the payload is load data, its result. Returns 0 for
    // every notification.
    std::int32_t Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& n) override {
      const auto data = DynamicCast<LPresetFileLoadNotificationData>(n->GetPayload());
      seen.push_back(std::string(WideString(n->GetID()).ToNarrow().GetChars()) +
                     (data ? " " + std::to_string(data->GetResult()) : ""));
      return 0;
    }
    std::vector<std::string> seen;
  };
  const auto listener = MakeRCPtr<Listener>();
  listener->Subscribe(RCPtr<LNotificationDistributor>(mManager), kNidPresetFilePreLoad);
  listener->Subscribe(RCPtr<LNotificationDistributor>(mManager), kNidPresetFilePostLoad);
  EXPECT_EQ(Load(Join({Header(2), Record(0, {1})})), LPresetManager::LoadNewer);
  // The pre-load notification carries no result; the post-load one carries -2, the result of this
  // newer-version file.
  EXPECT_EQ(listener->seen, (std::vector<std::string>{"NID_PRESETFILE_PRE_LOAD", "NID_PRESETFILE_POST_LOAD -2"}));
  // Removes the listener's subscriptions before it and the manager are released.
  listener->UnsubscribeAll();
}

TEST_F(PresetManagerTest, TheGlobalLoadReadsAWrappedPathWithoutAMessage) {
  mTemp.Write("global.pellanvorn", Join({Header(), Record(2, {0x0B})}));
  const RCPtr<LNotificationCenter>& center = GetApplicationNotificationCenter();
  // The path reaches the manager wrapped in the notification's payload, through the application
  // center, with no dialog.
  ASSERT_TRUE(center->Notify(LNotification::Create(
                  kNidGlobalLoadControlPanelSettings,
                  LWrapperStringable<WideString>::Create(PathOf("global.pellanvorn")))) >= 0);
  EXPECT_EQ(EngineValues()[2], (Bytes{0x0B}));
  // Any other payload is handled by doing nothing.
  EXPECT_EQ(mManager->OnGlobalLoadControlPanelSettings(RCPtr<LNotificationDistributor>(),
                                                       LNotification::Create(kNidGlobalLoadControlPanelSettings)),
            1);
  EXPECT_TRUE(mBoxes->mShown.empty());
}

TEST_F(PresetManagerTest, LoadMessagesAreShownForTheLoadFailuresOnly) {
  // Nine results, only five of which may show a box. The boxes are compared in the order the calls
  // made them.
  for (std::int32_t result : {1, 0, -1, -2, -3, -4, -5, -6, E_FAIL})
    LPresetManager::ShowProgramFileLoadMessage(result);
  ASSERT_EQ(mBoxes->mShown.size(), 5u);
  const char* older = "Program file is not compatible with this vesion of the program editor";
  const char* newer = "Program file is not compatible with this version of the program editor";
  const std::vector<const char*> texts{older, newer, older, older, older};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mBoxes->mShown[i].text, texts[i]);
    EXPECT_EQ(mBoxes->mShown[i].caption, "Program File Load");
    EXPECT_EQ(mBoxes->mShown[i].style, 0x10u);
  }
}

TEST_F(PresetManagerTest, TheDialogsFolderIsStoredInTheUserSettings) {
  // A settings manager on a file in the temporary folder, put into the test app so the folder
  // lands in a file the test can read.
  const RCPtr<LIniFileManager> settings = MakeRCPtr<LIniFileManager>(1);
  ASSERT_EQ(settings->Reserved(0), kIniFileOk);
  IniFileHandle file = 0;
  ASSERT_EQ(settings->OpenFile(PathOf("UserSettings.ini"), WideString(u"1_0_0"), WideString(u"App"), file),
            kIniFileOk);
  mApp->mSettings = settings.Get();
  mApp->mUserFile = file;
  // The dialog only carries the folder; SaveLastPresetFolder takes it from there.
  const LFileDialog dialog(WideString(u"/home/user/programs"));
  LPresetManager::SaveLastPresetFolder(dialog);
  WideString stored;
  ASSERT_GE(settings->GetString(file, WideString(kSettingPresetLastFolderPath), WideString(), stored), 0);
  EXPECT_EQ(std::string(stored.ToNarrow().GetChars()), "/home/user/programs");
  // The app's raw pointer to the settings is cleared before the local holder goes out of scope,
  // and the file is closed without saving.
  mApp->mSettings = nullptr;
  mApp->mUserFile = 0;
  static_cast<void>(settings->CloseFile(file, false));
}

TEST_F(PresetManagerTest, AFailedSaveKeepsTheOldFile) {
  const std::string old = "the old program";
  test::WriteAll(mTemp.File("kept.pellanvorn"), old);

  // A value no file can hold: nothing is written.
  SetEngineValue(3, {0x01, 0x02});
  EXPECT_EQ(mManager->SavePresetFile(PathOf("kept.pellanvorn")), E_FAIL);
  EXPECT_EQ(test::ReadAll(mTemp.File("kept.pellanvorn")), old);
  SetEngineValue(3, {0x00});

  // A folder that cannot be written to.
  std::filesystem::permissions(mTemp.Path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // As root every folder is writable: the probe tells.
  const bool writable = std::ofstream(mTemp.File("probe")).good();
  // The folder check runs only when the probe could not write.
  if (!writable) {
    EXPECT_EQ(mManager->SavePresetFile(PathOf("kept.pellanvorn")), E_FAIL);
    EXPECT_EQ(test::ReadAll(mTemp.File("kept.pellanvorn")), old);
  }
  // Full permission is given back, since the steps below write into the folder again.
  std::filesystem::permissions(mTemp.Path(), std::filesystem::perms::owner_all);

  // A missing parent folder and an empty path both fail.
  EXPECT_EQ(mManager->SavePresetFile(test::WideOf(mTemp.File("no/such/folder.pellanvorn"))), E_FAIL);
  EXPECT_EQ(mManager->SavePresetFile(WideString()), E_FAIL);

  // Without an engine there is nothing to save or load into.
  SetAppEngine(RCPtr<LRootModuleEngine>());
  EXPECT_EQ(mManager->SavePresetFile(PathOf("kept.pellanvorn")), E_FAIL);
  EXPECT_EQ(Load(Join({Header(), Record(0, {1})})), LPresetManager::LoadTranslationFailure);
  EXPECT_EQ(test::ReadAll(mTemp.File("kept.pellanvorn")), old);
}

TEST_F(PresetManagerTest, ASaveNeverReplacesWhatIsNotARegularFile) {
  using test::NodeKind;
  struct Case {
    std::string name;
    NodeKind kind;
  };
  // A fifo and a folder are always made; a character device only where MakeNullDevice succeeds.
  std::vector<Case> cases{{"fifo", NodeKind::kFifo}, {"folder", NodeKind::kFolder}};
  ASSERT_TRUE(test::MakeFifo(mTemp.File("fifo")));
  std::filesystem::create_directory(mTemp.File("folder"));
  if (test::MakeNullDevice(mTemp.File("device")))
    cases.push_back({"device", NodeKind::kCharacterDevice});
  else
    std::cout << "no character device could be made here: it is left out\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = c.name + ".pellanvorn";
    // A relative link beside each node, named like a program file, points at it.
    std::filesystem::create_symlink(c.name, mTemp.File(link));
    // The folder's entry count before the saves; an unchanged count means no file, temporary or
    // other, was left behind.
    const auto entries = std::distance(std::filesystem::directory_iterator(mTemp.Path()), {});
    // The save is tried on the node itself and through the link, and both must fail without
    // replacing either.
    for (const std::string& target : {c.name, link}) {
      SCOPED_TRACE(target);
      EXPECT_EQ(mManager->SavePresetFile(PathOf(target)), E_FAIL);
      EXPECT_EQ(test::KindOfNode(mTemp.File(c.name)), c.kind);
      EXPECT_EQ(test::KindOfNode(mTemp.File(link)), NodeKind::kLink);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mTemp.Path()), {}), entries);
    }
  }
  // The folder node was never written into.
  EXPECT_TRUE(std::filesystem::is_empty(mTemp.File("folder")));
}

// A name as long as a folder takes (255 bytes), in one-byte and in two-byte characters.
TEST_F(PresetManagerTest, TheLongestNamesAreSavedAndLoaded) {
  std::string umlauts;
  for (int i = 0; i < 122; ++i)
    umlauts += "\xC3\xBC"; // ü
  // 244 'p's + ".pellanvorn" (11 bytes) = 255, and 122 two-byte 'ü's = 244 bytes, again 255.
  for (const std::string& name : {std::string(244, 'p') + ".pellanvorn", umlauts + ".pellanvorn"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(name.size(), 255u);
    // Made, then replaced.
    ASSERT_EQ(mManager->SavePresetFile(PathOf(name)), S_OK);
    SetEngineValue(0, {0x05});
    // The second save replaces the file the first one made.
    ASSERT_EQ(mManager->SavePresetFile(PathOf(name)), S_OK);
    const std::vector<Bytes> values = EngineValues();
    SetEngineValue(0, {0x06});
    EXPECT_EQ(mManager->LoadPresetFile(PathOf(name)), LPresetManager::LoadOk);
    EXPECT_EQ(EngineValues(), values);
    std::filesystem::remove(mTemp.File(name));
    EXPECT_TRUE(std::filesystem::is_empty(mTemp.Path())) << "no temporary is left";
  }
}

TEST_F(PresetManagerTest, PathsThatAreNoUtf8AreSavedAndLoadedByTheirOwnBytes) {
  for (const std::string name : {"victim\xFF.pellanvorn", "m\xE9.pellanvorn", "\xFE"}) {
    SCOPED_TRACE(name);
    test::WriteAll(mTemp.File("victim"), "the neighbour");
    WideString path;
    // PathTextFromBytes turns the raw name bytes into path text, which the save and load must turn
    // back into the same bytes.
    ASSERT_TRUE(PathTextFromBytes(mTemp.File(name), path));
    ASSERT_EQ(mManager->SavePresetFile(path), S_OK);
    std::vector<std::uint8_t> program;
    ASSERT_EQ(LPresetManager::BuildProgramFile(program), S_OK);
    const std::string saved = test::ReadAll(mTemp.File(name));
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), program);
    EXPECT_EQ(test::ReadAll(mTemp.File("victim")), "the neighbour");

    const std::vector<Bytes> values = EngineValues();
    SetEngineValue(0, {0x05});
    // Parameter 0 was changed after the save, so the load must bring back the saved values.
    EXPECT_EQ(mManager->LoadPresetFile(path), LPresetManager::LoadOk);
    EXPECT_EQ(EngineValues(), values);
  }
  // A text that names no path is refused before anything is touched.
  WideString noPath;
  // An unpaired high surrogate, which no UTF-16 text can turn into path bytes.
  noPath.AssignChars(u"\xD800x");
  EXPECT_EQ(mManager->SavePresetFile(noPath), E_FAIL);
  EXPECT_EQ(mManager->LoadPresetFile(noPath), LPresetManager::LoadCorrupt);
}

} // namespace
} // namespace QZ
