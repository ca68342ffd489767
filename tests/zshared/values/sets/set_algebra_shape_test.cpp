// The exact shape of every mixed-kind result (kind, maximum, room, count, order
// and items, "no set") for random operands against a plain model of the rules:
// a bit set keeps the ids of an array set within its maximum; an array-set
// receiver answers its ids ascending with room for exactly them, except the
// intersection, which keeps the room of the smaller operand.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/zshared/values/sets/set_operations.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/set_algebra.h"

namespace tqr {
namespace set_algebra_shape_test {
namespace {

using Ids = std::vector<ID_TYPE>;

struct Shape {
  uint32_t kind = 0;      // 0: no set
  uint32_t maxValue = 0;  // bit sets
  uint32_t room = 0;      // array sets
  bool sorted = false;
  Ids items;  // bit sets: the ids; array sets: the items in storage order

  bool operator==(const Shape&) const = default;
};

std::string Describe(const Shape& s) {
  std::string text = "kind " + std::to_string(s.kind) + " max " + std::to_string(s.maxValue) + " room " +
                     std::to_string(s.room) + (s.sorted ? " sorted" : "") + " {";
  for (ID_TYPE id : s.items) text += std::to_string(id) + ",";
  return text + "}";
}

Ids Members(const Bits& bits) {
  Ids ids;
  for (uint32_t id = 1; id <= bits.get_MaxValue(); ++id)
    if (bits.Include(id)) ids.push_back(id);
  return ids;
}

Shape ShapeOf(const smart_ptr<I_Set>& set) {
  Shape s;
  if (!set) return s;
  s.kind = set->get_Kind();
  s.sorted = set->get_IsSorted();
  if (s.kind == kBitSetKind) {
    const auto& bits = static_cast<const BitSet&>(*set);
    s.maxValue = bits.get_MaxValue();
    s.items = Members(bits.get_Bits());
    // The running count must match the bits.
    EXPECT_EQ(bits.get_Count(), s.items.size());
    EXPECT_EQ(bits.CountBits_1(), s.items.size());
  } else {
    const auto& array = static_cast<const ArraySet&>(*set);
    s.room = array.get_MaxCount();
    s.items.assign(array.begin(), array.end());
    // The room beyond the items is zero-filled.
    for (uint32_t i = array.get_Count(); i < array.get_MaxCount(); ++i) EXPECT_EQ(array.begin()[i], 0u);
  }
  return s;
}

std::set<ID_TYPE> InRange(const Ids& items, uint32_t max) {
  std::set<ID_TYPE> kept;
  for (ID_TYPE id : items)
    if (id >= 1 && id <= max) kept.insert(id);
  return kept;
}

Ids Combine(SetOperation op, const std::set<ID_TYPE>& a, const std::set<ID_TYPE>& b) {
  Ids out;
  test::Model(op, a, b, std::back_inserter(out));
  return out;
}

Shape BitShape(uint32_t max, Ids ids) {
  return {kBitSetKind, max, 0, true, std::move(ids)};
}
Shape ArrayShape(uint32_t room, Ids ids) {
  return {kArraySetKind, 0, room, true, std::move(ids)};
}

// Bit set a with array set b.
Shape ExpectedBitArray(SetOperation op, const BitSet& a, const Ids& b) {
  Ids members = Members(a.get_Bits());
  std::set<ID_TYPE> mine(members.begin(), members.end());
  std::set<ID_TYPE> items = InRange(b, a.get_MaxValue());
  if (op == SetOperation::kDifference && a.get_MaxValue() == 0) return {};
  if (op == SetOperation::kSymmetricDifference && mine.empty() && items.empty()) return {};
  return BitShape(a.get_MaxValue(), Combine(op, mine, items));
}

// Array set r with bit set s.
Shape ExpectedArrayBit(SetOperation op, const Ids& r, const BitSet& s) {
  Ids members = Members(s.get_Bits());
  std::set<ID_TYPE> bits(members.begin(), members.end());
  std::set<ID_TYPE> items = InRange(r, s.get_MaxValue());
  Ids result = Combine(op, items, bits);
  if (op != SetOperation::kIntersection) return ArrayShape(static_cast<uint32_t>(result.size()), result);
  uint32_t room = std::min<uint32_t>(static_cast<uint32_t>(r.size()), s.get_Count());
  if (room == 0 || result.empty()) return {};
  return ArrayShape(room, result);
}

// Array set r with array set q: merges that keep repeats as std's set algorithms do.
Shape ExpectedArrayArray(SetOperation op, Ids r, Ids q) {
  std::sort(r.begin(), r.end());
  std::sort(q.begin(), q.end());
  Ids out;
  test::Model(op, r, q, std::back_inserter(out));
  uint64_t room = op == SetOperation::kIntersection ? std::min(r.size(), q.size())
                  : op == SetOperation::kDifference ? r.size()
                                                    : r.size() + q.size();
  if (out.empty()) return {};
  return ArrayShape(static_cast<uint32_t>(room), out);
}

class Operands {
 public:
  explicit Operands(uint32_t seed) : mRandom(seed) {}

