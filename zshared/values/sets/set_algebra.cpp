#include "zshared/values/sets/set_algebra.h"

#include <algorithm>
#include <cstring>

#include "zshared/values/sets/bit_set_01.h"
#include "zshared/values/sets/sorted_items.h"

namespace tqr {

namespace {

// Non-zero word bounds of a set; an empty range when it holds no words.
struct WordRange {
  uint32_t first, last;
  bool empty() const { return first > last; }
};

WordRange RangeOf(const BitSet& set) {
  WordRange r{};
  set.get_NonZeroBounds(r.first, r.last);
  return r;
}

WordRange Span(WordRange a, WordRange b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

// The storage of a bit set read as 32-bit words; words beyond it read 0.
class Words {
 public:
  explicit Words(const BitSet& set) : mBytes(set.get_Bits().get_ArrayPtr()), mCount(set.get_Size() / 4) {}
  uint32_t count() const { return mCount; }
  uint32_t operator[](uint32_t w) const {
    uint32_t word;
    std::memcpy(&word, mBytes + uint64_t{w} * 4, 4);
    return word;
  }
  uint32_t OrZero(uint32_t w) const { return w < mCount ? (*this)[w] : 0; }

 private:
  const uint8_t* mBytes;
  uint32_t mCount;
};

// A zero-filled bit set spanning both operands whose words in `range` are
// f(word of a, word of b); counted over that range only.
template <class F>
smart_ptr<BitSet> Build(const BitSet& a, const BitSet& b, WordRange range, F f) {
  smart_ptr<BitSet> result = new BitSet(std::max(a.get_MaxValue(), b.get_MaxValue()));
  uint32_t words = result->get_Size() / 4;
  if (range.empty() || range.first >= words) return result;
  uint32_t end = std::min(range.last, words - 1) + 1;
  Words x(a), y(b);
  uint8_t* out = result->get_ArrayPtr();
  uint32_t w = range.first;
  for (uint32_t both = std::clamp(std::min(x.count(), y.count()), w, end); w < both; ++w) {
    uint32_t word = f(x[w], y[w]);
    std::memcpy(out + uint64_t{w} * 4, &word, 4);
  }
  for (; w < end; ++w) {
    uint32_t word = f(x.OrZero(w), y.OrZero(w));
    std::memcpy(out + uint64_t{w} * 4, &word, 4);
  }
  uint32_t lastId = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{end} * 32, 0xFFFFFFFFu));
  result->put_Count_1(result->get_Bits().CountInRange(range.first * 32 + 1, lastId));
  return result;
}

smart_ptr<BitSet> BitSetOp(SetOperation op, const BitSet& a, const BitSet& b) {
  switch (op) {
    case SetOperation::kUnion:
      return NewBitSet_As_Union_BitSet_BitSet(a, b);
    case SetOperation::kIntersection:
      return NewBitSet_As_Intersection_BitSet_BitSet(a, b);
    case SetOperation::kDifference:
      return NewBitSet_As_Difference_BitSet_BitSet(a, b);
    default:
      return NewBitSet_As_SymmetricDifference_BitSet_BitSet(a, b);
  }
}

// The bit-set forms with an array set, as if the array set were first made a
// bit set of a's maximum: the items go straight into a copy of a (or test a's
// bits), a word at a time when they ascend, so no id passes through another set.
smart_ptr<BitSet> BitSetArrayOp(SetOperation op, const BitSet& a, const ArraySet& b) {
  const uint32_t max = a.get_MaxValue();
  if (op == SetOperation::kDifference && max == 0) return nullptr;
  if (op == SetOperation::kSymmetricDifference && a.get_IsEmpty()) {
    smart_ptr<BitSet> items = new BitSet(max, b);
    return items->get_IsEmpty() ? nullptr : items;
  }
  smart_ptr<BitSet> result = op == SetOperation::kIntersection ? new BitSet(max) : new BitSet(a);
  Bits& out = result->get_Bits();
  if (b.get_IsSorted()) {
    const Bits& in = a.get_Bits();
    ForEachItemWord(b, max, [&](uint32_t w, uint32_t mask) {
      switch (op) {
        case SetOperation::kUnion:
          out.StoreWord(w, out.LoadWord(w) | mask);
          break;
        case SetOperation::kIntersection:
          out.StoreWord(w, in.LoadWord(w) & mask);
          break;
        case SetOperation::kDifference:
          out.StoreWord(w, out.LoadWord(w) & ~mask);
          break;
        default:
          out.StoreWord(w, out.LoadWord(w) ^ mask);
          break;
      }
    });
    out.RefreshCount_1();
    return result;
  }
  switch (op) {
    case SetOperation::kUnion:
      result->UnionInPlace(b);
      break;
    case SetOperation::kIntersection:
      for (ID_TYPE id : b)
        if (a.Include(id)) out.Append(id);
      break;
    case SetOperation::kDifference:
      for (ID_TYPE id : b) out.Remove(id);
      break;
    default:
      // Repeated items must flip their id once: let a bit set fold them.
      out.SymmetricDifferenceInPlace(BitSet(max, b).get_Bits());
      break;
  }
  return result;
}

// What every receiver answers for "no set" as argument.
smart_ptr<I_Set> WithNoSet(SetOperation op, const I_Set& receiver) {
  return op == SetOperation::kIntersection ? nullptr : receiver.Clone(true);
}

// A 1..N operand takes part as the full bit set of 1..N.
smart_ptr<BitSet> BitSetRangeOp(SetOperation op, const BitSet& a, const BitSet_01& b) {
  return BitSetOp(op, a, *b.ToBitSet());
}

smart_ptr<BitSet> RangeArrayOp(SetOperation op, const BitSet_01& a, const ArraySet& b) {
  return BitSetArrayOp(op, *a.ToBitSet(), b);
}

smart_ptr<I_Set> BitSetReceiver(SetOperation op, const BitSet& self, smart_ptr<const I_Set> other) {
  if (!other) return WithNoSet(op, self);
  switch (other->get_Kind()) {
    case kBitSetKind:
      return BitSetOp(op, self, static_cast<const BitSet&>(*other));
    case kArraySetKind:
      return BitSetArrayOp(op, self, static_cast<const ArraySet&>(*other));
    case kBitSet01Kind:
      return BitSetRangeOp(op, self, static_cast<const BitSet_01&>(*other));
    default:
      return nullptr;
  }
}

smart_ptr<I_Set> ArraySetReceiver(SetOperation op, const ArraySet& self, smart_ptr<const I_Set> other) {
  if (!other) return WithNoSet(op, self);
  other = internal::AsBitSetWhenRange(other);
  if (other->get_Kind() == kArraySetKind)
    return ArraySet::MakeOperation(self, op, static_cast<const ArraySet*>(other.get()));
  if (other->get_Kind() == kBitSetKind)
    return ArraySet::MakeOperation(self, op, static_cast<const BitSet&>(*other));
  return nullptr;
}

smart_ptr<I_Set> Dispatch(SetOperation op, smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
  return a ? internal::Combine(op, *a, std::move(b)) : nullptr;
}

}  // namespace

