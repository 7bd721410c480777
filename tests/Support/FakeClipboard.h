#pragma once
// An in-process clipboard for tests: the text and the private mark as the real one keeps them, another
// program's copy played by CopyFromOtherProgram, and single calls made to fail. A guard installs one for a
// scope. UI thread.

#include "Platform/Clipboard/Clipboard.h"
#include "Support/ScopedFake.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace QZ::test {

class FakeClipboard final : public Platform::Clipboard {
public:
  bool HasText() override { return !mText.empty(); }
  bool GetText(std::string& utf8) override {
    if (mFailRead) {
      mFailRead = false;
      return false;
    }
    ++mReads;
    utf8 = mText;
    return true;
  }
  bool SetText(std::string_view utf8) override {
    if (TakeWriteFailure())
      return false;
    mText = utf8.substr(0, utf8.find('\0'));
    mClaimed = false;
    ++mSequence;
    return true;
  }
  bool Claim() override {
    if (TakeWriteFailure())
      return false;
    mText.clear();
    mClaimed = true;
    ++mSequence;
    return true;
  }
  bool IsClaimed() override { return mClaimed; }
  std::uint32_t GetSequenceNumber() override { return mSequence; }

  // Another program puts text on the clipboard.
  void CopyFromOtherProgram(std::string_view utf8) {
    mText = utf8;
    mClaimed = false;
    ++mSequence;
  }
  // The next read, write or claim fails and changes nothing.
  void FailNextRead() { mFailRead = true; }
  void FailNextWrite() { mFailWrite = true; }
  // Withdraws failures that no call used.
  void ClearFailures() { mFailRead = mFailWrite = false; }

  const std::string& Text() const { return mText; }
  int ReadCount() const { return mReads; }

private:
  bool TakeWriteFailure() {
    const bool fail = mFailWrite;
    mFailWrite = false;
    return fail;
  }

  std::string mText;
  bool mClaimed = false;
  std::uint32_t mSequence = 1;
  bool mFailRead = false;
  bool mFailWrite = false;
  int mReads = 0;
};

using ScopedFakeClipboard = ScopedFake<FakeClipboard, Platform::Clipboard, &Platform::SetClipboard>;

} // namespace QZ::test
