// An index filled in bulk from a sorted map set must hold exactly what the
// same pairs inserted one by one give: every key, every record id in order,
// the counters, and a clean diagnosis, in both byte orders and for each kind.
#include "zkernel/access/indexes/index_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_fakes.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

enum class Kind { kUniqueULong, kUniqueLong, kNotUniqueULong, kNotUniqueLong, kByte };

struct BuildCase {
  char const* mName;
  Kind mKind;
  uint32_t mRecords;
  uint32_t mDistinct;  // keys are drawn from this many values (0: all distinct)
};

bool IsSigned(Kind kind) {
  return kind == Kind::kUniqueLong || kind == Kind::kNotUniqueLong;
}

smart_ptr<Index_Imp> MakeIndex(Kind kind, smart_ptr<I_File> const& file) {
  switch (kind) {
    case Kind::kUniqueULong:
      return smart_ptr<Index_Imp>(NewUnique(file).get());
    case Kind::kUniqueLong:
      return smart_ptr<Index_Imp>(NewUnique(file, kTypeLong).get());
    case Kind::kNotUniqueULong:
      return smart_ptr<Index_Imp>(NewNotUnique(file).get());
    case Kind::kNotUniqueLong:
      return smart_ptr<Index_Imp>(NewNotUnique(file, kTypeLong).get());
    case Kind::kByte:
      return smart_ptr<Index_Imp>(NewByte(file).get());
  }
  return nullptr;
}

smart_ptr<I_Value> KeyValue(Kind kind, int64_t key) {
  if (kind == Kind::kByte) return Byte(static_cast<uint8_t>(key));
  if (IsSigned(kind)) return Long(static_cast<int32_t>(key));
  return ULong(static_cast<uint32_t>(key));
}

uint32_t MapKey(Kind kind, int64_t key) {
  return IsSigned(kind) ? BiasedKey(static_cast<int32_t>(key)) : static_cast<uint32_t>(key);
}

// Keys of records 1..n, spread over the whole range of the type, including
// its ends.
std::vector<int64_t> MakeKeys(BuildCase const& row) {
  std::mt19937 random(row.mRecords * 7919u + row.mDistinct);
  std::vector<int64_t> pool;
  int64_t const low = IsSigned(row.mKind) ? INT32_MIN : 0;
  int64_t const high = row.mKind == Kind::kByte ? 255 : IsSigned(row.mKind) ? INT32_MAX : UINT32_MAX;
  std::uniform_int_distribution<int64_t> draw(low, high);
  uint32_t const distinct = row.mDistinct ? row.mDistinct : row.mRecords;
  pool.push_back(low);
  pool.push_back(high);
  while (pool.size() < distinct) pool.push_back(draw(random));
  std::sort(pool.begin(), pool.end());
  pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  std::vector<int64_t> keys;
  if (row.mDistinct == 0) {
    keys.assign(pool.begin(), pool.begin() + std::min<size_t>(pool.size(), row.mRecords));
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
  }
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  for (uint32_t n = 0; n < row.mRecords; ++n) keys.push_back(pool[pick(random)]);
  return keys;
}

// The map set the bulk builder pours: sorted by key, each run by record id.
smart_ptr<MapSet> SortedMap(Kind kind, std::vector<int64_t> const& keys) {
  smart_ptr<MapSet> map(new MapSet(static_cast<uint32_t>(keys.size())));
  for (uint32_t n = 0; n < keys.size(); ++n) map->begin()[n] = {MapKey(kind, keys[n]), n + 1};
  map->SortByKey(1);
  for (KeyRecID* run = map->begin(); run != map->end();) {
    KeyRecID* runEnd = run + 1;
    while (runEnd != map->end() && runEnd->first == run->first) ++runEnd;
    MapSet::SortRangeByRecID(run, runEnd);
    run = runEnd;
  }
  return map;
}

using Walk = std::vector<std::tuple<int64_t, uint32_t, bool>>;

