// Proxy ids and the registry of served interfaces.
#include "zserver/stubs/stub_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "support/error_of.h"

namespace tqr {
namespace {

TEST(ProxyIds, NeverZeroAndNeverTwice) {
  ProxyIds ids;
  std::set<uint32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t id = ids.Next();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

TEST(StubRegistry, FindsWhatWasAddedUntilItsProxyRemovesIt) {
  StubRegistry registry;
  int a = 0;
  int b = 0;
  EXPECT_EQ(registry.Find(&a), 0u);
  registry.Add(&a, 5);
  registry.Add(&b, 6);
  EXPECT_EQ(registry.Find(&a), 5u);
  EXPECT_EQ(registry.Find(&b), 6u);
  registry.Remove(&a, 9);
  EXPECT_EQ(registry.Find(&a), 5u) << "another proxy's removal leaves the row";
  registry.Remove(&a, 5);
  EXPECT_EQ(registry.Find(&a), 0u);
  EXPECT_EQ(registry.get_Count(), 1u);
}

TEST(StubRegistry, AddressesThatAgreeInTheirLow32BitsAreTwoRows) {
  if constexpr (sizeof(void*) < 8) GTEST_SKIP() << "addresses are 32 bits wide";
  const auto* low = reinterpret_cast<const void*>(uintptr_t{0x12345678});
  const auto* high = reinterpret_cast<const void*>((uintptr_t{1} << 40) | uintptr_t{0x12345678});
  StubRegistry registry;
  registry.Add(low, 1);
  registry.Add(high, 2);
  EXPECT_EQ(registry.Find(low), 1u);
  EXPECT_EQ(registry.Find(high), 2u);
}

}  // namespace
}  // namespace tqr
