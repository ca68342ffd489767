// New sets from two operands. Two bit sets combine word by word over the
// words between the operands' first and last non-zero words. A bit set only
// knows ids 1..MaxValue: where an array set meets one, the result is as if
// the array set were first made a bit set of that maximum (its items 0 and
// above it drop out), but the items go straight into the result, 32 ids at a
// time when they ascend. The result kind is the receiver's.
#pragma once

#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class BitSet_01;

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet(const BitSet& a, const BitSet& b);
// A copy of a when b has no storage; no set when a has none.
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet(const BitSet& a, const BitSet& b);

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_ArraySet(const BitSet& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_ArraySet(const BitSet& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_ArraySet(const BitSet& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_ArraySet(const BitSet& a, const ArraySet& b);

// A 1..N set takes part as the full bit set of 1..N.
smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet01(const BitSet& a, const BitSet_01& b);
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet01(const BitSet& a, const BitSet_01& b);
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet01(const BitSet& a, const BitSet_01& b);
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet01(const BitSet& a, const BitSet_01& b);

smart_ptr<BitSet> NewBitSet_As_Union_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet01_ArraySet(const BitSet_01& a, const ArraySet& b);

// Dispatch to the first operand's own operation; no set when it is absent.
smart_ptr<I_Set> Union(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b);
smart_ptr<I_Set> Intersection(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b);
smart_ptr<I_Set> Difference(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b);
smart_ptr<I_Set> SymmetricDifference(smart_ptr<const I_Set> a, smart_ptr<const I_Set> b);

namespace internal {
// A 1..N operand as the full bit set it stands for; other sets unchanged.
smart_ptr<const I_Set> AsBitSetWhenRange(smart_ptr<const I_Set> set);
}  // namespace internal

}  // namespace tqr