// Every (key, record id, key changed) the index's iterator walks.
Walk WalkOf(Index_Imp& index, Kind kind) {
  Walk walk;
  smart_ptr<IndexIterator_Imp> iterator = index.get_IndexIterator();
  smart_ptr<I_Value> key = KeyValue(kind, 0);
  bool changed = true;
  for (uint32_t recID = iterator->First(); recID != 0; recID = iterator->Next(&changed)) {
    iterator->ReadValue(*key);
    int64_t image = key->get_ULong();
    if (kind == Kind::kByte) image = key->get_Byte();
    if (IsSigned(kind)) image = key->get_Long();
    walk.emplace_back(image, recID, changed);
  }
  return walk;
}

class IndexBuildTest : public ::testing::TestWithParam<std::tuple<BuildCase, bool>> {};

TEST_P(IndexBuildTest, BulkBuildEqualsInsertingOneByOne) {
  auto const& [row, swapped] = GetParam();
  std::vector<int64_t> const keys = MakeKeys(row);
  IndexVolume bulkVolume(swapped);
  IndexVolume oneVolume(swapped);
  {
    smart_ptr<Index_Imp> bulk = MakeIndex(row.mKind, bulkVolume.File());
    smart_ptr<Index_Imp> one = MakeIndex(row.mKind, oneVolume.File());
    bulk->Create();
    one->Create();
    smart_ptr<MapSet> map = SortedMap(row.mKind, keys);
    bulk->BuildFromSortedMap(*map);
    for (uint32_t n = 0; n < keys.size(); ++n) one->Insert(KeyValue(row.mKind, keys[n]).get(), n + 1);
    bulk->Flush();
    one->Flush();
    bulk->Close();
    one->Close();
  }
  smart_ptr<Index_Imp> bulk = MakeIndex(row.mKind, bulkVolume.File());
  smart_ptr<Index_Imp> one = MakeIndex(row.mKind, oneVolume.File());
  bulk->Open();
  one->Open();
  EXPECT_EQ(bulk->get_RecordCount(), keys.size());
  EXPECT_EQ(bulk->get_RecordCount(), one->get_RecordCount());
  EXPECT_EQ(bulk->get_DistinctValueCount(), one->get_DistinctValueCount());
  Walk const bulkWalk = WalkOf(*bulk, row.mKind);
  EXPECT_EQ(bulkWalk.size(), keys.size());
  EXPECT_EQ(bulkWalk, WalkOf(*one, row.mKind));
  EXPECT_TRUE(bulk->Diagnose(nullptr, 0));
  // Searches go through the pages the build wrote, not only the walk.
  for (size_t n = 0; n < keys.size(); n += std::max<size_t>(1, keys.size() / 17)) {
    smart_ptr<I_Value> key = KeyValue(row.mKind, keys[n]);
    EXPECT_EQ(IdsOf(bulk->FindAsBitSet(*key, static_cast<uint32_t>(keys.size()))),
              IdsOf(one->FindAsBitSet(*key, static_cast<uint32_t>(keys.size()))))
        << "key " << keys[n];
  }
  // The built index takes further changes as any other.
  if (!keys.empty()) {
    smart_ptr<I_Value> key = KeyValue(row.mKind, keys[0]);
    bulk->Remove(key.get(), 1);
    one->Remove(key.get(), 1);
    EXPECT_EQ(WalkOf(*bulk, row.mKind), WalkOf(*one, row.mKind));
    EXPECT_TRUE(bulk->Diagnose(nullptr, 0));
  }
  bulk->Close();
  one->Close();
}

