/*
 * Checks the registry facade first with no backend, where every open fails, and then against a
 * MemoryRegistry installed by ScopedRegistryBackend. The tests call RegistryOpenKey,
 * RegistryQueryValue, RegistryQuerySubKeyCount, RegistryEnumSubKey and RegistryCloseKey on keys
 * and values added to the memory backend. Its counters (open handles, open calls, last access) let
 * each test check handle bookkeeping. Values are read in two steps: a call with a null buffer
 * reports the type and the byte size, and a second call reads the value.
 */
#include "Platform/Registry/Registry.h"

#include "Support/MemoryRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QZ::Platform {
namespace {

using test::MemoryRegistry;
using test::ScopedRegistryBackend;

// A failed open overwrites the caller's 42 with kNoRegistryHandle, even for a root's empty path. A
// failed query leaves its out-parameter alone, so count stays 7.
TEST(Registry, WithoutABackendEveryKeyIsAbsent) {
  RegistryHandle handle = 42;
  EXPECT_EQ(RegistryOpenKey(kRegistryLocalMachine, u"Software", kRegistryRead, handle), kRegistryNotFound);
  EXPECT_EQ(handle, kNoRegistryHandle);
  EXPECT_EQ(RegistryOpenKey(kRegistryCurrentUser, u"", kRegistryRead, handle), kRegistryNotFound);
  std::uint32_t count = 7;
  // handle holds kNoRegistryHandle from the failed open, so the query cannot succeed.
  EXPECT_NE(RegistryQuerySubKeyCount(handle, count), kRegistryOk);
  EXPECT_EQ(count, 7u);
}

// Members are built in declaration order and destroyed in reverse. registry therefore exists
// before installed puts it in place, and it outlives the moment installed takes it out.
class MemoryRegistryTest : public ::testing::Test {
protected:
  MemoryRegistry registry;
  ScopedRegistryBackend installed{registry};

  // EXPECT_EQ rather than ASSERT_EQ lets a helper that returns a value report a failed open and
  // still hand back kNoRegistryHandle.
  RegistryHandle Open(std::u16string_view path, std::uint32_t root = kRegistryLocalMachine) {
    RegistryHandle handle = kNoRegistryHandle;
    EXPECT_EQ(RegistryOpenKey(root, path, kRegistryRead, handle), kRegistryOk);
    return handle;
  }

