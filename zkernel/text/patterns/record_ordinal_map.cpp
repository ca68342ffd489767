#include "zkernel/text/patterns/record_ordinal_map.h"

#include <algorithm>

namespace tqr {

RecordOrdinalMap::RecordOrdinalMap(uint32_t physicalRecordCount, I_Set const* allRecords)
    : mOrdinals(physicalRecordCount) {
  mOrdinals.SetItemsCount(physicalRecordCount);
  std::fill(mOrdinals.begin(), mOrdinals.end(), 0u);
  if (allRecords == nullptr) return;
  smart_ptr<I_SetIterator> const walk = allRecords->MakeNewIterator();
  if (!walk) return;
  uint32_t ordinal = 0;
  for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem()) {
    ++ordinal;
    if (id <= physicalRecordCount) mOrdinals(id) = ordinal;
  }
}

uint32_t RecordOrdinalMap::get_Ordinal(ID_TYPE recordId) const {
  if (recordId == 0 || recordId > mOrdinals.get_Count()) return 0;
  return mOrdinals.begin()[recordId - 1];
}

}  // namespace tqr