BuildCase const kBuildCases[] = {
    {"UniqueEmpty", Kind::kUniqueULong, 0, 0},
    {"UniqueOne", Kind::kUniqueULong, 1, 0},
    {"UniqueManyPages", Kind::kUniqueULong, 3000, 0},
    {"UniqueSignedManyPages", Kind::kUniqueLong, 3000, 0},
    {"NotUniqueEmpty", Kind::kNotUniqueULong, 0, 0},
    {"NotUniqueDistinct", Kind::kNotUniqueULong, 2500, 0},
    {"NotUniqueManyDuplicates", Kind::kNotUniqueULong, 5000, 40},
    {"NotUniqueBigRuns", Kind::kNotUniqueULong, 6000, 3},
    {"NotUniqueSignedDuplicates", Kind::kNotUniqueLong, 4000, 300},
    {"ByteEmpty", Kind::kByte, 0, 0},
    {"ByteFewValues", Kind::kByte, 3000, 5},
    {"ByteManyPages", Kind::kByte, 5000, 200},
};

INSTANTIATE_TEST_SUITE_P(Kinds, IndexBuildTest,
                         ::testing::Combine(::testing::ValuesIn(kBuildCases), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<BuildCase, bool>> const& row) {
                           return std::string(std::get<0>(row.param).mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

class IndexBuildRefusalTest : public ::testing::TestWithParam<bool> {};

TEST_P(IndexBuildRefusalTest, UniqueIndexRefusesRepeatedKeyBeforeWriting) {
  IndexVolume volume(GetParam());
  smart_ptr<Index_Imp> index = MakeIndex(Kind::kUniqueULong, volume.File());
  index->Create();
  smart_ptr<MapSet> map = SortedMap(Kind::kUniqueULong, {5, 9, 9, 12});
  EXPECT_EQ(ErrorOf([&] { index->BuildFromSortedMap(*map); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(index->get_DataPageCount(), 0u);
  EXPECT_EQ(index->get_RecordCount(), 0u);
  EXPECT_EQ(index->get_DistinctValueCount(), 0u);
}

TEST_P(IndexBuildRefusalTest, UnsortedMapIsRefusedBeforeWriting) {
  IndexVolume volume(GetParam());
  smart_ptr<Index_Imp> index = MakeIndex(Kind::kNotUniqueULong, volume.File());
  index->Create();
  smart_ptr<MapSet> map(new MapSet(3));
  map->begin()[0] = {7, 1};
  map->begin()[1] = {3, 2};
  map->begin()[2] = {9, 3};
  EXPECT_EQ(ErrorOf([&] { index->BuildFromSortedMap(*map); }), ERR_INDEX_NOT_SORTED);
  EXPECT_EQ(index->get_DataPageCount(), 0u);
}

TEST_P(IndexBuildRefusalTest, IndexHoldingDataIsNotOverwritten) {
  IndexVolume volume(GetParam());
  smart_ptr<Index_Imp> index = MakeIndex(Kind::kNotUniqueULong, volume.File());
  index->Create();
  index->Insert(ULong(4).get(), 1);
  smart_ptr<MapSet> map = SortedMap(Kind::kNotUniqueULong, {8});
  EXPECT_EQ(ErrorOf([&] { index->BuildFromSortedMap(*map); }), ERR_INDEX_BUILD);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*ULong(4), 4)), std::vector<uint32_t>{1});
  EXPECT_EQ(index->get_RecordCount(), 1u);
}

TEST_P(IndexBuildRefusalTest, NullsCountedBeforeTheBuildStayCounted) {
  IndexVolume volume(GetParam());
  smart_ptr<Index_Imp> index = MakeIndex(Kind::kNotUniqueLong, volume.File());
  index->Create();
  index->AddToRecordCount(3);
  smart_ptr<MapSet> map = SortedMap(Kind::kNotUniqueLong, {-1, INT32_MIN, 7, -1, 0, 2, 7});
  index->BuildFromSortedMap(*map);
  EXPECT_EQ(index->get_RecordCount(), 10u);
  EXPECT_EQ(index->get_DistinctValueCount(), 5u);
  Walk const walk = WalkOf(*index, Kind::kNotUniqueLong);
  ASSERT_FALSE(walk.empty());
  EXPECT_EQ(std::get<0>(walk.front()), INT32_MIN);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*Long(-1), 8)), (std::vector<uint32_t>{1, 4}));
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Orders, IndexBuildRefusalTest, ::testing::Bool(), OrderName);

