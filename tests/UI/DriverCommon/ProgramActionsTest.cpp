// The transfer actions: the box each manager result gets (over a scripted manager), a missing text, a
// manager that throws or is missing; and the round trip with the simulated controller in a running editor.

#include "UI/DriverCommon/ProgramActions.h"

#include "Panel/Main/Application.h"
#include "Panel/Main/ApplicationBaseWin.h"
#include "Platform/Folders/Folders.h"
#include "Platform/Midi/MidiSystem.h"
#include "Platform/Midi/SimulatedMidiSystem.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "Support/RunningEditor.h"
#include "Support/TempFolder.h"
#include "Support/WindowTestSupport.h"
#include "UI/DriverCommon/ProgramTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace QZ {
namespace {

// A manager that answers what the test says and talks to no port.
class ScriptedMidiManager : public LMidiManager {
public:
  // Both overrides go through Answer, so a test scripts each transfer by setting mResult or mThrow
  // before calling the action, and can read back the direction and program number each call
  // carried.
  std::int32_t GetPresetFromMidiDevice(std::int32_t program) override { return Answer("get", program); }
  std::int32_t SendPreset(std::int32_t program) override { return Answer("send", program); }

  // Returned unchanged by every call that does not throw; the tests compare the action's return
  // value against it.
  std::int32_t mResult = 0;
  // When true, every call throws a FailedResultException instead of returning, which the actions
  // are expected to report as E_FAIL with the MIDI error text.
  bool mThrow = false;
  // One entry per call, in call order, formed as direction and program, e.g. "get 5" or "send 3".
  std::vector<std::string> mCalls;

private:
  // The call is recorded before the throw check, so a throwing call still shows in mCalls.
  std::int32_t Answer(const char* what, std::int32_t program) {
    mCalls.push_back(std::string(what) + " " + std::to_string(program));
    if (mThrow)
      ThrowException<FailedResultException>("E_FAIL", "QZ::LMidiManager::GetPresetFromMidiDevice",
                                            "Engine\\PresetEditorCommon\\MidiManager", 566);
    return mResult;
  }
};

// Looks the key up in the same list the application's string table is built from, so expectations
// follow the English texts; an unknown key yields "missing " plus the key, which cannot equal any
// real caption or text.
std::string Text(const char* key) {
  for (const auto& [k, text] : test::ProgramMessageTexts()) {
    if (k == key)
      return text;
  }
  return "missing " + std::string(key);
}

// Each test gets a fresh scripted manager alongside the base fixture's application, engine and
// message-box fake.
class ProgramActionsTest : public test::ProgramTestApp {
protected:
  RCPtr<ScriptedMidiManager> mManager = MakeRCPtr<ScriptedMidiManager>();
};

TEST_F(ProgramActionsTest, EachResultGetsItsBox) {
  struct Case {
    bool send;
    std::int32_t result;
    const char* caption;
    const char* text;
  };
  // Get and send map results alike: 0 and 22 both give the success caption and text, -2 alone
  // gives the firmware text, and -1, -3, E_FAIL and (for send) E_NOTIMPL all give the MIDI error
  // text under the failed caption.
  const Case cases[] = {
      {false, 0, "LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", "LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT"},
      {false, 22, "LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", "LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT"},
      {false, -1, "LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", "LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
      {false, -2, "LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION",
       "LABEL_GET_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT"},
      {false, -3, "LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", "LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
      {false, E_FAIL, "LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", "LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
      {true, 0, "LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", "LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT"},
      {true, 22, "LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", "LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT"},
      {true, -1, "LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", "LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
      {true, -2, "LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION",
       "LABEL_SEND_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT"},
      {true, -3, "LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", "LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
      {true, E_NOTIMPL, "LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION",
       "LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
      {true, E_FAIL, "LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", "LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"},
  };
  for (const Case& c : cases) {
    // All cases share one test body, so the trace labels a failure with its case, e.g. "send -2".
    SCOPED_TRACE(std::string(c.send ? "send " : "get ") + std::to_string(c.result));
    // Cleared per case so the count check below sees only the box this call showed.
    mBoxes->mShown.clear();
    mManager->mResult = c.result;
    // Whatever box is picked, the action hands back the manager's result unchanged.
    EXPECT_EQ(c.send ? SendProgram(mManager, 3) : GetProgram(mManager, 5), c.result);
    ASSERT_EQ(mBoxes->mShown.size(), 1u);
    EXPECT_EQ(mBoxes->mShown[0].caption, Text(c.caption));
    EXPECT_EQ(mBoxes->mShown[0].text, Text(c.text));
    EXPECT_EQ(mBoxes->mShown[0].style, 0u);
  }
  // The first case is a get of program 5 and the last a send of program 3, so the first and last
  // recorded calls show that each action passed its program number through.
  EXPECT_EQ(mManager->mCalls.front(), "get 5");
  EXPECT_EQ(mManager->mCalls.back(), "send 3");
}

TEST_F(ProgramActionsTest, AMissingTextShowsNoBoxAndTheResultStands) {
  // Rebuilding without the get-failure text means a kMidiNoReply result, which otherwise shows the
  // MIDI error box, shows no box at all while GetProgram still returns it.
  MakeApp("LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT");
  mManager->mResult = kMidiNoReply;
  EXPECT_EQ(GetProgram(mManager, 1), kMidiNoReply);
  EXPECT_TRUE(mBoxes->mShown.empty());
  // A missing caption leaves the box without one.
  MakeApp("LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION");
  // 22 is one of the success results in the table above, so the send-success caption is the one
  // looked up.
  mManager->mResult = 22;
  EXPECT_EQ(SendProgram(mManager, 0), 22);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].caption, "");
  EXPECT_EQ(mBoxes->mShown[0].text, Text("LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT"));
}

TEST_F(ProgramActionsTest, AManagerThatThrowsOrIsMissingIsAMidiError) {
  // The engine's values are captured after arming the throw and before any call, so the final
  // comparison shows that none of these failures changes the engine.
  mManager->mThrow = true;
  const std::vector<test::Bytes> before = EngineValues();
  EXPECT_EQ(GetProgram(mManager, 2), E_FAIL);
  // A null manager pointer gives kMidiNoPort for either direction, without reaching any manager.
  EXPECT_EQ(GetProgram(RCPtr<LMidiManager>(), 2), kMidiNoPort);
  EXPECT_EQ(SendProgram(RCPtr<LMidiManager>(), 0), kMidiNoPort);
  // Without a running editor there is no manager either.
  EXPECT_EQ(SendProgram(4), kMidiNoPort);
  // Four failing calls, one box each: two gets first, then two sends, all carrying the MIDI error
  // text of their direction.
  ASSERT_EQ(mBoxes->mShown.size(), 4u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(mBoxes->mShown[i].text, Text("LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"));
  for (std::size_t i = 2; i < 4; ++i)
    EXPECT_EQ(mBoxes->mShown[i].text, Text("LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT"));
  EXPECT_EQ(EngineValues(), before);
}

// The editor running with the simulated controller, its string table given the program texts.
class ProgramActionsEditorTest : public ::testing::Test {
protected:
  // Config, data and documents folders are redirected under a temporary folder so the editor reads
  // and writes only there; mRuntime is a second temporary folder used as the instance folder and
  // removed in TearDown.
  void SetUp() override {
    ASSERT_TRUE(mSystem.IsStarted());
    Platform::SetFolderOverride(Platform::FolderKind::kConfigHome, (mTemp.Path() / "config").string());
    Platform::SetFolderOverride(Platform::FolderKind::kDataHome, (mTemp.Path() / "data").string());
    Platform::SetFolderOverride(Platform::FolderKind::kDocuments, (mTemp.Path() / "documents").string());
    mRuntime = test::MakeTempFolder("qzr");
    ASSERT_FALSE(mRuntime.empty());
  }
  void TearDown() override {
    // Overrides are cleared and the MIDI system StartWith replaced is put back, so later tests see
    // the platform defaults.
    Platform::SetFolderOverride(Platform::FolderKind::kConfigHome, std::nullopt);
    Platform::SetFolderOverride(Platform::FolderKind::kDataHome, std::nullopt);
    Platform::SetFolderOverride(Platform::FolderKind::kDocuments, std::nullopt);
    Platform::SetMidiSystem(mPreviousMidi);
    // Drains window events the editor left queued so they do not reach the next test.
    test::OffscreenWindowSystem::TakeWindowEvents();
    // remove_all reports failure through the error code instead of throwing, so a folder that
    // cannot be removed does not fail teardown.
    std::error_code ignored;
    std::filesystem::remove_all(mRuntime, ignored);
  }

  // Starts the editor with the MIDI backend and waits (idle passes running) for the controller's ports.
  std::unique_ptr<CEditorProcess> StartWith(const char* midi) {
    // SetMidiSystem hands back the system it replaces, kept so TearDown can restore it.
    mPreviousMidi = Platform::SetMidiSystem(Platform::CreateMidiSystem(midi));
    SEditorOptions options;
    options.mCommandLine = NarrowString("pellan_vorn_editor");
    options.mEnvironment.mScreenDpi = 96;
    options.mInstanceFolder = mRuntime.string();
    auto process = std::make_unique<CEditorProcess>(options);
    // EXPECT rather than ASSERT because this helper returns a value; a failed step is reported and
    // the process is still returned.
    EXPECT_TRUE(process->InitApplication());
    EXPECT_TRUE(process->InitInstance());
    EXPECT_TRUE(process->StartEditor());
    LApplication* app = process->GetApplication();
    // With no application the process is returned as is, and the test's ASSERT_NE on the
    // application stops it.
    if (!app)
      return process;
    // The English program texts go into the running application's string table, which is what the
    // caption checks in these tests compare against.
    for (const auto& [key, text] : test::ProgramMessageTexts())
      app->GetApplicationStringTable()->SetString(test::WideOf(key).GetChars(), test::WideOf(text));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Idle passes run every 20 ms until OpenDevicePorts stops returning a negative value, for at
    // most ten seconds; on timeout the process is returned anyway and the transfers then report
    // the failure.
    while (app->GetMidiManager()->OpenDevicePorts() < 0 && std::chrono::steady_clock::now() < deadline) {
      static_cast<void>(app->ProcessIdle(true));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return process;
  }

  // Declared first so it is constructed before the temporary folder and message-box fake; SetUp
  // asserts it started.
  test::OffscreenWindowSystem mSystem;
  test::TempFolder mTemp;
  std::filesystem::path mRuntime;
  test::ScopedFakeMessageBox mBoxes;
  std::shared_ptr<Platform::MidiSystem> mPreviousMidi;
};

// The record placed in the controller's slot 5 is fetched into the engine, then sent to slot 3, so
// it makes a full round trip through the engine.
TEST_F(ProgramActionsEditorTest, SlotFiveIsFetchedAndTheProgramStoredInSlotThree) {
  std::unique_ptr<CEditorProcess> process = StartWith("simulated");
  LApplication* app = process->GetApplication();
  ASSERT_NE(app, nullptr);
  auto simulated = std::dynamic_pointer_cast<Platform::SimulatedMidiSystem>(Platform::GetMidiSystem());
  ASSERT_TRUE(simulated);
  const Platform::SimulatedController::Record five = {0x03, 0x05, 0x0E, 0x01, 0x02, 0x03, 0x04,
                                                      0x05, 0x01, 0x01, 0x00, 0x78, 0x02};
  simulated->GetController().SetProgram(5, five);

  // Without a manager argument the action uses the running editor's manager.
  EXPECT_EQ(GetProgram(5), 0);
  EXPECT_EQ(test::EngineRecord(*app), test::Bytes(five.begin(), five.end()));
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].caption, "Retrieve Successful");

  // This send returns 22, which the scripted cases treat as success, matching the success caption
  // checked below.
  EXPECT_EQ(SendProgram(3), 22);
  const Platform::SimulatedController::Record three = simulated->GetController().GetProgram(3);
  EXPECT_EQ(test::Bytes(three.begin(), three.end()), test::Bytes(five.begin(), five.end()));
  ASSERT_EQ(mBoxes->mShown.size(), 2u);
  EXPECT_EQ(mBoxes->mShown[1].caption, "Send Success");
  process->ShutDown();
}

TEST_F(ProgramActionsEditorTest, ASilentControllerIsARetrieveError) {
  // The silent variant leaves the controller without replies, so the fetch ends in kMidiNoReply
  // and the engine record must stay as it was.
  std::unique_ptr<CEditorProcess> process = StartWith("simulated:silent");
  LApplication* app = process->GetApplication();
  ASSERT_NE(app, nullptr);
  const test::Bytes before = test::EngineRecord(*app);
  EXPECT_EQ(GetProgram(1), kMidiNoReply);
  ASSERT_EQ(mBoxes->mShown.size(), 1u);
  EXPECT_EQ(mBoxes->mShown[0].caption, "Retrieve Program Error");
  EXPECT_EQ(mBoxes->mShown[0].text, "Error retrieving program from device.  Connect controller and try again.");
  EXPECT_EQ(test::EngineRecord(*app), before);
  process->ShutDown();
}

} // namespace
} // namespace QZ
