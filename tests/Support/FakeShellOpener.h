#pragma once
// A shell opener for tests: records every target and answers with the answer the test set, opening
// nothing; and a guard that installs one for a scope.

#include "Platform/Dialogs/ShellOpener.h"
#include "Support/ScopedFake.h"

#include <memory>
#include <string>
#include <vector>

namespace QZ::test {

class FakeShellOpener final : public Platform::ShellOpener {
public:
  int Open(const std::string& target) override {
    mTargets.push_back(target);
    return mAnswer;
  }

  std::vector<std::string> mTargets;
  int mAnswer = Platform::kShellOpened;
};

using ScopedFakeShellOpener = ScopedFake<FakeShellOpener, Platform::ShellOpener, &Platform::SetShellOpener>;

} // namespace QZ::test