// A column of a type with every third record NULL and few distinct values.
struct ColumnCase {
  char const* mName;
  uint32_t mType;
  bool mUnique;
  uint32_t mRecords;
  IndexBuildWay mWay;
};

smart_ptr<SortSourceFake> MakeColumn(ColumnCase const& row) {
  smart_ptr<SortSourceFake> source(new SortSourceFake(NewValue(row.mType), true));
  std::mt19937 random(row.mRecords + row.mType);
  std::uniform_int_distribution<int32_t> draw(-60, 60);
  for (uint32_t n = 0; n < row.mRecords; ++n) {
    if (!row.mUnique && n % 3 == 1) {
      source->mValues.push_back(nullptr);
      continue;
    }
    smart_ptr<I_Value> value = NewValue(row.mType);
    int32_t const key = row.mUnique ? static_cast<int32_t>(n * 37 % 1009) - 500 : draw(random);
    if (row.mType == kTypeDouble)
      value->put_Double(key / 4.0);
    else if (row.mType == kTypeByte)
      value->put_Byte(static_cast<uint8_t>(key + 60));
    else
      value->put_Long(key);
    source->mValues.push_back(value);
  }
  return source;
}

smart_ptr<Index_Imp> ColumnIndex(ColumnCase const& row, smart_ptr<I_File> const& file) {
  if (row.mType == kTypeByte) return smart_ptr<Index_Imp>(NewByte(file).get());
  if (row.mUnique) return smart_ptr<Index_Imp>(NewUnique(file, row.mType).get());
  return smart_ptr<Index_Imp>(NewNotUnique(file, row.mType).get());
}

// (key image, record id) pairs of the index walked in key order.
std::vector<std::pair<std::string, uint32_t>> PairsOf(Index_Imp& index) {
  std::vector<std::pair<std::string, uint32_t>> pairs;
  smart_ptr<IndexIterator_Imp> iterator = index.get_IndexIterator();
  smart_ptr<I_Value> key = index.get_Value()->Clone(false);
  for (uint32_t recID = iterator->First(); recID != 0; recID = iterator->Next(nullptr)) {
    iterator->ReadValue(*key);
    pairs.emplace_back(std::to_string(key->get_Double()), recID);
  }
  return pairs;
}

class IndexBuildFromColumnTest : public ::testing::TestWithParam<std::tuple<ColumnCase, bool>> {
 protected:
  void TearDown() override { gIndex_Opt3_Allowed = true; }
};

TEST_P(IndexBuildFromColumnTest, EveryWayGivesTheIndexOfInsertingOneByOne) {
  auto const& [row, swapped] = GetParam();
  smart_ptr<SortSourceFake> source = MakeColumn(row);
  IndexVolume bulkVolume(swapped);
  IndexVolume oneVolume(swapped);
  smart_ptr<Index_Imp> bulk = ColumnIndex(row, bulkVolume.File());
  smart_ptr<Index_Imp> one = ColumnIndex(row, oneVolume.File());
  one->Create();
  smart_ptr<I_Value> work = NewValue(row.mType);
  for (uint32_t id = 1; id <= row.mRecords; ++id) {
    source->ReadRecordValue(id, *work);
    one->Insert(work.get(), id);
  }
  bulk->Create();
  smart_ptr<BitSet> records(new BitSet(row.mRecords));
  uint32_t nulls = 0;
  for (uint32_t id = 1; id <= row.mRecords; ++id)
    if (source->mValues[id - 1])
      records->Append(id);
    else
      ++nulls;
  if (!records->get_IsEmpty())
    BuildIndexFromValues(smart_ptr<I_SortSource>(source.get()), *bulk, *records, row.mWay);
  bulk->AddToRecordCount(static_cast<int32_t>(nulls));
  EXPECT_EQ(bulk->get_RecordCount(), one->get_RecordCount());
  EXPECT_EQ(bulk->get_DistinctValueCount(), one->get_DistinctValueCount());
  EXPECT_EQ(PairsOf(*bulk), PairsOf(*one));
  EXPECT_TRUE(bulk->Diagnose(nullptr, 0));

  // The whole entry, which finds the NULLs itself, gives the same again.
  IndexVolume againVolume(swapped);
  smart_ptr<Index_Imp> again = ColumnIndex(row, againVolume.File());
  BuildIndex(smart_ptr<I_SortSource>(source.get()), nullptr, *again);
  EXPECT_EQ(again->get_RecordCount(), one->get_RecordCount());
  EXPECT_EQ(PairsOf(*again), PairsOf(*one));
  EXPECT_TRUE(again->Diagnose(nullptr, 0));

  // With value sorters switched off every record goes in one by one.
  gIndex_Opt3_Allowed = false;
  IndexVolume plainVolume(swapped);
  smart_ptr<Index_Imp> plain = ColumnIndex(row, plainVolume.File());
  plain->Create();
  if (!records->get_IsEmpty())
    BuildIndexFromValues(smart_ptr<I_SortSource>(source.get()), *plain, *records,
                         IndexBuildWay::kValueSorter);
  EXPECT_EQ(PairsOf(*plain), PairsOf(*one));
}

