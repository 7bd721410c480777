#include "Platform/Dialogs/DialogEnvironment.h"

#include "Platform/Dialogs/DialogScale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace QZ::Platform {
namespace {

constexpr const char* kUtf8Codeset = "UTF-8";
constexpr const char* kUtf8Suffix = ".UTF-8";
constexpr const char* kPlainLocale = "C";
constexpr const char* kAll = "LC_ALL";
constexpr const char* kLang = "LANG";
constexpr const char* kBackendName = "GDK_BACKEND";
constexpr const char* kX11Backend = "x11";

struct Category {
  int mask;
  const char* name;
};
// Every category setlocale(LC_ALL, "") loads, the character type first.
constexpr Category kCategories[] = {
    {LC_CTYPE_MASK, "LC_CTYPE"},
    {LC_NUMERIC_MASK, "LC_NUMERIC"},
    {LC_TIME_MASK, "LC_TIME"},
    {LC_COLLATE_MASK, "LC_COLLATE"},
    {LC_MONETARY_MASK, "LC_MONETARY"},
    {LC_MESSAGES_MASK, "LC_MESSAGES"},
    {LC_PAPER_MASK, "LC_PAPER"},
    {LC_NAME_MASK, "LC_NAME"},
    {LC_ADDRESS_MASK, "LC_ADDRESS"},
    {LC_TELEPHONE_MASK, "LC_TELEPHONE"},
    {LC_MEASUREMENT_MASK, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION_MASK, "LC_IDENTIFICATION"},
};

// The locale variables by name; an unset variable and an empty one are both "" (the C library takes neither).
using LocaleVariables = std::map<std::string, std::string>;

LocaleVariables InheritedVariables() {
  LocaleVariables variables;
  const auto read = [&](const char* name) {
    const char* value = std::getenv(name);
    variables[name] = value != nullptr ? value : "";
  };
  read(kAll);
  read(kLang);
  for (const Category& category : kCategories)
    read(category.name);
  return variables;
}

// The locale the C library of a child with these variables takes for the category.
std::string Resolved(const LocaleVariables& variables, const Category& category) {
  for (const char* name : {kAll, category.name, kLang}) {
    const std::string& value = variables.at(name);
    if (!value.empty())
      return value;
  }
  return kPlainLocale;
}

// A UTF-8 locale that loads for every category, for a child's character type and for the categories whose own
// locale does not load; empty when the system has none. "de_DE.ISO-8859-1" and "de_DE@euro" have their UTF-8
// twin "de_DE.UTF-8", where it is installed.
std::string Utf8Locale(const std::string& characterType, const LocaleLookup& lookup) {
  const std::string language = characterType.substr(0, characterType.find_first_of(".@"));
  for (const std::string& candidate :
       {std::string(kDialogLocale), language + kUtf8Suffix, std::string(kDialogFallbackLocale)}) {
    if (lookup(LC_ALL_MASK, candidate) == LocaleSupport::kLoadsUtf8)
      return candidate;
  }
  return {};
}

} // namespace

// Asks the C library rather than reading the name: "de_DE.utf8" is UTF-8 only where it is installed (else the
// child falls back to "C"), and "de_DE@euro" may name any character set.
LocaleSupport LookUpLocale(int categoryMask, const std::string& name) {
  const locale_t locale = ::newlocale(categoryMask, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    return LocaleSupport::kMissing;
  const bool utf8 =
      (categoryMask & LC_CTYPE_MASK) != 0 && std::strcmp(::nl_langinfo_l(CODESET, locale), kUtf8Codeset) == 0;
  ::freelocale(locale);
  return utf8 ? LocaleSupport::kLoadsUtf8 : LocaleSupport::kLoads;
}

std::vector<std::string> DialogLocaleEnvironment(const LocaleLookup& lookup) {
  const LocaleVariables inherited = InheritedVariables();
  const std::string utf8 = Utf8Locale(Resolved(inherited, kCategories[0]), lookup);
  // What a category whose locale does not load gets: the call must succeed even without any UTF-8 locale.
  const std::string replacement = utf8.empty() ? std::string(kPlainLocale) : utf8;
  // The locale each category of the child must have: the character type a UTF-8 one, and every category one
  // that loads, its own where it does.
  std::map<std::string, std::string> wanted;
  bool changed = false;
  for (const Category& category : kCategories) {
    const std::string resolved = Resolved(inherited, category);
    const LocaleSupport support = lookup(category.mask, resolved);
    std::string& locale = wanted[category.name];
    if (category.mask == LC_CTYPE_MASK && support != LocaleSupport::kLoadsUtf8 && !utf8.empty())
      locale = utf8;
    else
      locale = support == LocaleSupport::kMissing ? replacement : resolved;
    changed = changed || locale != resolved;
  }
  if (!changed)
    return {};

  LocaleVariables child = inherited;
  if (const std::string all = child[kAll]; !all.empty()) {
    // LC_ALL would override whatever a category needs. Emptied, it counts as unset; its value then reaches every
    // category through LANG, and through the category's own variable where the editor has one (LC_ALL hid it).
    child[kAll].clear();
    child[kLang] = all;
    for (const Category& category : kCategories) {
      if (!child[category.name].empty())
        child[category.name] = all;
    }
  }
  // A LANG that does not load is of no use to any category; replaced, it serves those that have no variable of
  // their own, and fewer variables need setting.
  if (!child[kLang].empty() && lookup(LC_ALL_MASK, child[kLang]) == LocaleSupport::kMissing)
    child[kLang] = replacement;
  for (const Category& category : kCategories) {
    if (Resolved(child, category) != wanted[category.name])
      child[category.name] = wanted[category.name];
  }

  std::vector<std::string> entries;
  const auto add = [&](const char* name) {
    if (child[name] != inherited.at(name))
      entries.push_back(std::string(name) + "=" + child[name]);
  };
  add(kAll);
  add(kLang);
  for (const Category& category : kCategories)
    add(category.name);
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
