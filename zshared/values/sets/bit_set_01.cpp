#include "zshared/values/sets/bit_set_01.h"

#include <algorithm>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

const INTERFACE_ITEM* BitSet_01::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_Set, FaceOffset<I_Set>(this)}, {0, 0}};
  return table;
}

void BitSet_01::DoNotCallThisMethod() {
  ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, __FILE__, "tqr::BitSet_01::DoNotCallThisMethod",
                     __LINE__, "");
}

void BitSet_01::Append(ID_TYPE) {
  ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, __FILE__, "tqr::BitSet_01::Append", __LINE__,
                     "BitSet_01::Append");
}

void BitSet_01::Remove(ID_TYPE) {
  ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, __FILE__, "tqr::BitSet_01::Remove", __LINE__,
                     "BitSet_01::Remove");
}

uint32_t BitSet_01::CountInRange(ID_TYPE from, ID_TYPE to) const {
  if (mState != kRange || from < 1 || from > to || from > mN) return 0;
  return std::min(mN, to) - from + 1;
}

bool BitSet_01::IsEqual(smart_ptr<const I_Set> other) const {
  if (!other) return false;
  switch (other->get_Kind()) {
    case kBitSet01Kind:
      return other->get_Count() == get_Count();
    case kBitSetKind:
      return other->get_Count() == get_Count() && other->CountInRange(1, mN) == get_Count();
    case kArraySetKind: {
      // The distinct items must be exactly 1..count.
      const auto& items = static_cast<const ArraySet&>(*other);
      std::vector<ID_TYPE> sorted(items.begin(), items.end());
      std::sort(sorted.begin(), sorted.end());
      sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
      return sorted.size() == get_Count() && (sorted.empty() || sorted.back() == sorted.size()) &&
             (sorted.empty() || sorted.front() == 1);
    }
    default:
      return false;
  }
}

smart_ptr<I_SetIterator> BitSet_01::MakeNewIterator() const {
  return new BitSetIterator_01(this);
}

smart_ptr<BitSet> BitSet_01::ToBitSet() const {
  smart_ptr<BitSet> bits = new BitSet(mN);
  if (HasItems()) bits->SetBits(1, mN);
  return bits;
}

}  // namespace tqr