ColumnCase const kColumnCases[] = {
    {"LongThroughMap", kTypeLong, false, 3000, IndexBuildWay::kSortedMap},
    {"LongThroughSorter", kTypeLong, false, 3000, IndexBuildWay::kValueSorter},
    {"UniqueLongThroughMap", kTypeLong, true, 1009, IndexBuildWay::kSortedMap},
    {"ShortThroughMap", kTypeShort, false, 2000, IndexBuildWay::kSortedMap},
    {"ByteThroughMap", kTypeByte, false, 4000, IndexBuildWay::kSortedMap},
    {"ByteWithoutSorter", kTypeByte, false, 4000, IndexBuildWay::kValueSorter},
    {"DoubleThroughSorter", kTypeDouble, false, 3000, IndexBuildWay::kValueSorter},
    {"EmptyColumn", kTypeLong, false, 0, IndexBuildWay::kSortedMap},
};

INSTANTIATE_TEST_SUITE_P(Columns, IndexBuildFromColumnTest,
                         ::testing::Combine(::testing::ValuesIn(kColumnCases), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<ColumnCase, bool>> const& row) {
                           return std::string(std::get<0>(row.param).mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

// The field's entry: a column read through its field, of which some records
// are in use. The paged index gets exactly the pairs of the records in use
// (NULLs counted, not stored); ids past the table are no records of it.
class ColumnOwnerFake final : public I_FldStorageOwner {
 public:
  explicit ColumnOwnerFake(smart_ptr<SortSourceFake> column) : mColumn(std::move(column)) {}
  I_Field* get_FieldFace() override { return nullptr; }
  uint16_t get_ID() const override { return 1; }
  String const& get_Name() const override { return mName; }
  smart_ptr<I_Value> get_Value() const override { return mColumn->get_ValueModel(); }
  void OpenStorage(bool) override {}
  void ReadValueInto(uint32_t recID, I_Value& value) override { mColumn->ReadRecordValue(recID, value); }
  bool get_IsEncrypted() const override { return false; }
  bool get_IsKeyUsable() const override { return true; }
  void ApplyEncryptionToFile(I_File*) override {}
  void DetachFromUsed() override {}
  String get_IndexName() const override { return mName; }
  void put_IndexName(String const&) override {}
  int32_t get_IndexKind() const override { return kIndexKind_NonUnique; }
  I_IndexStyle* get_IndexStyle() const override { return nullptr; }
  I_Localizable* get_Localizable() const override { return nullptr; }
  uint32_t get_SegmentSize() const override { return 0; }
  uint32_t get_RecordSegment(uint32_t) override { return 0; }
  String get_TableName() const override { return mName; }
  int32_t get_TableID() const override { return 1; }
  uint32_t get_TableRecordCount() const override { return mInUse ? mInUse->get_Count() : 0; }
  uint32_t get_TablePhysicalRecordCount() const override { return mColumn->get_PhysicalRecordCount(); }
  smart_ptr<BitSet> SelectAllTableRecords() const override { return mInUse; }
  bool get_TableIndexChanges() const override { return true; }
  uint32_t get_RecordFieldPosition() const override { return 1; }
  void RegisterIndex(I_Index*) override {}
  void UnregisterIndex(I_Index*) override {}
  String MakeUniqueIndexName(String const& name) override { return name; }
  uint32_t get_NextTemporaryNumber() override { return 1; }

  smart_ptr<SortSourceFake> mColumn;
  smart_ptr<BitSet> mInUse;
  String mName{"T.f"};
};

// A field whose records in use are all but each fifth, and the index of
// them inserted one by one, which a build must match.
class FieldIndexBuildTest : public ::testing::TestWithParam<bool> {
 protected:
  void Prepare(ColumnCase const& row) {
    mRow = row;
    mField = std::make_unique<ColumnOwnerFake>(MakeColumn(row));
    mField->mInUse = new BitSet(row.mRecords);
    for (uint32_t id = 1; id <= row.mRecords; ++id)
      if (id % 5 != 0) mField->mInUse->Append(id);
    mOne = ColumnIndex(row, mOneVolume.File());
    mOne->Create();
    smart_ptr<I_Value> work = NewValue(row.mType);
    for (uint32_t id = 1; id <= row.mRecords; ++id) {
      if (id % 5 == 0) continue;
      mField->ReadValueInto(id, *work);
      mOne->Insert(work.get(), id);
    }
  }

  void ExpectTheIndexInsertedOneByOne(Index_Imp& bulk) {
    EXPECT_TRUE(bulk.get_IsValid());
    EXPECT_EQ(bulk.get_RecordCount(), mOne->get_RecordCount());
    EXPECT_EQ(bulk.get_DistinctValueCount(), mOne->get_DistinctValueCount());
    EXPECT_EQ(PairsOf(bulk), PairsOf(*mOne));
    EXPECT_TRUE(bulk.Diagnose(nullptr, 0));
  }

  ColumnCase mRow{};
  std::unique_ptr<ColumnOwnerFake> mField;
  IndexVolume mOneVolume{GetParam()};
  smart_ptr<Index_Imp> mOne;
};

TEST_P(FieldIndexBuildTest, TheFieldsEntryBuildsFromItsRecordsInUse) {
  Prepare({"Long", kTypeLong, false, 3000, IndexBuildWay::kSortedMap});
  IndexVolume bulkVolume(GetParam());
  smart_ptr<Index_Imp> bulk = ColumnIndex(mRow, bulkVolume.File());
  bulk->Create();
  smart_ptr<I_Value> work = NewValue(mRow.mType);
  mField->ReadValueInto(1, *work);
  bulk->Insert(work.get(), 7);  // whatever the index held goes
  BuildFieldIndex(*mField, *bulk, nullptr);
  ExpectTheIndexInsertedOneByOne(*bulk);

  // Given records: only those, and none past the table.
  smart_ptr<BitSet> some(new BitSet(mRow.mRecords + 50));
  for (uint32_t id = 1; id <= 40; ++id) some->Append(id);
  some->Append(mRow.mRecords + 20);
  BuildFieldIndex(*mField, *bulk, some.get());
  EXPECT_EQ(bulk->get_RecordCount(), 40u);
  for (auto const& [key, recID] : PairsOf(*bulk)) EXPECT_LE(recID, 40u) << key;
}

// A column whose values a sorter takes is read once a record: the read
// that hands a value on tells the NULLs too.
TEST_P(FieldIndexBuildTest, ASortersColumnIsReadOnceARecord) {
  Prepare({"Double", kTypeDouble, false, 3000, IndexBuildWay::kValueSorter});
  IndexVolume bulkVolume(GetParam());
  smart_ptr<Index_Imp> bulk = ColumnIndex(mRow, bulkVolume.File());
  bulk->Create();
  uint32_t const readBefore = mField->mColumn->mReads;
  BuildFieldIndex(*mField, *bulk, nullptr);
  EXPECT_EQ(mField->mColumn->mReads - readBefore, mField->mInUse->get_Count());
  ExpectTheIndexInsertedOneByOne(*bulk);
}

INSTANTIATE_TEST_SUITE_P(Orders, FieldIndexBuildTest, ::testing::Bool(), OrderName);

// A hash index keeps hashes, not values: a build must go through its own
// insertion whichever way the column would otherwise take.
class HashIndexBuildTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  void TearDown() override { gIndex_Opt3_Allowed = true; }
};

TEST_P(HashIndexBuildTest, FindsEveryRecordByItsValue) {
  auto const& [swapped, sorters] = GetParam();
  gIndex_Opt3_Allowed = sorters;
  // Keys of a sorted map, and keys a sorter would take.
  for (ColumnCase const& row : {ColumnCase{"Long", kTypeLong, false, 600, IndexBuildWay::kSortedMap},
                                ColumnCase{"Double", kTypeDouble, false, 600, IndexBuildWay::kValueSorter}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<SortSourceFake> source = MakeColumn(row);
    IndexVolume volume(swapped);
    smart_ptr<I_Value> model = NewValue(kTypeULong);
    smart_ptr<Index_Hash> index(
        new Index_Hash(model.get(), nullptr, volume.File(), 1, String("codes"), 0, false,
                       [&](uint32_t recID, I_Value& value) { source->ReadRecordValue(recID, value); }));
    BuildIndex(smart_ptr<I_SortSource>(source.get()), nullptr, *index);
    EXPECT_EQ(index->get_RecordCount(), row.mRecords);
    smart_ptr<I_Value> work = NewValue(row.mType);
    for (uint32_t id = 1; id <= row.mRecords; ++id) {
      if (!source->mValues[id - 1]) continue;
      source->ReadRecordValue(id, *work);
      std::vector<uint32_t> const found = IdsOf(index->FindAsBitSet(*work, row.mRecords));
      EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << "record " << id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, HashIndexBuildTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<bool, bool>> const& row) {
                           return std::string(std::get<0>(row.param) ? "Swapped" : "Native") +
                                  (std::get<1>(row.param) ? "_Sorters" : "_OneByOne");
                         });

TEST(IndexBuildWayTest, SmallKeysTakeTheMapWhileItFitsInAQuarterOfMemory) {
  uint64_t const gib = uint64_t{1} << 30;
  EXPECT_EQ(ChooseIndexBuildWay(kTypeLong, 1000, gib), IndexBuildWay::kSortedMap);
  EXPECT_EQ(ChooseIndexBuildWay(kTypeByte, 1000, gib), IndexBuildWay::kSortedMap);
  EXPECT_EQ(ChooseIndexBuildWay(kTypeDate, 1000, gib), IndexBuildWay::kSortedMap);
  EXPECT_EQ(ChooseIndexBuildWay(kTypeDouble, 1000, gib), IndexBuildWay::kValueSorter);
  EXPECT_EQ(ChooseIndexBuildWay(kTypeLLong, 1000, gib), IndexBuildWay::kValueSorter);
  // 8 bytes a record against a quarter of 1 GiB: 2^25 records no longer fit.
  EXPECT_EQ(ChooseIndexBuildWay(kTypeLong, (uint64_t{1} << 25) - 1, gib), IndexBuildWay::kSortedMap);
  EXPECT_EQ(ChooseIndexBuildWay(kTypeLong, uint64_t{1} << 25, gib), IndexBuildWay::kValueSorter);
  EXPECT_EQ(ChooseIndexBuildWay(kTypeLong, uint64_t{1} << 40, 16 * gib), IndexBuildWay::kSortedMap);
}

}  // namespace
}  // namespace tqr::test
