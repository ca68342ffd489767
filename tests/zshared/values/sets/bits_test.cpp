#include "zshared/values/sets/bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace tqr {
namespace bits_test {
namespace {

std::vector<uint32_t> Walk(const Bits& bits) {
  std::vector<uint32_t> ids;
  BitsIterator_RO it(bits);
  for (uint32_t id = it.FirstItem(); id != 0; id = it.NextItem()) ids.push_back(id);
  return ids;
}

TEST(Bits, StorageFollowsTheSizingRule) {
  struct Case {
    uint32_t max, size;
  };
  for (Case c : {Case{0, 0}, {1, 4}, {32, 8}, {33, 8}, {64, 12}, {100, 16}}) {
    Bits bits(c.max);
    EXPECT_EQ(bits.get_Size(), c.size) << c.max;
  }
  Bits none(0);
  EXPECT_FALSE(none.Include(1));
  EXPECT_EQ(Walk(none), std::vector<uint32_t>{});
}

TEST(Bits, AppendIgnoresIdsOutsideTheRange) {
  Bits bits(10);
  bits.Append(0);
  bits.Append(11);
  bits.Append(10);
  bits.Append(10);
  EXPECT_EQ(bits.get_Count(), 1u);
  EXPECT_TRUE(bits.Include(10));
  bits.Remove(10);
  bits.Remove(10);
  EXPECT_EQ(bits.get_Count(), 0u);
}

TEST(Bits, SpareBitsNeverCount) {
  Bits bits(10);
  bits.SetAll();
  EXPECT_EQ(bits.get_Count(), 10u);
  EXPECT_EQ(bits.CountInRange(1, 100), 10u);
  EXPECT_EQ(bits.CountBits_1(), 10u);
  EXPECT_EQ(Walk(bits), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  Bits some(10);
  some = "1010001";  // ids 1, 3, 7
  EXPECT_EQ(some.get_Count(), 3u);
  some.Invert();
  EXPECT_EQ(some.get_Count(), 7u);
  some.UnionInPlace(Bits(10));
  EXPECT_EQ(some.get_Count(), 7u);
  EXPECT_EQ(Walk(some), (std::vector<uint32_t>{2, 4, 5, 6, 8, 9, 10}));
}

TEST(Bits, RangesAcrossWordsKeepTheCount) {
  struct Case {
    uint32_t max, from, to, expected;
  };
  for (Case c : {Case{100, 3, 20, 18},
                 {100, 1, 100, 100},
                 {100, 30, 70, 41},
                 {300, 5, 290, 286},
                 {100, 90, 500, 11},
                 {100, 20, 3, 0},
                 {100, 101, 200, 0}}) {
    Bits bits(c.max);
    bits.SetBits(c.from, c.to);
    EXPECT_EQ(bits.get_Count(), c.expected) << c.from << ".." << c.to;
    EXPECT_EQ(bits.CountBits_1(), c.expected);
    EXPECT_EQ(bits.CountInRange(c.from, c.to), c.expected);
    bits.ClearBits(c.from, c.to);
    EXPECT_EQ(bits.get_Count(), 0u);
    EXPECT_EQ(bits.CountBits_1(), 0u);
  }
}

TEST(Bits, FindsAndWalksInBothDirections) {
  Bits bits(200);
  for (uint32_t id : {4u, 9u, 33u, 64u, 65u, 200u}) bits.Append(id);
  EXPECT_EQ(bits.FindFirst_1_Bit(), 4u);
  EXPECT_EQ(bits.FindNth_1_Bit(0), 0u);
  EXPECT_EQ(bits.FindNth_1_Bit(5), 65u);
  EXPECT_EQ(bits.FindNth_1_Bit(6), 200u);
  EXPECT_EQ(bits.FindNth_1_Bit(7), 0u);
  EXPECT_EQ(bits.CountInRange(9, 64), 3u);
  EXPECT_EQ(bits.CountInRange(0, 64), 0u);

  BitsIterator_RO it(bits);
  EXPECT_EQ(it.LastItem(), 200u);
  EXPECT_EQ(it.PrevItem(), 65u);
  EXPECT_EQ(it.PrevItem(), 64u);
  EXPECT_TRUE(it.GoTo(2));
  EXPECT_EQ(it.NextItem(), 33u);
  EXPECT_TRUE(it.FirstBit_0());
  EXPECT_EQ(it.GetPosition(), 1u);
  EXPECT_TRUE(it.GoToBit(4));
  EXPECT_TRUE(it.NextBit_0());
  EXPECT_EQ(it.GetPosition(), 5u);
  EXPECT_TRUE(it.LastBit_0());
  EXPECT_EQ(it.GetPosition(), 199u);
  EXPECT_FALSE(it.GoToBit(201));

  BitsIterator changer(bits);
  ASSERT_TRUE(changer.GoToBit(5));
  changer.SetCurrentBitTo(true);
  changer.SetCurrentBitTo(true);
  EXPECT_EQ(bits.get_Count(), 7u);
}

TEST(Bits, WalksStopAtTheMaximumDespiteSpareBits) {
  Bits bits(10);
  bits.Invert();  // spare bits 11..32 are 1 too
  bits.Remove(10);
  BitsIterator_RO it(bits);
  EXPECT_EQ(it.LastItem(), 9u);
  EXPECT_TRUE(it.GoToBit(9));
  EXPECT_EQ(it.NextItem(), 0u);
}

TEST(Bits, WordOperations) {
  Bits a(64), b(32);
  a = "11110000";
  a.Append(40);
  b = "00111100";
  Bits u(a), i(a), d(a), x(a);
  u.UnionInPlace(b);
  i.IntersectionInPlace(b);
  d.DifferenceInPlace(b);
  x.SymmetricDifferenceInPlace(b);
  EXPECT_EQ(Walk(u), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 40}));
  EXPECT_EQ(Walk(i), (std::vector<uint32_t>{3, 4}));  // 40 lies beyond b's storage: zeroed
  EXPECT_EQ(Walk(d), (std::vector<uint32_t>{1, 2, 40}));
  EXPECT_EQ(Walk(x), (std::vector<uint32_t>{1, 2, 5, 6, 40}));

