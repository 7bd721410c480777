#pragma once
// A stand-in dialog program that notes the variables a test asks about: like the stubs of StubPrograms.h it
// records its arguments one a line in STUB_LOG, prints STUB_OUTPUT and exits with STUB_EXIT (it never waits),
// and it writes "NAME=value" for each named variable that is set (empty or not) and "NAME" alone for one that is
// unset to STUB_LOG.env, where StubPrograms::Noted reads them ("<none>" for an unset one).
// Shell built-ins only, so PATH may hold nothing else.

#include "Support/StubPrograms.h"
#include "Support/TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QZ::test {

inline void InstallEnvironmentProbe(const StubPrograms& stubs, const std::string& name,
                                    const std::vector<std::string>& variables) {
  std::string script = "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$STUB_LOG\"; done\n"
                       ": > \"$STUB_LOG.env\"\n";
  for (const std::string& variable : variables)
    script += "if [ -n \"${" + variable + "+set}\" ]; then printf '%s\\n' \"" + variable + "=$" + variable +
              "\"; else printf '%s\\n' " + variable + "; fi >> \"$STUB_LOG.env\"\n";
  script += "printf '%s' \"$STUB_OUTPUT\"\n"
            "exit \"$STUB_EXIT\"\n";
  const std::filesystem::path path = std::filesystem::path(stubs.Bin()) / name;
  WriteAll(path, script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace QZ::test
