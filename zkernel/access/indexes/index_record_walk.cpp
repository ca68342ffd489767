#include "zkernel/access/indexes/index_record_walk.h"

#include <algorithm>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr {
namespace {

uint32_t LargestId(I_Set const& records) {
  if (auto const* bits = dynamic_cast<BitSet const*>(&records)) return bits->get_MaxValue();
  uint32_t largest = 0;
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) largest = std::max<uint32_t>(largest, **walk);
  return largest;
}

}  // namespace

smart_ptr<BitSet> WalkIndexedRecords(I_Index& index, I_Set const& records, I_Value& key,
                                     IndexedRecordVisitor const& visit) {
  auto* paged = dynamic_cast<Index_Imp*>(&index);
  if (!paged || index.get_IsHashed()) return nullptr;
  uint32_t const largest = LargestId(records);
  smart_ptr<BitSet> visited(new BitSet(largest));
  if (largest == 0 || records.get_IsEmpty()) return visited;
  smart_ptr<IndexIterator_Imp> walk = paged->get_IndexIterator();
  if (!walk) return nullptr;
  // The key is read when the walk reaches a record of the set after the key
  // changed, whether or not the records between belonged to the set.
  bool stale = true;
  bool keyChanged = true;
  // The index yields each of its records once; more steps than it counts
  // means pages that lead round.
  uint64_t const most = uint64_t{index.get_KeyCount()} + 1;
  uint64_t steps = 0;
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(&keyChanged)) {
    if (++steps > most) paged->ThrowIndexError(ERR_INDEX_CORRUPTED);
    stale = stale || keyChanged;
    if (recID > largest || !records.Include(recID) || visited->Include(recID)) continue;
    if (stale) {
      walk->ReadValue(key);
      stale = false;
    }
    visited->Append(recID);
    if (!visit(recID, key)) break;
  }
  return visited;
}

}  // namespace tqr
