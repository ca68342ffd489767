#include "zkernel/access/indexes/index_build.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zkernel/access/sorting/values_only_sort_source.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/records/var_char_file.h"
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

// With `skipNulls` a NULL record is passed over, into no key but into the
// count answered (0 without); records known to hold no NULL need not skip.
uint32_t BuildThroughValues(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records,
                            bool skipNulls) {
  smart_ptr<I_Value> work = source->get_ValueModel()->Clone(true);
  uint32_t nulls = 0;
  // A sorter hands on a text cut to what a key keeps, and a hash index
  // hashes the whole text.
  smart_ptr<I_ValueSorter> sorter =
      index.get_IsHashed() ? nullptr : MakeNewValueSorter(*work, smart_ptr<I_Index>(&index));
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  if (!sorter) {
    // Through the kind's own insertion: a hash index stores hashes.
    for (bool more = walk->First(); more; more = walk->Next()) {
      source->ReadRecordValue(**walk, *work);
      if (skipNulls && work->get_IsNull()) {
        ++nulls;
        continue;
      }
      index.InsertKey(*work, **walk);
    }
    return nulls;
  }
  sorter->Reserve(source->get_PhysicalRecordCount());
  // Texts stored as the units of their values go from the page into the
  // sorter, without a value made of each; NULLs are read as values.
  auto* const texts = dynamic_cast<ValueSorter_Indirect_Str*>(sorter.get());
  StoredTexts stored;
  std::array<char16_t, 256> units;
  bool const byUnits =
      texts && texts->get_TakesUnits() && source->GetStoredTexts(stored) && stored.mMaxBytes <= sizeof units;
  uint32_t read = 0;
  for (bool more = walk->First(); more; more = walk->Next()) {
    if (byUnits && (!stored.mNulls || !stored.mNulls->get_Bit(**walk))) {
      uint32_t const bytes =
          std::min(stored.mFile->ReadValue(**walk, reinterpret_cast<char*>(units.data()), stored.mMaxBytes),
                   stored.mMaxBytes);
      texts->AddUnits(units.data(), bytes / 2, **walk);
      ++read;
      continue;
    }
    source->ReadRecordValue(**walk, *work);
    if (skipNulls && work->get_IsNull()) {
      ++nulls;
      continue;
    }
    sorter->Add(*work, **walk);
    ++read;
  }
  sorter->FlushToIndex();
  if (gIndex_Opt4_Allowed && sorter->get_NeedsIndexFinish())
    index.AddToRecordCount(static_cast<int32_t>(read));
  return nulls;
}

// A field's column seen by the builder: its values read through the field,
// its NULL records found among the records being built.
class ColumnBuildSource final : public ValuesOnlySortSource {
 public:
  ColumnBuildSource(I_FldStorageOwner& field, smart_ptr<BitSet> records)
      : mField(field), mModel(field.get_Value()), mRecords(std::move(records)) {}
  smart_ptr<I_Value> get_ValueModel() const override { return mModel; }
  bool get_Nullable() const override { return mModel->get_IsNullable(); }
  uint32_t get_PhysicalRecordCount() const override { return mField.get_TablePhysicalRecordCount(); }
  void ReadRecordValue(uint32_t recID, I_Value& value) override { mField.ReadValueInto(recID, value); }
  bool GetStoredTexts(StoredTexts& column) override { return mField.GetStoredTexts(column); }
  smart_ptr<BitSet> FindNulls() override {
    smart_ptr<BitSet> nulls;
    smart_ptr<I_Value> work = mModel->Clone(false);
    smart_ptr<I_SetIterator> walk = mRecords->MakeNewIterator();
    for (bool more = walk->First(); more; more = walk->Next()) {
      mField.ReadValueInto(**walk, *work);
      if (!work->get_IsNull()) continue;
      if (!nulls) nulls = new BitSet(mRecords->get_MaxValue());
      nulls->Append(**walk);
    }
    return nulls;
  }
  // The field's own column, not a copy made for the build.
  bool get_IsTemporary() const override { return false; }

 private:
  I_FldStorageOwner& mField;
  smart_ptr<I_Value> mModel;
  smart_ptr<BitSet> mRecords;
};

}  // namespace

void BuildFieldIndex(I_FldStorageOwner& field, I_Index& index, BitSet const* records) {
  smart_ptr<I_Value> model = field.get_Value();
  if (!model) return;
  // Ids beyond the table's records are not records of it; nothing reads them.
  uint32_t const physical = field.get_TablePhysicalRecordCount();
  smart_ptr<BitSet> given = records ? nullptr : field.SelectAllTableRecords();
  if (!records) records = given.get();
  // The table's own set of its records, made for this build, holds no other
  // ids: it is taken as it is.
  smart_ptr<BitSet> chosen = given && given->get_MaxValue() == physical ? given : nullptr;
  if (!chosen) {
    chosen = new BitSet(physical);
    if (records) {
      smart_ptr<I_SetIterator> walk = records->MakeNewIterator();
      for (bool more = walk->First(); more; more = walk->Next())
        if (**walk >= 1 && **walk <= physical) chosen->Append(**walk);
    }
  }
  if (auto* paged = dynamic_cast<Index_Imp*>(&index)) {
    smart_ptr<I_SortSource> source(new ColumnBuildSource(field, chosen));
    BuildIndex(source, chosen.get(), *paged);
    return;
  }
  smart_ptr<I_Value> value = model->Clone(false);
  smart_ptr<I_SetIterator> walk = chosen->MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next()) {
    field.ReadValueInto(**walk, *value);
    index.InsertKey(*value, **walk);
  }
}

IndexBuildWay ChooseIndexBuildWay(uint32_t typeCode, uint64_t recordCount, uint64_t totalMemory) {
  if (!FitsSortMapKey(typeCode)) return IndexBuildWay::kValueSorter;
  uint64_t const quarter = totalMemory / 4;
  if (quarter >= (uint64_t{4} << 30) || 8 * recordCount < quarter) return IndexBuildWay::kSortedMap;
  return IndexBuildWay::kValueSorter;
}

void BuildIndex(smart_ptr<I_SortSource> const& source, BitSet const* records, Index_Imp& index) {
  if (!source) return;
  // Until the last record is in, searches would miss records: the index
  // refuses them, and its file says so from its first sync on. A build that
  // breaks off, by an error or a crash, leaves it refusing until a later
  // build completes.
  index.CreateForBuild();
  uint32_t const count = source->get_PhysicalRecordCount();
  if (count != 0 && records && records->get_MaxValue() <= count) {
    // A set no larger than the table holds only records of it.
    BuildIndexFromColumn(source, index, *records);
  } else if (count != 0) {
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
  // A type without a sorted map's keys is built from its values whatever
  // their count: one read of each tells the NULLs too, where finding them
  // first may read every value once more.
  if (!FitsSortMapKey(source->get_ValueModel()->get_Type())) {
    if (records.get_IsEmpty()) return;
    uint32_t const nulls = BuildThroughValues(source, index, records, source->get_Nullable());
    if (nulls != 0) index.AddToRecordCount(static_cast<int32_t>(nulls));
    return;
  }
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
    BuildThroughValues(source, index, records, false);
}

}  // namespace tqr
