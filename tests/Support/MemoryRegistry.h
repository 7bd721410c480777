#pragma once
// A registry held in memory for tests, and a guard that installs a registry backend for a scope. Keys exist
// once they or a key below them is added; names compare ignoring ASCII case and keep the case they were
// stored with. Enumeration lists sub-keys in ASCII-case-insensitive name order.
//
// Threads: every call may come from any thread (the registry locks its own state); the guard is made and
// ended while no registry call is running.

#include "Platform/Registry/Registry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace QZ::test {

class MemoryRegistry : public Platform::RegistryBackend {
public:
  MemoryRegistry();
  ~MemoryRegistry() override;
  MemoryRegistry(const MemoryRegistry&) = delete;
  MemoryRegistry& operator=(const MemoryRegistry&) = delete;

  void AddKey(std::uint32_t root, std::u16string_view path);
  void SetValue(std::uint32_t root, std::u16string_view path, std::u16string_view name, std::uint32_t type,
                const void* data, std::uint32_t size);
  // A text value with its terminating zero.
  void SetString(std::uint32_t root, std::u16string_view path, std::u16string_view name, std::u16string_view text);
  void SetNumber32(std::uint32_t root, std::u16string_view path, std::u16string_view name, std::uint32_t number);

  // Handles open now, and opens (successful or not) so far.
  std::uint32_t GetOpenHandleCount() const;
  std::uint32_t GetOpenCallCount() const;
  std::uint32_t GetLastAccess() const;

  std::int32_t OpenKey(std::uint32_t root, std::u16string_view path, std::uint32_t access,
                       Platform::RegistryHandle& handle) override;
  std::int32_t QueryValue(Platform::RegistryHandle handle, std::u16string_view name, std::uint32_t& type,
                          void* data, std::uint32_t& size) override;
  std::int32_t QuerySubKeyCount(Platform::RegistryHandle handle, std::uint32_t& count) override;
  std::int32_t EnumSubKey(Platform::RegistryHandle handle, std::uint32_t index, char16_t* name,
                          std::uint32_t capacity, std::uint32_t& length) override;
  std::int32_t CloseKey(Platform::RegistryHandle handle) override;

private:
  struct Key;
  Key* FindKey(std::uint32_t root, std::u16string_view path) const;
  Key& MakeKey(std::uint32_t root, std::u16string_view path);
  Key* KeyOf(Platform::RegistryHandle handle) const;

  mutable std::mutex mLock;
  std::map<std::uint32_t, std::unique_ptr<Key>> mRoots;
  std::map<Platform::RegistryHandle, Key*> mHandles;
  Platform::RegistryHandle mNextHandle = 0x100;
  std::uint32_t mOpenCalls = 0;
  std::uint32_t mLastAccess = 0;
};

// Installs a backend for the life of the object.
class ScopedRegistryBackend {
public:
  explicit ScopedRegistryBackend(Platform::RegistryBackend& backend)
      : mPrevious(Platform::SetRegistryBackend(&backend)) {}
  ~ScopedRegistryBackend() { Platform::SetRegistryBackend(mPrevious); }
  ScopedRegistryBackend(const ScopedRegistryBackend&) = delete;
  ScopedRegistryBackend& operator=(const ScopedRegistryBackend&) = delete;

private:
  Platform::RegistryBackend* mPrevious;
};

} // namespace QZ::test
