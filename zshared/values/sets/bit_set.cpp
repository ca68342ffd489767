#include "zshared/values/sets/bit_set.h"

#include <algorithm>
#include <vector>

#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/set_algebra.h"
#include "zshared/values/sets/set_wire_form.h"

namespace tqr {

namespace {

// Calls apply with the operand as the bit set or array set it is (a 1..N set
// as the bit set of 1..N); false for no set.
template <class Apply>
bool WithOperand(smart_ptr<const I_Set> other, Apply apply) {
  if (!other) return false;
  other = internal::AsBitSetWhenRange(other);
  if (other->get_Kind() == kBitSetKind) apply(static_cast<const BitSet&>(*other));
  if (other->get_Kind() == kArraySetKind) apply(static_cast<const ArraySet&>(*other));
  return true;
}

}  // namespace

BitSet::BitSet(uint32_t maxValue, smart_ptr<const ArraySet> items) : mBits(maxValue) {
  if (items) UnionInPlace(*items);
}

BitSet::BitSet(uint32_t maxValue, const ArraySet& items) : mBits(maxValue) {
  UnionInPlace(items);
}

smart_ptr<I_Set> BitSet::Clone(bool copyItems) const {
  return copyItems ? new BitSet(*this) : new BitSet(get_MaxValue());
}

bool BitSet::IsEqual(smart_ptr<const I_Set> other) const {
  if (!other) return false;
  switch (other->get_Kind()) {
    case kBitSetKind:
      return IsEqual(static_cast<const BitSet&>(*other));
    case kArraySetKind:
      return IsEqual(static_cast<const ArraySet&>(*other));
    default:
      return false;
  }
}

bool BitSet::IsEqual(const ArraySet& items) const {
  uint32_t distinct = 0;
  auto counted = [&](const ID_TYPE* first, const ID_TYPE* last) {
    for (const ID_TYPE* p = first; p != last; ++p) {
      if (!mBits.Include(*p)) return false;
      if (p == first || *p != p[-1]) ++distinct;
    }
    return true;
  };
  if (items.get_IsSorted()) {
    if (!counted(items.begin(), items.end())) return false;
  } else {
    std::vector<ID_TYPE> sorted(items.begin(), items.end());
    std::sort(sorted.begin(), sorted.end());
    if (!counted(sorted.data(), sorted.data() + sorted.size())) return false;
  }
  return distinct == get_Count();
}

smart_ptr<I_SetIterator> BitSet::MakeNewIterator() const {
  return new BitSetIterator(const_cast<BitSet*>(this));
}

void BitSet::CombineInPlace(SetOperation op, smart_ptr<const I_Set> other) {
  bool given = WithOperand(other, [this, op](const auto& operand) {
    switch (op) {
      case SetOperation::kUnion:
        UnionInPlace(operand);
        break;
      case SetOperation::kIntersection:
        IntersectionInPlace(operand);
        break;
      case SetOperation::kDifference:
        DifferenceInPlace(operand);
        break;
      case SetOperation::kSymmetricDifference:
        SymmetricDifferenceInPlace(operand);
        break;
    }
  });
  if (!given && op == SetOperation::kIntersection) Clear();
}

void BitSet::UnionInPlace(const ArraySet& items) {
  for (ID_TYPE id : items) mBits.Append(id);
}

void BitSet::IntersectionInPlace(const ArraySet& items) {
  if (items.get_IsEmpty()) return Clear();
  const_cast<ArraySet&>(items).Sort();
  // Keep exactly the ids that occur among the items: clear the gaps between them.
  ID_TYPE next = 1;
  for (ID_TYPE id : items) {
    if (id > get_MaxValue()) break;
    if (id >= next) {
      if (id > next) mBits.ClearBits(next, id - 1);
      next = id + 1;
    }
  }
  if (next != 0 && next <= get_MaxValue()) mBits.ClearBits(next, get_MaxValue());
  mBits.RefreshCount_1();
}

void BitSet::DifferenceInPlace(const ArraySet& items) {
  const_cast<ArraySet&>(items).Sort();
  for (ID_TYPE id : items) mBits.Remove(id);
}

void BitSet::SymmetricDifferenceInPlace(const ArraySet& items) {
  const_cast<ArraySet&>(items).Sort();
  for (ID_TYPE id : items) {
    if (id == 0 || id > get_MaxValue()) continue;
    mBits.Include(id) ? mBits.Remove(id) : mBits.Append(id);
  }
}

void BitSet::To(I_PacketSnd* packet, bool) const {
  OneParameter guard(packet);
  packet->put_ULongParam(kBitSetKind);
  packet->put_ULongParam(mBits.get_Size());
  if (mBits.get_Size() == 0) return;
  packet->put_BinaryParam(mBits.get_ArrayPtr(), mBits.get_Size());
  packet->put_ULongParam(mBits.get_MaxValue());
}

void BitSet::From(I_PacketRcv* packet, bool) {
  uint32_t length = packet->get_ULongParam();
  if (length == 0) {
    mBits.InitSelf(0);
    return;
  }
  // The bytes and the maximum must both be in the packet.
  if (length > 0x1FFFFFFF || packet->get_RemainingBytes() < 4 || length > packet->get_RemainingBytes() - 4)
    set_wire::ThrowBroken();
  Bits bits(length * 8);
  packet->get_BinaryParam(bits.get_ArrayPtr(), length);
  uint32_t maxValue = packet->get_ULongParam();
  if (maxValue > length * 8) set_wire::ThrowBroken();
  bits.put_MaxValue(maxValue);
  bits.RefreshCount_1();
  mBits.Swap(bits);
}

}  // namespace tqr
