#pragma once
// A fake of one of the platform's replaceable services, installed for a scope: made here, put in place through
// the service's own setter (which answers with what it replaces), and the previous one put back when the scope
// ends. Each fake's header names its guard, e.g. ScopedFakeClipboard.
//
// One thread: the one that uses the service (the UI thread for most).

#include <memory>

namespace QZ::test {

template <class Fake, class Service, std::shared_ptr<Service> (*Install)(std::shared_ptr<Service>)>
class ScopedFake {
public:
  ScopedFake() : mFake(std::make_shared<Fake>()), mPrevious(Install(mFake)) {}
  ~ScopedFake() { Install(mPrevious); }
  ScopedFake(const ScopedFake&) = delete;
  ScopedFake& operator=(const ScopedFake&) = delete;

  Fake& operator*() const { return *mFake; }
  Fake* operator->() const { return mFake.get(); }

private:
  std::shared_ptr<Fake> mFake;
  std::shared_ptr<Service> mPrevious;
};

} // namespace QZ::test
