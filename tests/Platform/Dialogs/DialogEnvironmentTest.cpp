// The environment a dialog program is started with: a locale that loads whole, with a UTF-8 character type and
// every category of the editor's locale that loads kept (the language of the buttons above all); GDK_BACKEND=x11
// over an X11 owner; and the file chooser started with it (a stand-in zenity notes what it was given).

#include "Platform/Dialogs/ChildProgram.h"
#include "Platform/Dialogs/DialogEnvironment.h"
#include "Platform/Dialogs/FileChooser.h"
#include "Support/Platform/ChildProcesses.h"
#include "Support/Platform/MissingLocale.h"

#include "Support/EnvironmentProbe.h"
#include "Support/StubPrograms.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace QZ::Platform {
namespace {

using test::ScopedEnvironment;

// The variables of the locale a program reads (glibc).
constexpr const char* kLocaleVariables[] = {
    "LC_ALL",       "LC_CTYPE",       "LC_NUMERIC",        "LC_TIME", "LC_COLLATE",
    "LC_MONETARY",  "LC_MESSAGES",    "LC_PAPER",          "LC_NAME", "LC_ADDRESS",
    "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG",    "LOCPATH"};

// Clears every locale variable (and LOCPATH) for the scope; a case then sets the ones it names.
class ClearedLocale {
public:
  ClearedLocale() {
    for (const char* name : kLocaleVariables)
      mCleared.push_back(std::make_unique<ScopedEnvironment>(name, std::nullopt));
  }

private:
  std::vector<std::unique_ptr<ScopedEnvironment>> mCleared;
};

// What the locale probe printed, by name ("setlocale", "CODESET", "LC_MESSAGES", ...).
std::map<std::string, std::string> ProbeLocale(const std::vector<std::string>& entries) {
  ChildProgram child;
  std::map<std::string, std::string> shown;
  if (!child.Start(QZ_LOCALE_PROBE, {}, true, entries) || !child.Wait(30000) || child.GetExitCode() != 0) {
    ADD_FAILURE() << "the probe did not run: " << child.GetError();
    return shown;
  }
  std::istringstream lines(child.GetOutput());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos)
      shown[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return shown;
}

// A program started with the dialog entries sets its whole locale as GTK does, with a UTF-8 character type, and
// keeps every category whose locale loads: the C library's own answer, through a child that calls
// setlocale(LC_ALL, "") (the locale program tolerates a failed call and would hide the fault).
TEST(DialogEnvironmentTest, ADialogProgramsLocaleLoadsWithAUtf8CharacterTypeAndKeepsWhatLoads) {
  const std::string localedef = test::FindProgram("localedef");
  if (localedef.empty())
    GTEST_SKIP() << "localedef is not installed (the locales package)";
  // A locale in a character set other than UTF-8, installed for the test alone: LOCPATH names its folder.
  test::TempFolder locales;
  const std::string german = "de_DE.ISO-8859-1";
  {
    ChildProgram make;
    ASSERT_TRUE(
        make.Start(localedef, {"-i", "de_DE", "-f", "ISO-8859-1", (locales.Path() / german).string()}, true, {}))
        << make.GetError();
    ASSERT_TRUE(make.Wait(60000));
    ASSERT_EQ(make.GetExitCode(), 0) << make.GetOutput();
  }
  const std::string missingUtf8 = test::MissingLocale({"en_US.UTF-8", "en_GB.UTF-8", "xx_XX.UTF-8"});
  const std::string missingOther = test::MissingLocale({"fr_FR.ISO-8859-15", "xx_XX.ISO-8859-15"});
  const std::string missingTime = test::MissingLocale({"en_DK.UTF-8", "xx_YY.UTF-8"});
  const std::string missingMessages = test::MissingLocale({"sv_SE.UTF-8", "xx_ZZ.UTF-8"});
  for (const std::string& missing : {missingUtf8, missingOther, missingTime, missingMessages})
    ASSERT_FALSE(missing.empty()) << "every candidate locale is installed";
  const std::string utf8 = kDialogLocale;
  struct Case {
    const char* name;
    // Whether LOCPATH names the folder with the German locale.
    bool withGerman;
    std::optional<std::string> all;
    std::optional<std::string> type;
    std::optional<std::string> messages;
    std::optional<std::string> time;
    std::optional<std::string> lang;
    // What the child's messages and time categories are.
    std::string childMessages;
    std::string childTime;
    // Whether anything must change.
    bool changed;
  };
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {"nothing set: the C locale", false, none, none, none, none, none, "C", "C", true},
      {"LC_ALL=C hides the rest", true, "C", none, german, none, "C.UTF-8", "C", "C", true},
      {"an installed LC_ALL not in UTF-8", true, german, none, none, none, none, german, german, true},
      {"an installed LC_ALL not in UTF-8 over categories of their own", true, german, "C.UTF-8", missingMessages,
       none, none, german, german, true},
      // The C library names POSIX "C".
      {"LC_ALL=POSIX over another language", false, "POSIX", none, missingMessages, none, "fr_FR", "C", "C", true},
      {"POSIX character types, messages of their own", true, none, "POSIX", german, none, "C.UTF-8", german,
       "C.UTF-8", true},
      {"an installed LANG not in UTF-8", true, none, none, none, none, german, german, german, true},
      {"a UTF-8 LANG that is not installed", false, none, none, none, none, missingUtf8, utf8, utf8, true},
      {"an LC_ALL not in UTF-8 that is not installed", false, missingOther, none, none, none, none, utf8, utf8,
       true},
      {"an installed LANG with an LC_TIME that is not", true, none, none, none, missingTime, german, german, utf8,
       true},
      {"LANG=C.UTF-8 with an LC_MESSAGES that is not installed", false, none, none, missingMessages, none,
       "C.UTF-8", utf8, "C.UTF-8", true},
      {"LANG UTF-8, installed messages of their own", true, none, none, german, none, "C.UTF-8", german, "C.UTF-8",
       false},
      {"the other spelling", false, "C.utf8", none, none, none, none, "C.utf8", "C.utf8", false},
      {"character types UTF-8", false, none, "C.UTF-8", none, none, "C", "C", "C", false},
      {"an empty LC_ALL counts as unset", true, "", none, german, none, "C.UTF-8", german, "C.UTF-8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClearedLocale cleared;
    const ScopedEnvironment path("LOCPATH", c.withGerman ? std::optional(locales.Path().string()) : none);
    const ScopedEnvironment all("LC_ALL", c.all);
    const ScopedEnvironment type("LC_CTYPE", c.type);
    const ScopedEnvironment messages("LC_MESSAGES", c.messages);
    const ScopedEnvironment time("LC_TIME", c.time);
    const ScopedEnvironment lang("LANG", c.lang);

    const std::vector<std::string> entries = DialogLocaleEnvironment();
    EXPECT_EQ(!entries.empty(), c.changed) << testing::PrintToString(entries);
    const std::map<std::string, std::string> child = ProbeLocale(entries);
    const std::string shown = testing::PrintToString(child);
    EXPECT_EQ(child.count("setlocale") ? child.at("setlocale") : "", "ok") << shown;
    EXPECT_EQ(child.count("CODESET") ? child.at("CODESET") : "", "UTF-8") << shown;
    EXPECT_EQ(child.count("LC_MESSAGES") ? child.at("LC_MESSAGES") : "", c.childMessages) << shown;
    EXPECT_EQ(child.count("LC_TIME") ? child.at("LC_TIME") : "", c.childTime) << shown;
  }
}

// The entries on systems other than this one: without C.UTF-8, without any UTF-8 locale. The locales a system
// has, and whether each is UTF-8; "C" and "POSIX" every system has.
TEST(DialogEnvironmentTest, OnASystemWithoutCUtf8OrAnyUtf8LocaleEveryCategoryStillLoads) {
  using Locales = std::map<std::string, bool>;
  const auto system = [](const Locales& locales) {
    return [locales](int mask, const std::string& name) {
      if (name == "C" || name == "POSIX")
        return LocaleSupport::kLoads;
      const auto found = locales.find(name);
      if (found == locales.end())
        return LocaleSupport::kMissing;
      return found->second && (mask & LC_CTYPE_MASK) != 0 ? LocaleSupport::kLoadsUtf8 : LocaleSupport::kLoads;
    };
  };
  struct Case {
    const char* name;
    Locales locales;
    std::optional<std::string> all;
    std::optional<std::string> time;
    std::optional<std::string> lang;
    std::vector<std::string> entries;
  };
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {"no UTF-8 locale, a LANG that is not installed", {}, none, none, "en_US.UTF-8", {"LANG=C"}},
      {"no UTF-8 locale, an installed LANG", {{"de_DE.ISO-8859-1", false}}, none, none, "de_DE.ISO-8859-1", {}},
      {"no UTF-8 locale, an LC_TIME that is not installed",
       {{"de_DE.ISO-8859-1", false}},
       none,
       "xx_XX",
       "de_DE.ISO-8859-1",
       {"LC_TIME=C"}},
      {"no C.UTF-8: the language's UTF-8 twin",
       {{"de_DE.ISO-8859-1", false}, {"de_DE.UTF-8", true}},
       none,
       none,
       "de_DE.ISO-8859-1",
       {"LC_CTYPE=de_DE.UTF-8"}},
      {"no C.UTF-8: the twin of a locale named with a modifier",
       {{"de_DE@euro", false}, {"de_DE.UTF-8", true}},
       none,
       none,
       "de_DE@euro",
       {"LC_CTYPE=de_DE.UTF-8"}},
      {"no C.UTF-8 and no twin: the fallback", {{"en_US.UTF-8", true}}, none, none, "fr_FR", {"LANG=en_US.UTF-8"}},
      {"an LC_ALL that is not installed",
       {{"C.UTF-8", true}},
       "xx_XX.ISO-8859-15",
       "de_DE.UTF-8",
       none,
       {"LC_ALL=", "LANG=C.UTF-8", "LC_TIME=C.UTF-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClearedLocale cleared;
    const ScopedEnvironment all("LC_ALL", c.all);
    const ScopedEnvironment time("LC_TIME", c.time);
    const ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(DialogLocaleEnvironment(system(c.locales)), c.entries);
  }
}

TEST(DialogEnvironmentTest, ADialogOverAnX11OwnerDrawsOnX11) {
  const auto backend = [](const std::vector<std::string>& entries) {
    std::vector<std::string> found;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(found),
                 [](const std::string& entry) { return entry.rfind("GDK_BACKEND=", 0) == 0; });
    return found;
  };
  EXPECT_EQ(backend(DialogProgramEnvironment(0)), std::vector<std::string>{});
  EXPECT_EQ(backend(DialogProgramEnvironment(0x1e00007)), std::vector<std::string>{"GDK_BACKEND=x11"});

  // What the child sees: the entry replaces an inherited backend; without an owner the inherited one stays.
  test::TempFolder temp;
  const test::StubPrograms stubs(temp.Path());
  test::InstallEnvironmentProbe(stubs, "probe", {"GDK_BACKEND"});
  const ScopedEnvironment path("PATH", stubs.Bin());
  const ScopedEnvironment log("STUB_LOG", stubs.Log());
  const ScopedEnvironment exit("STUB_EXIT", "0");
  struct Case {
    std::uint64_t owner;
    const char* inherited;
    const char* seen;
  };
  const Case cases[] = {{0x1e00007, "wayland", "x11"},
                        {0x1e00007, nullptr, "x11"},
                        {0, "wayland", "wayland"},
                        {0, nullptr, "<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + " " + (c.inherited ? c.inherited : "-"));
    const ScopedEnvironment inherited("GDK_BACKEND", c.inherited);
    ChildProgram child;
    ASSERT_TRUE(child.Start("probe", {}, false, DialogProgramEnvironment(c.owner))) << child.GetError();
    ASSERT_TRUE(child.Wait(30000));
    EXPECT_EQ(stubs.Noted("GDK_BACKEND"), c.seen);
  }
}

TEST(DialogEnvironmentTest, TheChooserIsStartedInAUtf8LocaleAndTheEditorKeepsItsOwn) {
  test::TempFolder temp;
  const test::StubPrograms stubs(temp.Path());
  test::InstallEnvironmentProbe(stubs, "zenity", {"LC_ALL", "LC_CTYPE", "LANG", "GDK_BACKEND"});
  const ScopedEnvironment path("PATH", stubs.Bin());
  const ScopedEnvironment log("STUB_LOG", stubs.Log());
  const ScopedEnvironment exit("STUB_EXIT", "0");
  const ScopedEnvironment output("STUB_OUTPUT", "/tmp/x\n");
  const ScopedEnvironment type("LC_CTYPE", std::nullopt);
  const ScopedEnvironment lang("LANG", std::nullopt);
  const ScopedEnvironment backend("GDK_BACKEND", std::nullopt);
  const auto previous = SetFileChooser(nullptr);
  struct Case {
    const char* inherited;
    const char* all;
    const char* type;
    const char* lang;
  };
  const Case cases[] = {{"C", "", "C.UTF-8", "C"},
                        {"C.UTF-8", "C.UTF-8", "<none>", "<none>"},
                        {nullptr, "<none>", "C.UTF-8", "<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inherited ? c.inherited : "-");
    const ScopedEnvironment all("LC_ALL", c.inherited);
    const auto choice = StartFileChooser({});
    FileChooserAnswer answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!choice->Poll(answer) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(answer.outcome, FileChooserOutcome::kAccepted);
    EXPECT_EQ(stubs.Noted("LC_ALL"), c.all);
    EXPECT_EQ(stubs.Noted("LC_CTYPE"), c.type);
    EXPECT_EQ(stubs.Noted("LANG"), c.lang);
    // No owner: the backend is GTK's choice.
    EXPECT_EQ(stubs.Noted("GDK_BACKEND"), "<none>");
    const char* own = std::getenv("LC_ALL");
    EXPECT_EQ(own ? std::string(own) : "<unset>", c.inherited ? c.inherited : "<unset>");
  }
  SetFileChooser(previous);
}

} // namespace
} // namespace QZ::Platform
