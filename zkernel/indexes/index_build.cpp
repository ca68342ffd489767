#include "zkernel/indexes/index_build.h"

#include <algorithm>

#include "zkernel/indexes/index_imp.h"
#include "zkernel/sorting/map_set.h"
#include "zkernel/sorting/sort_map.h"
#include "zkernel/sorting/sort_source.h"
#include "zkernel/sorting/value_sorter.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/system/system_probes.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

bool FitsSortMapKey(uint32_t typeCode) {
  return (typeCode >= kTypeByte && typeCode <= kTypeULong) || typeCode == kTypeDate || typeCode == kTypeTime;
}

void BuildThroughSortedMap(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records) {
  smart_ptr<MapSet> map(new MapSet(records.get_Count()));
  KeyRecID* pair = map->begin();
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  for (bool more = walk->First(); more && pair != map->end(); more = walk->Next()) (pair++)->second = **walk;
  // The values themselves as keys, never ranks: the records hold no NULL
  // here, and a rank map would turn keys back into ranks, not values.
  smart_ptr<I_SM> keys(new SM_OnFieldFile(source.get()));
  map->FillKeys(keys.get(), 0);
  map->SortByKey(1);
  if (!index.get_IsUnique()) {
    for (KeyRecID* run = map->begin(); run != map->end();) {
      KeyRecID* runEnd = run + 1;
      while (runEnd != map->end() && runEnd->first == run->first) ++runEnd;
      if (runEnd - run > 1) MapSet::SortRangeByRecID(run, runEnd);
      run = runEnd;
    }
  }
  index.BuildFromSortedMap(*map);
}

void BuildThroughValues(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records) {
  smart_ptr<I_Value> work = source->get_ValueModel()->Clone(true);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*work, smart_ptr<I_Index>(&index));
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  if (!sorter) {
    // Through the kind's own insertion: a hash index stores hashes.
    for (bool more = walk->First(); more; more = walk->Next()) {
      source->ReadRecordValue(**walk, *work);
      index.InsertKey(*work, **walk);
    }
    return;
  }
  sorter->Reserve(source->get_PhysicalRecordCount());
  uint32_t read = 0;
  for (bool more = walk->First(); more; more = walk->Next()) {
    source->ReadRecordValue(**walk, *work);
    sorter->Add(*work, **walk);
    ++read;
  }
  sorter->FlushToIndex();
  if (gIndex_Opt4_Allowed && sorter->get_NeedsIndexFinish())
    index.AddToRecordCount(static_cast<int32_t>(read));
}

}  // namespace

IndexBuildWay ChooseIndexBuildWay(uint32_t typeCode, uint64_t recordCount, uint64_t totalMemory) {
  if (!FitsSortMapKey(typeCode)) return IndexBuildWay::kValueSorter;
  uint64_t const quarter = totalMemory / 4;
  if (quarter >= (uint64_t{4} << 30) || 8 * recordCount < quarter) return IndexBuildWay::kSortedMap;
  return IndexBuildWay::kValueSorter;
}

void BuildIndex(smart_ptr<I_SortSource> const& source, BitSet const* records, Index_Imp& index) {
  if (!source) return;
  index.Create();
  // Until the last record is in, searches would miss records: the index
  // refuses them. A build that breaks off leaves it refusing until a later
  // build completes.
  index.put_IsValid(false);
  uint32_t const count = source->get_PhysicalRecordCount();
  if (count != 0) {
    // Ids beyond the table's records are not records of it.
    smart_ptr<BitSet> all(new BitSet(count));
    if (records) {
      smart_ptr<I_SetIterator> walk = records->MakeNewIterator();
      for (bool more = walk->First(); more; more = walk->Next())
        if (**walk >= 1 && **walk <= count) all->Append(**walk);
    } else {
      for (uint32_t id = 1; id <= count; ++id) all->Append(id);
    }
    BuildIndexFromColumn(source, index, *all);
  }
  index.Flush();
  index.put_IsValid(true);
}

void BuildIndexFromColumn(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records) {
  smart_ptr<BitSet> found = source->get_Nullable() ? source->FindNulls() : nullptr;
  smart_ptr<BitSet> rest(new BitSet(records.get_MaxValue()));
  uint32_t nulls = 0;
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next()) {
    if (found && found->Include(**walk))
      ++nulls;
    else
      rest->Append(**walk);
  }
  if (!rest->get_IsEmpty())
    BuildIndexFromValues(
        source, index, *rest,
        ChooseIndexBuildWay(source->get_ValueModel()->get_Type(), rest->get_Count(), getTotalSystemMemory()));
  if (nulls != 0) index.AddToRecordCount(static_cast<int32_t>(nulls));
}

void BuildIndexFromValues(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records,
                          IndexBuildWay way) {
  if (way == IndexBuildWay::kSortedMap && index.get_KeysAreValues())
    BuildThroughSortedMap(source, index, records);
  else
    BuildThroughValues(source, index, records);
}

}  // namespace tqr
