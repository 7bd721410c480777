#include "Platform/Dialogs/DialogEnvironment.h"

#include "Platform/Dialogs/DialogScale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace QZ::Platform {
namespace {

constexpr const char* kUtf8Codeset = "UTF-8";
constexpr const char* kUtf8Suffix = ".UTF-8";
constexpr const char* kAll = "LC_ALL";
constexpr const char* kCharacterType = "LC_CTYPE";
constexpr const char* kLang = "LANG";
// The categories besides the character type that a variable of their own can set.
constexpr const char* kOtherCategories[] = {"LC_NUMERIC",   "LC_TIME",        "LC_COLLATE",       "LC_MONETARY",
                                            "LC_MESSAGES",  "LC_PAPER",       "LC_NAME",          "LC_ADDRESS",
                                            "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};
constexpr const char* kBackendName = "GDK_BACKEND";
constexpr const char* kX11Backend = "x11";

// The value of a variable the C library takes into account: set and not empty.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The locale the C library of a child with this environment takes for its character types.
std::string InheritedCharacterLocale() {
  for (const char* name : {kAll, kCharacterType, kLang}) {
    if (const char* value = Variable(name))
      return value;
  }
  return "C";
}

// Asks the C library rather than reading the name: "de_DE.utf8" is UTF-8 only where it is installed (else the
// child falls back to "C"), and "de_DE@euro" may name any character set.
bool IsUtf8Locale(const std::string& name) {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    return false;
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), kUtf8Codeset) == 0;
  ::freelocale(locale);
  return utf8;
}

// A UTF-8 locale this system has for a child's character type; empty when it has none. "de_DE.ISO-8859-1" and
// "de_DE@euro" have their UTF-8 twin "de_DE.UTF-8", where it is installed.
std::string Utf8CharacterLocale(const std::string& inherited) {
  const std::string language = inherited.substr(0, inherited.find_first_of(".@"));
  for (const std::string& candidate :
       {std::string(kDialogLocale), language + kUtf8Suffix, std::string(kDialogFallbackLocale)}) {
    if (IsUtf8Locale(candidate))
      return candidate;
  }
  return {};
}

} // namespace

std::vector<std::string> DialogLocaleEnvironment() {
  const std::string inherited = InheritedCharacterLocale();
  if (IsUtf8Locale(inherited))
    return {};
  const std::string utf8 = Utf8CharacterLocale(inherited);
  if (utf8.empty())
    return {};
  std::vector<std::string> entries{std::string(kCharacterType) + "=" + utf8};
  if (const char* all = Variable(kAll)) {
    // LC_ALL would override the character type. Emptied, it counts as unset; its value then reaches every other
    // category through LANG, and through the category's own variable where the editor has one (LC_ALL hid it).
    entries.push_back(std::string(kAll) + "=");
    entries.push_back(std::string(kLang) + "=" + all);
    for (const char* category : kOtherCategories) {
      if (Variable(category) != nullptr)
        entries.push_back(std::string(category) + "=" + all);
    }
  }
  return entries;
}

std::vector<std::string> DialogProgramEnvironment(std::uint64_t ownerX11Window) {
  std::vector<std::string> entries = DialogScaleEnvironment(GetDialogScreenDpi());
  for (std::string& entry : DialogLocaleEnvironment())
    entries.push_back(std::move(entry));
  if (ownerX11Window != 0)
    entries.push_back(std::string(kBackendName) + "=" + kX11Backend);
  return entries;
}

} // namespace QZ::Platform