namespace internal {

smart_ptr<const I_Set> AsBitSetWhenRange(smart_ptr<const I_Set> set) {
  if (set && set->get_Kind() == kBitSet01Kind) return static_cast<const BitSet_01&>(*set).ToBitSet();
  return set;
}

smart_ptr<I_Set> Combine(SetOperation op, const I_Set& receiver, smart_ptr<const I_Set> other) {
  switch (receiver.get_Kind()) {
    case kBitSetKind:
      return BitSetReceiver(op, static_cast<const BitSet&>(receiver), std::move(other));
    case kArraySetKind:
      return ArraySetReceiver(op, static_cast<const ArraySet&>(receiver), std::move(other));
    case kBitSet01Kind: {
      const auto& range = static_cast<const BitSet_01&>(receiver);
      if (other && other->get_Kind() == kArraySetKind)
        return RangeArrayOp(op, range, static_cast<const ArraySet&>(*other));
      if (!other) return WithNoSet(op, receiver);
      return BitSetReceiver(op, *range.ToBitSet(), std::move(other));
    }
    default:
      return nullptr;
  }
}

}  // namespace internal

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet(const BitSet& a, const BitSet& b) {
  return Build(a, b, Span(RangeOf(a), RangeOf(b)), [](uint32_t x, uint32_t y) { return x | y; });
}

smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet(const BitSet& a, const BitSet& b) {
  WordRange ra = RangeOf(a), rb = RangeOf(b);
  WordRange r{std::max(ra.first, rb.first), std::min(ra.last, rb.last)};
  if (ra.empty() || rb.empty()) r = {1, 0};
  return Build(a, b, r, [](uint32_t x, uint32_t y) { return x & y; });
}

smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
  if (a.get_MaxValue() == 0) return nullptr;
  if (b.get_MaxValue() == 0) return new BitSet(a);  // nothing to take away
  return Build(a, b, RangeOf(a), [](uint32_t x, uint32_t y) { return x & ~y; });
}

smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
  if (a.get_IsEmpty()) return b.get_IsEmpty() ? nullptr : new BitSet(b);
  if (b.get_IsEmpty()) return new BitSet(a);
  return Build(a, b, Span(RangeOf(a), RangeOf(b)), [](uint32_t x, uint32_t y) { return x ^ y; });
}

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
  return BitSetArrayOp(SetOperation::kUnion, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
  return BitSetArrayOp(SetOperation::kIntersection, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
  return BitSetArrayOp(SetOperation::kDifference, a, b);
}
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
  return BitSetArrayOp(SetOperation::kSymmetricDifference, a, b);
}

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet01(const BitSet& a, const BitSet_01& b) {
  return BitSetRangeOp(SetOperation::kUnion, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet01(const BitSet& a, const BitSet_01& b) {
  return BitSetRangeOp(SetOperation::kIntersection, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet01(const BitSet& a, const BitSet_01& b) {
  return BitSetRangeOp(SetOperation::kDifference, a, b);
}
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet01(const BitSet& a, const BitSet_01& b) {
  return BitSetRangeOp(SetOperation::kSymmetricDifference, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Union_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b) {
  return RangeArrayOp(SetOperation::kUnion, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b) {
  return RangeArrayOp(SetOperation::kIntersection, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b) {
  return RangeArrayOp(SetOperation::kDifference, a, b);
}
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b) {
  return RangeArrayOp(SetOperation::kSymmetricDifference, a, b);
}

smart_ptr<I_Set> Union(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
  return Dispatch(SetOperation::kUnion, a, b);
}
smart_ptr<I_Set> Intersection(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
  return Dispatch(SetOperation::kIntersection, a, b);
}
smart_ptr<I_Set> Difference(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
  return Dispatch(SetOperation::kDifference, a, b);
}
smart_ptr<I_Set> SymmetricDifference(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
  return Dispatch(SetOperation::kSymmetricDifference, a, b);
}

}  // namespace tqr