  uint32_t first = 0, last = 0;
  Bits zero(100);
  zero.get_NonZeroBounds(first, last);
  EXPECT_GT(first, last);
  Bits(0).get_NonZeroBounds(first, last);
  EXPECT_GT(first, last);
  a.get_NonZeroBounds(first, last);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 1u);
  EXPECT_TRUE(u.IsEqual(Bits(u)));
  EXPECT_FALSE(u.IsEqual(i));
}

TEST(Bits, BinaryFormRoundTripsAndRefusesDamage) {
  Bits bits(10);
  bits.Append(1);
  std::vector<uint8_t> form(bits.get_BinaryRepresentationByteLength());
  bits.ToBinaryRepresentation(form.data());
  EXPECT_EQ(form, (std::vector<uint8_t>{4, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0}));

  Bits back(500);
  back.FromBinaryRepresentation(form.data(), static_cast<uint32_t>(form.size()));
  EXPECT_TRUE(back.IsEqual(bits));
  EXPECT_EQ(back.get_Size(), 4u);

  auto damaged = [&](auto change) {
    std::vector<uint8_t> copy = form;
    change(copy);
    Bits target(7);
    target.Append(3);
    EXPECT_THROW(target.FromBinaryRepresentation(copy.data(), static_cast<uint32_t>(copy.size())),
                 xValueError);
    EXPECT_TRUE(target.Include(3));  // unchanged
  };
  damaged([](std::vector<uint8_t>& f) { f.resize(6); });
  damaged([](std::vector<uint8_t>& f) { f.pop_back(); });
  damaged([](std::vector<uint8_t>& f) {
    f[0] = 0xFF;
    f[3] = 0x7F;
  });                                                   // huge Size
  damaged([](std::vector<uint8_t>& f) { f[4] = 33; });  // MaxValue beyond 8 * Size
  damaged([](std::vector<uint8_t>& f) {
    f[0] = 3;
    f.pop_back();
  });  // not whole words
}

TEST(Bits, LargeCountsSplitOverThePool) {
  const uint32_t max = 40'000'000;  // 5,000,004 bytes: several count pieces
  Bits bits(max);
  bits.SetBits(7, max - 3);
  auto pool = std::make_unique<ThreadPool>(2);
  ThreadPool* previous = gpThreadPool;
  gpThreadPool = pool.get();
  uint32_t pooled = bits.CountBits_1();
  gpThreadPool = previous;
  EXPECT_EQ(pooled, max - 9);
  EXPECT_EQ(bits.CountBits_1(), max - 9);
  EXPECT_EQ(bits.get_Count(), max - 9);
}

}  // namespace
}  // namespace bits_test
}  // namespace tqr
