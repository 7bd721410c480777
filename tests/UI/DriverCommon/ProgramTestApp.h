/*
 * Builds the fixture the transfer-action tests run on: a list of program message keys with English
 * texts, rendered into a string-table document that feeds a control factory, a test application
 * made from that factory, a message-box fake that records each box shown, and a preset editor
 * engine set as the process's engine. SetUp makes the application before the engine, and TearDown
 * clears the process's engine before dropping its own references to engine and application. A test
 * may call MakeApp again midway to swap in an application whose table lacks one key.
 */
#pragma once
// What the program manager and the transfer actions need of the running editor, without a window: a test
// application whose string table holds the editor's message texts (English), a message-box fake, and the
// application's engine made, initialised and set as the process's engine.

#include "DeviceControl/Engine/PresetEditorCommon/AppEngine.h"
#include "DeviceControl/Engine/PresetEditorCommon/PresetEditorAppEngine.h"
#include "Platform/App/AppHost.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenterManager.h"
#include "Support/FakeMessageBox.h"
#include "Support/TestFrameworkApp.h"
#include "Support/VariantTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace QZ::test {

// The keys and English texts of the program messages.
inline const std::vector<std::pair<std::string, std::string>>& ProgramMessageTexts() {
  // Built once as a function-local static and shared by the string-table document, the running
  // editor's table and the tests' Text lookups.
  static const std::vector<std::pair<std::string, std::string>> texts{
      {"LABEL_GET_PRESET_FAILED_MSGBOX_CAPTION", "Retrieve Program Error"},
      {"LABEL_GET_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
       "Error retrieving program from device.  Connect controller and try again."},
      {"LABEL_GET_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT",
       "The firmware version of your Tolvane Pellan Vorn needs to be updated. Visit the Tolvane Vuravozadazi "
       "website for the latest firmware updates."},
      {"LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION", "Retrieve Successful"},
      {"LABEL_GET_PRESET_SUCEESS_MSGBOX_TEXT", "The program has been successfully retrieved"},
      {"LABEL_SEND_PRESET_FAILED_MSGBOX_CAPTION", "Send Program Error"},
      {"LABEL_SEND_PRESET_FAILED_MIDI_ERROR_MSGBOX_TEXT",
       "Error connecting to device. Verify your Tolvane Pellan Vorn is connected to the computer and try again."},
      {"LABEL_SEND_PRESET_FAILED_FW_COMPATIBILITY_ERROR_MSGBOX_TEXT",
       "The firmware version of the device is not compatible. "},
      {"LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION", "Send Success"},
      {"LABEL_SEND_PRESET_SUCEESS_MSGBOX_TEXT", "Program has been sent successfully to the device."},
      {"SETTINGS_FILE_LOAD_CAPTION", "Program File Load"},
      {"SETTINGS_FILE_LOAD_OLDER_MESSAGE",
       "Program file is not compatible with this vesion of the program editor"},
      {"SETTINGS_FILE_LOAD_NEWER_MESSAGE",
       "Program file is not compatible with this version of the program editor"},
      {"SETTINGS_FILE_LOAD_CORRUPT_MESSAGE",
       "Program file is not compatible with this vesion of the program editor"},
      {"SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE",
       "Program file is not compatible with this vesion of the program editor"},
      {"SETTINGS_FILE_TRANSLATION_FAILURE_MESSAGE",
       "Program file is not compatible with this vesion of the program editor"},
  };
  return texts;
}

inline WideString WideOf(const std::string& text) {
  WideString wide;
  // AssignNarrow converts the narrow text into the wide string the string table takes.
  wide.AssignNarrow(text.c_str());
  return wide;
}

// The application string table's document, leaving out one key (none: all).
inline std::string ProgramStringTable(const std::string& without = {}) {
  // Each listed key except the one equal to without becomes a String element with one Locale
  // entry, in the list's order, all inside one StringTable element.
  std::string document = "<r><StringTable ID=\"|App\">";
  for (const auto& [key, text] : ProgramMessageTexts()) {
    if (key != without)
      document += "<String ID=\"" + key + "\"><Locale LCID=\"9\">" + text + "</Locale></String>";
  }
  return document + "</StringTable></r>";
}

class ProgramTestApp : public ::testing::Test {
protected:
  void SetUp() override {
    // Notification pooling is switched on before the application and engine are made.
    LNotification::EnablePooling(true);
    MakeApp();
    mEngine = LPresetEditorAppEngine::Create();
    mEngine->Initialize(0);
    SetAppEngine(RCPtr<LRootModuleEngine>(mEngine));
  }
  void TearDown() override {
    SetAppEngine(RCPtr<LRootModuleEngine>());
    mEngine = RCPtr<LPresetEditorAppEngine>();
    mApp = RCPtr<TestFrameworkApp>();
  }

  // A new application whose string table lacks the key (none: complete).
  void MakeApp(const std::string& without = {}) {
    // The old application is released before the new factory and application are built, so the two
    // never exist together.
    mApp = RCPtr<TestFrameworkApp>();
    const RCPtr<LControlFactory> factory = MakeRCPtr<LControlFactory>(WideString(u"App"));
    const std::string document = ProgramStringTable(without);
    // The document is passed as its raw bytes, with an empty second span.
    factory->LoadStringTablesFromText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()),
        std::span<const std::uint8_t>(), 0x0409);
    // The application gets the factory holding the program texts, a separate empty LStringTable
    // and the fixture's host.
    mApp = MakeRCPtr<TestFrameworkApp>(factory, MakeRCPtr<LStringTable>(LStringTable::Entries()), mHost);
  }

  // The engine's twelve values, in identifier order.
  std::vector<Bytes> EngineValues() const {
    Array<ParamValue> values;
    // The status of GetValues is ignored; out holds however many values came back, each converted
    // to bytes by DataOf, so comparing two snapshots compares every value returned.
    static_cast<void>(mEngine->GetValues({0, 12}, values, -1));
    std::vector<Bytes> out;
    for (std::uint32_t i = 0; i < values.GetCount(); ++i)
      out.push_back(DataOf(values.GetAt(i).value));
    return out;
  }
  void SetEngineValue(std::int32_t id, const Bytes& bytes) {
    // ASSERT inside a void helper fails the calling test when SetParamValue returns a negative
    // status.
    ASSERT_GE(mEngine->SetParamValue(ParamDescriptor(id), MakeBuffer(bytes)), 0);
  }

  // Declared before mApp, so it is constructed before the application it is passed to and
  // destroyed after it.
  Platform::AppHost mHost;
  test::ScopedFakeMessageBox mBoxes;
  RCPtr<TestFrameworkApp> mApp;
  RCPtr<LPresetEditorAppEngine> mEngine;
};

} // namespace QZ::test