  // Enumerates from index 0 and stops at the first result other than kRegistryOk. The buffer holds
  // kRegistryMaxKeyName units plus the terminating zero, and length counts the name without that
  // zero.
  std::vector<std::u16string> SubKeys(RegistryHandle handle) {
    std::vector<std::u16string> names;
    char16_t name[kRegistryMaxKeyName + 1];
    std::uint32_t length = 0;
    for (std::uint32_t i = 0; RegistryEnumSubKey(handle, i, name, kRegistryMaxKeyName + 1, length) == kRegistryOk;
         ++i)
      names.emplace_back(name, length);
    return names;
  }
};

// Paths match without regard to case, yet each successful open gets its own handle. The empty path
// opens the root itself.
TEST_F(MemoryRegistryTest, OpensKeysByPathIgnoringCaseAndCountsHandles) {
  registry.AddKey(kRegistryLocalMachine, u"Software\\Maker\\Drivers");
  const RegistryHandle exact = Open(u"Software\\Maker\\Drivers");
  const RegistryHandle other = Open(u"SOFTWARE\\maker\\drivers");
  const RegistryHandle root = Open(u"");
  EXPECT_NE(exact, other);
  EXPECT_EQ(registry.GetOpenHandleCount(), 3u);

  struct Case {
    std::uint32_t root;
    const char16_t* path;
    std::int32_t result;
  };
  // Every refused open resets the handle to kNoRegistryHandle. A doubled, leading or trailing
  // separator makes a path not found, while an unknown root value is kRegistryInvalidHandle.
  const Case refused[] = {
      {kRegistryCurrentUser, u"Software\\Maker", kRegistryNotFound}, // another root
      {kRegistryLocalMachine, u"Software\\Nobody", kRegistryNotFound},
      {kRegistryLocalMachine, u"Software\\\\Maker", kRegistryNotFound}, // empty part
      {kRegistryLocalMachine, u"\\Software", kRegistryNotFound},
      {kRegistryLocalMachine, u"Software\\", kRegistryNotFound},
      {0x80000004u, u"Software", kRegistryInvalidHandle}, // no such root
  };
  for (const Case& c : refused) {
    // Narrows each char16_t to char to build the trace label; the paths here are all ASCII.
    SCOPED_TRACE(std::string(c.path, c.path + std::u16string_view(c.path).size()));
    RegistryHandle handle = 5;
    EXPECT_EQ(RegistryOpenKey(c.root, c.path, kRegistryRead, handle), c.result);
    EXPECT_EQ(handle, kNoRegistryHandle);
  }

  EXPECT_EQ(RegistryCloseKey(exact), kRegistryOk);
  // A handle closes once only; the second close of the same value is refused.
  EXPECT_EQ(RegistryCloseKey(exact), kRegistryInvalidHandle);
  EXPECT_EQ(RegistryCloseKey(other), kRegistryOk);
  EXPECT_EQ(RegistryCloseKey(root), kRegistryOk);
  EXPECT_EQ(registry.GetOpenHandleCount(), 0u);
  // The open count includes failed calls: 3 successful opens plus 6 refused ones make 9.
  EXPECT_EQ(registry.GetOpenCallCount(), 9u);
}

// Value names match regardless of case. A buffer that is too small gets kRegistryMoreData and the
// needed size, and nothing is written into it.
TEST_F(MemoryRegistryTest, ValuesAreProbedThenReadAndNeverOverrunTheCallersBuffer) {
  registry.SetString(kRegistryLocalMachine, u"Software\\Maker", u"SoftwarePath", u"C:\\Maker");
  registry.SetNumber32(kRegistryLocalMachine, u"Software\\Maker", u"Count", 0x01020304u);
  const RegistryHandle key = Open(u"Software\\Maker");

  std::uint32_t type = 0;
  std::uint32_t size = 0;
  ASSERT_EQ(RegistryQueryValue(key, u"softwarepath", type, nullptr, size), kRegistryOk);
  EXPECT_EQ(type, kRegistryString);
  // "C:\\Maker" is 8 units; with its terminator that is 9 units, or 18 bytes.
  EXPECT_EQ(size, 9u * sizeof(char16_t)); // with the zero

  // One unit more than the value's 9 units, all filled with '#'. text[size / 2] is the extra unit,
  // and checking it after the full read shows that no more than size bytes were written.
  std::vector<char16_t> text(size / 2 + 1, u'#');
  // 16 bytes, one unit short of the 18 needed.
  std::uint32_t small = size - 2;
  EXPECT_EQ(RegistryQueryValue(key, u"SoftwarePath", type, text.data(), small), kRegistryMoreData);
  // The refused read rewrites small to the needed 18, so the next call with the same variable
  // succeeds.
  EXPECT_EQ(small, size);
  EXPECT_EQ(text[0], u'#');
  ASSERT_EQ(RegistryQueryValue(key, u"SoftwarePath", type, text.data(), small), kRegistryOk);
  EXPECT_EQ(std::u16string(text.data()), u"C:\\Maker");
  EXPECT_EQ(text[size / 2], u'#');

  // The 32-bit number arrives little-endian: 0x01020304 is stored as bytes 04 03 02 01.
  std::uint8_t number[4] = {};
  size = 4;
  ASSERT_EQ(RegistryQueryValue(key, u"Count", type, number, size), kRegistryOk);
  EXPECT_EQ(type, kRegistryNumber32);
  EXPECT_EQ(number[0], 0x04);
  EXPECT_EQ(number[3], 0x01);

  // A missing value name is kRegistryNotFound; kNoRegistryHandle itself is rejected as an invalid
  // handle.
  EXPECT_EQ(RegistryQueryValue(key, u"Missing", type, nullptr, size), kRegistryNotFound);
  EXPECT_EQ(RegistryQueryValue(kNoRegistryHandle, u"Count", type, nullptr, size), kRegistryInvalidHandle);
  EXPECT_EQ(RegistryCloseKey(key), kRegistryOk);
}

// Adding a deeper path also creates the keys above it, and "DRIVERS" lands in the same key as
// "Drivers". Drivers thus has 3 direct children; Inner is a grandchild and is not counted.
TEST_F(MemoryRegistryTest, SubKeysAreCountedAndListedInNameOrderWithTheirOwnCase) {
  registry.AddKey(kRegistryLocalMachine, u"Drivers\\beta");
  registry.AddKey(kRegistryLocalMachine, u"Drivers\\Alpha\\Inner");
  registry.AddKey(kRegistryLocalMachine, u"DRIVERS\\Gamma");
  const RegistryHandle key = Open(u"Drivers");
  std::uint32_t count = 0;
  ASSERT_EQ(RegistryQuerySubKeyCount(key, count), kRegistryOk);
  EXPECT_EQ(count, 3u);
  // Names are sorted without regard to case (Alpha, beta, Gamma) and keep the spelling they were
  // added with.
  EXPECT_EQ(SubKeys(key), (std::vector<std::u16string>{u"Alpha", u"beta", u"Gamma"}));

  char16_t name[6];
  std::uint32_t length = 0;
  // "Alpha" needs 5 units plus a zero. A capacity of 5 gives kRegistryMoreData, and 6 succeeds
  // with length 5.
  EXPECT_EQ(RegistryEnumSubKey(key, 0, name, 5, length), kRegistryMoreData) << "no room for the zero";
  EXPECT_EQ(RegistryEnumSubKey(key, 0, name, 6, length), kRegistryOk);
  EXPECT_EQ(length, 5u);
  // Index 3 equals the count, one past the last child.
  EXPECT_EQ(RegistryEnumSubKey(key, 3, name, 6, length), kRegistryNoMoreItems);
  EXPECT_EQ(RegistryCloseKey(key), kRegistryOk);
}

// GetLastAccess holds the access flags of the most recent open, here kRegistryRead64 on the root
// of kRegistryUsers.
TEST_F(MemoryRegistryTest, RemembersTheAccessOfTheLastOpen) {
  RegistryHandle handle = kNoRegistryHandle;
  ASSERT_EQ(RegistryOpenKey(kRegistryUsers, u"", kRegistryRead64, handle), kRegistryOk);
  EXPECT_EQ(registry.GetLastAccess(), kRegistryRead64);
  EXPECT_EQ(RegistryCloseKey(handle), kRegistryOk);
}

// Once installed leaves its scope the facade has no backend again, so the same open that just
// succeeded becomes kRegistryNotFound.
TEST(Registry, ScopedBackendRestoresTheEmptyRegistry) {
  {
    MemoryRegistry registry;
    ScopedRegistryBackend installed(registry);
    RegistryHandle handle = kNoRegistryHandle;
    ASSERT_EQ(RegistryOpenKey(kRegistryUsers, u"", kRegistryRead, handle), kRegistryOk);
    EXPECT_EQ(RegistryCloseKey(handle), kRegistryOk);
  }
  RegistryHandle handle = kNoRegistryHandle;
  EXPECT_EQ(RegistryOpenKey(kRegistryUsers, u"", kRegistryRead, handle), kRegistryNotFound);
}

} // namespace
} // namespace QZ::Platform
