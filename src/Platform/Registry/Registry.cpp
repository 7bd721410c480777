/*
 * Forwards each registry call to one process-wide backend, held in an atomic pointer that starts
 * at a built-in registry where no key exists. SetRegistryBackend swaps that pointer, and each call
 * loads it once.
 */
#include "Platform/Registry/Registry.h"

#include <atomic>

namespace QZ::Platform {
namespace {

// The registry of a machine without the outside installation: no key exists.
class EmptyRegistry : public RegistryBackend {
public:
  // Every open fails as not found and hands back kNoRegistryHandle, so no caller ever gets a
  // handle from this backend.
  std::int32_t OpenKey(std::uint32_t, std::u16string_view, std::uint32_t, RegistryHandle& handle) override {
    handle = kNoRegistryHandle;
    return kRegistryNotFound;
  }
  // No open here succeeds, so any handle that reaches these calls is reported invalid.
  std::int32_t QueryValue(RegistryHandle, std::u16string_view, std::uint32_t&, void*, std::uint32_t&) override {
    return kRegistryInvalidHandle;
  }
  std::int32_t QuerySubKeyCount(RegistryHandle, std::uint32_t&) override { return kRegistryInvalidHandle; }
  std::int32_t EnumSubKey(RegistryHandle, std::uint32_t, char16_t*, std::uint32_t, std::uint32_t&) override {
    return kRegistryInvalidHandle;
  }
  std::int32_t CloseKey(RegistryHandle) override { return kRegistryInvalidHandle; }
};

// Static storage, so the pointer always has a backend to call, even before any is installed.
EmptyRegistry sEmptyRegistry;
std::atomic<RegistryBackend*> sBackend{&sEmptyRegistry};

} // namespace

std::int32_t RegistryOpenKey(std::uint32_t root, std::u16string_view path, std::uint32_t access,
                             RegistryHandle& handle) {
  return sBackend.load()->OpenKey(root, path, access, handle);
}

std::int32_t RegistryQueryValue(RegistryHandle handle, std::u16string_view name, std::uint32_t& type, void* data,
                                std::uint32_t& size) {
  return sBackend.load()->QueryValue(handle, name, type, data, size);
}

std::int32_t RegistryQuerySubKeyCount(RegistryHandle handle, std::uint32_t& count) {
  return sBackend.load()->QuerySubKeyCount(handle, count);
}

std::int32_t RegistryEnumSubKey(RegistryHandle handle, std::uint32_t index, char16_t* name, std::uint32_t capacity,
                                std::uint32_t& length) {
  return sBackend.load()->EnumSubKey(handle, index, name, capacity, length);
}

std::int32_t RegistryCloseKey(RegistryHandle handle) { return sBackend.load()->CloseKey(handle); }

RegistryBackend* SetRegistryBackend(RegistryBackend* backend) {
  // Null puts the empty registry back, and the empty registry comes back as null, so passing the
  // returned value in again restores the earlier state.
  RegistryBackend* previous = sBackend.exchange(backend ? backend : &sEmptyRegistry);
  return previous == &sEmptyRegistry ? nullptr : previous;
}

} // namespace QZ::Platform
