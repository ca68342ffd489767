#include "zshared/values/sets/set_algebra.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zshared/values/sets/bit_set_01.h"

namespace tqr {

namespace {

enum class Op { kUnion, kIntersection, kDifference, kSymmetricDifference };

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

// Result word w of `op` over the words of both operands; words beyond a
// storage count as 0.
void Combine(Op op, const BitSet& a, const BitSet& b, BitSet& out, uint32_t from, uint32_t to) {
    const uint8_t* pa = a.get_Bits().get_ArrayPtr();
    const uint8_t* pb = b.get_Bits().get_ArrayPtr();
    uint8_t* po = out.get_ArrayPtr();
    uint32_t wa = a.get_Size() / 4, wb = b.get_Size() / 4;
    for (uint32_t w = from; w <= to; ++w) {
        uint32_t x = 0, y = 0, r;
        if (w < wa) std::memcpy(&x, pa + w * 4, 4);
        if (w < wb) std::memcpy(&y, pb + w * 4, 4);
        switch (op) {
            case Op::kUnion: r = x | y; break;
            case Op::kIntersection: r = x & y; break;
            case Op::kDifference: r = x & ~y; break;
            default: r = x ^ y; break;
        }
        std::memcpy(po + w * 4, &r, 4);
    }
}

smart_ptr<BitSet> Build(Op op, const BitSet& a, const BitSet& b, WordRange range) {
    smart_ptr<BitSet> result = new BitSet(std::max(a.get_MaxValue(), b.get_MaxValue()));
    uint32_t words = result->get_Size() / 4;
    if (!range.empty() && range.first < words) Combine(op, a, b, *result, range.first, std::min(range.last, words - 1));
    result->RefreshCount_1();
    return result;
}

smart_ptr<BitSet> FromArraySet(const BitSet& shape, const ArraySet& items) {
    return new BitSet(shape.get_MaxValue(), items);
}

smart_ptr<ArraySet> ToArraySet(smart_ptr<BitSet> bits) {
    if (!bits) return new ArraySet(0);
    return new ArraySet(*bits, 0xFFFFFFFFu);
}

smart_ptr<I_Set> BitSetOp(Op op, const BitSet& a, const BitSet& b) {
    switch (op) {
        case Op::kUnion: return NewBitSet_As_Union_BitSet_BitSet(a, b);
        case Op::kIntersection: return NewBitSet_As_Intersection_BitSet_BitSet(a, b);
        case Op::kDifference: return NewBitSet_As_Difference_BitSet_BitSet(a, b);
        default: return NewBitSet_As_SymmetricDifference_BitSet_BitSet(a, b);
    }
}

smart_ptr<BitSet> BitSetArrayOp(Op op, const BitSet& a, const ArraySet& b) {
    smart_ptr<BitSet> items = FromArraySet(a, b);
    smart_ptr<I_Set> result = BitSetOp(op, a, *items);
    return smart_ptr<BitSet>(static_cast<BitSet*>(result.get()));
}

// What every receiver answers for "no set" as argument.
smart_ptr<I_Set> WithNoSet(Op op, const I_Set& receiver) {
    return op == Op::kIntersection ? nullptr : receiver.Clone(true);
}

smart_ptr<I_Set> BitSetReceiver(Op op, const BitSet& self, smart_ptr<const I_Set> other) {
    if (!other) return WithNoSet(op, self);
    other = internal::AsBitSetWhenRange(other);
    if (other->get_Kind() == kBitSetKind) return BitSetOp(op, self, static_cast<const BitSet&>(*other));
    if (other->get_Kind() == kArraySetKind)
        return BitSetArrayOp(op, self, static_cast<const ArraySet&>(*other));
    return nullptr;
}

smart_ptr<I_Set> ArraySetReceiver(Op op, const ArraySet& self, smart_ptr<const I_Set> other) {
    if (!other) return WithNoSet(op, self);
    other = internal::AsBitSetWhenRange(other);
    if (other->get_Kind() == kArraySetKind) {
        const auto* items = static_cast<const ArraySet*>(other.get());
        switch (op) {
            case Op::kUnion: return self.UnionWithArraySet(items);
            case Op::kIntersection: return self.IntersectionWithArraySet(items);
            case Op::kDifference: return self.DifferenceWithArraySet(items);
            default: return self.SymmetricDifferenceWithArraySet(items);
        }
    }
    if (other->get_Kind() != kBitSetKind) return nullptr;
    const auto& bits = static_cast<const BitSet&>(*other);
    switch (op) {
        case Op::kUnion: return ToArraySet(NewBitSet_As_Union_BitSet_ArraySet(bits, self));
        case Op::kIntersection: {
            ArraySet asItems(bits, 0xFFFFFFFFu);
            return self.IntersectionWithArraySet(&asItems);
        }
        case Op::kDifference: {
            smart_ptr<BitSet> mine = FromArraySet(bits, self);
            mine->DifferenceInPlace(bits);
            return ToArraySet(mine);
        }
        default: return ToArraySet(NewBitSet_As_SymmetricDifference_BitSet_ArraySet(bits, self));
    }
}

smart_ptr<I_Set> RangeReceiver(Op op, const BitSet_01& self, smart_ptr<const I_Set> other) {
    if (!other) return WithNoSet(op, self);
    return BitSetReceiver(op, *self.ToBitSet(), other);
}

smart_ptr<I_Set> Dispatch(Op op, smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
    if (!a) return nullptr;
    switch (op) {
        case Op::kUnion: return a->Union(b);
        case Op::kIntersection: return a->Intersection(b);
        case Op::kDifference: return a->Difference(b);
        default: return a->SymmetricDifference(b);
    }
}

}  // namespace

namespace internal {
smart_ptr<const I_Set> AsBitSetWhenRange(smart_ptr<const I_Set> set) {
    if (set && set->get_Kind() == kBitSet01Kind) return static_cast<const BitSet_01&>(*set).ToBitSet();
    return set;
}
}  // namespace internal

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    WordRange ra = RangeOf(a), rb = RangeOf(b), r{};
    if (ra.empty()) r = rb;
    else if (rb.empty()) r = ra;
    else r = {std::min(ra.first, rb.first), std::max(ra.last, rb.last)};
    return Build(Op::kUnion, a, b, r);
}

smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    WordRange ra = RangeOf(a), rb = RangeOf(b);
    WordRange r{std::max(ra.first, rb.first), std::min(ra.last, rb.last)};
    if (ra.empty() || rb.empty()) r = {1, 0};
    return Build(Op::kIntersection, a, b, r);
}

smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    if (a.get_MaxValue() == 0) return nullptr;
    if (b.get_MaxValue() == 0) return new BitSet(a);  // nothing to take away
    return Build(Op::kDifference, a, b, RangeOf(a));
}

smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    if (a.get_IsEmpty()) return b.get_IsEmpty() ? nullptr : new BitSet(b);
    if (b.get_IsEmpty()) return new BitSet(a);
    WordRange ra = RangeOf(a), rb = RangeOf(b);
    return Build(Op::kSymmetricDifference, a, b, {std::min(ra.first, rb.first), std::max(ra.last, rb.last)});
}

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return BitSetArrayOp(Op::kUnion, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return BitSetArrayOp(Op::kIntersection, a, b);
}
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return BitSetArrayOp(Op::kDifference, a, b);
}
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return BitSetArrayOp(Op::kSymmetricDifference, a, b);
}

smart_ptr<I_Set> Union(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) { return Dispatch(Op::kUnion, a, b); }
smart_ptr<I_Set> Intersection(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
    return Dispatch(Op::kIntersection, a, b);
}
smart_ptr<I_Set> Difference(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
    return Dispatch(Op::kDifference, a, b);
}
smart_ptr<I_Set> SymmetricDifference(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b) {
    return Dispatch(Op::kSymmetricDifference, a, b);
}

smart_ptr<I_Set> BitSet::Union(smart_ptr<const I_Set> other) const { return BitSetReceiver(Op::kUnion, *this, other); }
smart_ptr<I_Set> BitSet::Intersection(smart_ptr<const I_Set> other) const {
    return BitSetReceiver(Op::kIntersection, *this, other);
}
smart_ptr<I_Set> BitSet::Difference(smart_ptr<const I_Set> other) const {
    return BitSetReceiver(Op::kDifference, *this, other);
}
smart_ptr<I_Set> BitSet::SymmetricDifference(smart_ptr<const I_Set> other) const {
    return BitSetReceiver(Op::kSymmetricDifference, *this, other);
}

smart_ptr<I_Set> ArraySet::Union(smart_ptr<const I_Set> other) const {
    return ArraySetReceiver(Op::kUnion, *this, other);
}
smart_ptr<I_Set> ArraySet::Intersection(smart_ptr<const I_Set> other) const {
    return ArraySetReceiver(Op::kIntersection, *this, other);
}
smart_ptr<I_Set> ArraySet::Difference(smart_ptr<const I_Set> other) const {
    return ArraySetReceiver(Op::kDifference, *this, other);
}
smart_ptr<I_Set> ArraySet::SymmetricDifference(smart_ptr<const I_Set> other) const {
    return ArraySetReceiver(Op::kSymmetricDifference, *this, other);
}

smart_ptr<I_Set> BitSet_01::Union(smart_ptr<const I_Set> other) const {
    return RangeReceiver(Op::kUnion, *this, other);
}
smart_ptr<I_Set> BitSet_01::Intersection(smart_ptr<const I_Set> other) const {
    return RangeReceiver(Op::kIntersection, *this, other);
}
smart_ptr<I_Set> BitSet_01::Difference(smart_ptr<const I_Set> other) const {
    return RangeReceiver(Op::kDifference, *this, other);
}
smart_ptr<I_Set> BitSet_01::SymmetricDifference(smart_ptr<const I_Set> other) const {
    return RangeReceiver(Op::kSymmetricDifference, *this, other);
}

}  // namespace tqr
