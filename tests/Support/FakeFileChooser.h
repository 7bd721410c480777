#pragma once
// A file chooser for tests: records every request and answers at once with the answers the test queued
// (cancelled when none is left), showing nothing; and a guard that installs one for a scope. UI thread,
// like the real one.

#include "Platform/Dialogs/FileChooser.h"
#include "Support/ScopedFake.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace QZ::test {

class FakeFileChooser final : public Platform::FileChooser {
public:
  std::unique_ptr<Platform::PendingFileChoice> Start(const Platform::FileChooserRequest& request) override {
    mRequests.push_back(request);
    Platform::FileChooserAnswer answer{Platform::FileChooserOutcome::kCancelled, {}, {}};
    if (!mAnswers.empty()) {
      answer = mAnswers.front();
      mAnswers.pop_front();
    }
    return std::make_unique<Answered>(std::move(answer));
  }

  void Accept(const std::string& path) {
    mAnswers.push_back({Platform::FileChooserOutcome::kAccepted, {path}, {}});
  }
  void Cancel() { mAnswers.push_back({Platform::FileChooserOutcome::kCancelled, {}, {}}); }
  void Fail(const std::string& error) { mAnswers.push_back({Platform::FileChooserOutcome::kFailed, {}, error}); }
  void ChooseUnusable(const std::string& error) {
    mAnswers.push_back({Platform::FileChooserOutcome::kUnusable, {}, error});
  }

  std::vector<Platform::FileChooserRequest> mRequests;
  std::deque<Platform::FileChooserAnswer> mAnswers;

private:
  class Answered final : public Platform::PendingFileChoice {
  public:
    explicit Answered(Platform::FileChooserAnswer answer) : mAnswer(std::move(answer)) {}
    bool Poll(Platform::FileChooserAnswer& answer) override {
      answer = mAnswer;
      return true;
    }

  private:
    Platform::FileChooserAnswer mAnswer;
  };
};

using ScopedFakeFileChooser = ScopedFake<FakeFileChooser, Platform::FileChooser, &Platform::SetFileChooser>;

} // namespace QZ::test
