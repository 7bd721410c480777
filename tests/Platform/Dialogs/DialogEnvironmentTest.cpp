// The environment a dialog program is started with: a UTF-8 character type where the inherited one is not, with
// every other category of the editor's locale kept (the language of the buttons above all); GDK_BACKEND=x11 over
// an X11 owner; and the file chooser started with it (a stand-in zenity notes what it was given).

#include "Platform/Dialogs/ChildProgram.h"
#include "Platform/Dialogs/DialogEnvironment.h"
#include "Platform/Dialogs/FileChooser.h"
#include "Support/Platform/ChildProcesses.h"

#include "Support/EnvironmentProbe.h"
#include "Support/StubPrograms.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
    "LC_ALL",   "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",       "LC_MESSAGES",
    "LC_PAPER", "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG"};

using Environment = std::map<std::string, std::string>;

// This process's locale variables, as a child would inherit them.
Environment InheritedLocale() {
  Environment environment;
  for (const char* name : kLocaleVariables) {
    if (const char* value = std::getenv(name))
      environment[name] = value;
  }
  return environment;
}

// The entries applied as the spawn applies them: each replaces the inherited variable of its name.
Environment Applied(Environment environment, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    const std::size_t equals = entry.find('=');
    environment[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return environment;
}

// The locale the C library takes for a category: LC_ALL, then the category's own variable, then LANG; an empty
// variable counts as unset.
std::string Resolved(const Environment& environment, const std::string& category) {
  for (const std::string& name : {std::string("LC_ALL"), category, std::string("LANG")}) {
    const auto found = environment.find(name);
    if (found != environment.end() && !found->second.empty())
      return found->second;
  }
  return "C";
}

bool IsUtf8(const std::string& name) {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    return false;
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  ::freelocale(locale);
  return utf8;
}

// Clears every locale variable for the scope; a case then sets the ones it names.
class ClearedLocale {
public:
  ClearedLocale() {
    for (const char* name : kLocaleVariables)
      mCleared.push_back(std::make_unique<ScopedEnvironment>(name, std::nullopt));
  }

private:
  std::vector<std::unique_ptr<ScopedEnvironment>> mCleared;
};

TEST(DialogEnvironmentTest, ADialogGetsAUtf8CharacterTypeAndKeepsTheEditorsLanguage) {
  struct Case {
    const char* name;
    const char* all;
    const char* type;
    const char* messages;
    const char* lang;
    // Whether anything must change.
    bool changed;
  };
  const Case cases[] = {
      {"nothing set: the C locale", nullptr, nullptr, nullptr, nullptr, true},
      {"LC_ALL=C hides the rest", "C", nullptr, "de_DE.UTF-8", "C.UTF-8", true},
      {"LC_ALL in a language and a character set not UTF-8", "de_DE.ISO-8859-1", "C.UTF-8", "fr_FR.UTF-8", nullptr,
       true},
      {"LC_ALL=POSIX over another language", "POSIX", nullptr, "en_GB.UTF-8", "fr_FR", true},
      {"POSIX character types, messages of their own", nullptr, "POSIX", "fr_FR.UTF-8", "C.UTF-8", true},
      {"LANG not UTF-8 sets both", nullptr, nullptr, nullptr, "de_DE", true},
      {"LANG not UTF-8, messages of their own", nullptr, nullptr, "sv_SE.UTF-8", "de_DE@euro", true},
      // Named UTF-8 but not installed: the child would fall back to C.
      {"a locale this system lacks", nullptr, nullptr, nullptr, "xx_XX.UTF-8", true},
      {"LANG UTF-8", nullptr, nullptr, "de_DE.UTF-8", "C.UTF-8", false},
      {"the other spelling", "C.utf8", nullptr, nullptr, nullptr, false},
      {"character types UTF-8", nullptr, "C.UTF-8", nullptr, "C", false},
      {"an empty LC_ALL counts as unset", "", nullptr, "de_DE.UTF-8", "C.UTF-8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClearedLocale cleared;
    const ScopedEnvironment all("LC_ALL", c.all);
    const ScopedEnvironment type("LC_CTYPE", c.type);
    const ScopedEnvironment messages("LC_MESSAGES", c.messages);
    const ScopedEnvironment lang("LANG", c.lang);
    const Environment editor = InheritedLocale();

    const std::vector<std::string> entries = DialogLocaleEnvironment();
    EXPECT_EQ(!entries.empty(), c.changed) << testing::PrintToString(entries);
    const Environment child = Applied(editor, entries);
    EXPECT_TRUE(IsUtf8(Resolved(child, "LC_CTYPE"))) << Resolved(child, "LC_CTYPE");
    EXPECT_EQ(Resolved(child, "LC_MESSAGES"), Resolved(editor, "LC_MESSAGES"));
    EXPECT_EQ(Resolved(child, "LC_TIME"), Resolved(editor, "LC_TIME"));
  }
}

// The C library's own reading of the entries, where the locale program is there to tell it.
TEST(DialogEnvironmentTest, AChildResolvesItsLocaleAsTheTableSays) {
  if (test::FindProgram("locale").empty())
    GTEST_SKIP() << "locale is not installed";
  const ClearedLocale cleared;
  const ScopedEnvironment all("LC_ALL", "POSIX");
  const ScopedEnvironment messages("LC_MESSAGES", "C");
  const ScopedEnvironment lang("LANG", "C");
  ChildProgram child;
  ASSERT_TRUE(child.Start("locale", {}, true, DialogLocaleEnvironment())) << child.GetError();
  ASSERT_TRUE(child.Wait(30000));
  ASSERT_EQ(child.GetExitCode(), 0);
  // Lines "LC_CTYPE=C.UTF-8" or, for a value derived from another variable, "LC_MESSAGES=\"POSIX\"".
  std::map<std::string, std::string> shown;
  std::istringstream lines(child.GetOutput());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string value = line.substr(equals + 1);
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    shown[line.substr(0, equals)] = value;
  }
  EXPECT_TRUE(IsUtf8(shown["LC_CTYPE"])) << child.GetOutput();
  EXPECT_EQ(shown["LC_MESSAGES"], "POSIX") << child.GetOutput();
  EXPECT_EQ(shown["LC_ALL"], "") << child.GetOutput();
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
