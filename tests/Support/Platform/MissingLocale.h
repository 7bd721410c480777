#pragma once
// A locale this system lacks, for the tests of what a program does in a language that is not installed (the
// LANG that ssh passes on from another machine).
//
// Any thread; the answer depends on LOCPATH, which the caller may have set.

#include "Platform/Dialogs/DialogEnvironment.h"

#include <locale.h>

#include <initializer_list>
#include <string>

namespace QZ::test {

// The first of the names that does not load on this system; empty when every one does.
inline std::string MissingLocale(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (Platform::LookUpLocale(LC_ALL_MASK, name) == Platform::LocaleSupport::kMissing)
      return name;
  }
  return {};
}

} // namespace QZ::test