  smart_ptr<BitSet> MakeBits() {
    static const uint32_t kMaxima[] = {0, 1, 31, 32, 33, 63, 64, 65, 100, 257, 1000, 4099};
    uint32_t max = kMaxima[Pick(std::size(kMaxima))];
    smart_ptr<BitSet> set = new BitSet(max);
    switch (Pick(4)) {
      case 0:
        break;  // empty
      case 1:
        set->SetAll();
        break;  // full, spare bits set
      default: {
        uint32_t percent = 1 + Pick(90);
        for (uint32_t id = 1; id <= max; ++id)
          if (Pick(100) < percent) set->Append(id);
        if (Pick(3) == 0) set->Invert();  // spare bits set
      }
    }
    return set;
  }

  Ids MakeItems() {
    uint32_t n = Pick(4) == 0 ? Pick(3) : Pick(400);
    uint32_t span = 1 + Pick(5000);
    Ids ids;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t roll = Pick(50);
      ids.push_back(roll == 0 ? 0 : roll == 1 ? 0xFFFFFFFFu : Pick(span) + 1);
      if (Pick(8) == 0) ids.push_back(ids.back());  // a repeat
    }
    if (Pick(2) == 0) std::sort(ids.begin(), ids.end());
    return ids;
  }

  uint32_t Pick(size_t n) {
    return static_cast<uint32_t>(std::uniform_int_distribution<size_t>(0, n - 1)(mRandom));
  }

 private:
  std::mt19937 mRandom;
};

smart_ptr<ArraySet> ArrayOf(const Ids& ids) {
  smart_ptr<ArraySet> set = new ArraySet(0);
  for (ID_TYPE id : ids) set->Append(id);
  return set;
}

using test::Apply;
using test::kOperations;

TEST(SetAlgebraShape, MixedKindsMatchTheRulesExactly) {
  Operands random(20261216);
  for (int round = 0; round < 200; ++round) {
    smart_ptr<BitSet> bits = random.MakeBits();
    Ids items = random.MakeItems(), others = random.MakeItems();
    for (SetOperation op : kOperations) {
      SCOPED_TRACE("round " + std::to_string(round) + " op " + std::to_string(static_cast<int>(op)) +
                   " max " + std::to_string(bits->get_MaxValue()) + " items " + std::to_string(items.size()));
      Shape got = ShapeOf(Apply(op, bits, ArrayOf(items)));
      Shape want = ExpectedBitArray(op, *bits, items);
      EXPECT_EQ(got, want) << Describe(got) << " / " << Describe(want);

      smart_ptr<ArraySet> receiver = ArrayOf(items);
      got = ShapeOf(Apply(op, receiver, bits));
      want = ExpectedArrayBit(op, items, *bits);
      EXPECT_EQ(got, want) << Describe(got) << " / " << Describe(want);
      // Only the intersection sorts the receiver in place.
      Ids after(receiver->begin(), receiver->end());
      Ids sortedItems = items;
      if (op == SetOperation::kIntersection) std::sort(sortedItems.begin(), sortedItems.end());
      EXPECT_EQ(after, sortedItems);

      got = ShapeOf(Apply(op, ArrayOf(items), ArrayOf(others)));
      want = ExpectedArrayArray(op, items, others);
      EXPECT_EQ(got, want) << Describe(got) << " / " << Describe(want);
    }
  }
}

TEST(SetAlgebraShape, OperandBitSetsStayUnchanged) {
  // Every form with an array set leaves the bit set, spare bits included, as it was.
  Operands random(7);
  for (int round = 0; round < 50; ++round) {
    smart_ptr<BitSet> bits = random.MakeBits();
    Ids items = random.MakeItems();
    smart_ptr<BitSet> before = new BitSet(*bits);
    for (SetOperation op : kOperations) {
      Apply(op, bits, ArrayOf(items));
      Apply(op, ArrayOf(items), bits);
      EXPECT_TRUE(bits->IsEqual(*before));
      EXPECT_EQ(std::vector<uint8_t>(bits->get_ArrayPtr(), bits->get_ArrayPtr() + bits->get_Size()),
                std::vector<uint8_t>(before->get_ArrayPtr(), before->get_ArrayPtr() + before->get_Size()));
    }
  }
}

}  // namespace
}  // namespace set_algebra_shape_test
}  // namespace tqr
