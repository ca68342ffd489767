// Map sets: level-by-level sorts checked against a model sort of the same
// records, RAM copies filled on this thread and on the pool, join rows and
// damaged copies.
#include "zkernel/access/sorting/map_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "sort_fakes.h"
#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace map_set_test {
namespace {

using test::SortSourceFake;
using Column = std::vector<std::optional<int32_t>>;

Column RandomColumn(std::mt19937& random, uint32_t count, int32_t spread, bool nulls) {
  Column column;
  std::uniform_int_distribution<int32_t> value(-spread, spread);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t const v = value(random);
    column.push_back(nulls && v % 5 == 0 ? std::nullopt : std::optional<int32_t>(v));
  }
  return column;
}

// NULL first in ascending order, last in descending order.
int CompareCell(std::optional<int32_t> const& a, std::optional<int32_t> const& b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  return *a < *b ? -1 : 1;
}

struct SortLevelsCase {
  char const* mName;
  uint32_t mRecords;
  std::vector<int32_t> mSpreads;  // one column per level
  std::vector<uint32_t> mDirections;
  bool mNulls;
  int32_t mStorageMode;
};

class MapSetLevelsTest : public ::testing::TestWithParam<SortLevelsCase> {};

TEST_P(MapSetLevelsTest, MatchesTheModelOrderAndGroups) {
  SortLevelsCase const& row = GetParam();
  std::mt19937 random(row.mRecords * 7 + static_cast<uint32_t>(row.mSpreads.size()));
  std::vector<Column> columns;
  std::vector<smart_ptr<SortSourceFake>> sources;
  std::vector<smart_ptr<I_SM>> maps;
  for (int32_t spread : row.mSpreads) {
    columns.push_back(RandomColumn(random, row.mRecords, spread, row.mNulls));
    sources.push_back(SortSourceFake::Longs(columns.back(), row.mNulls));
    sources.back()->mStorageMode = row.mStorageMode;
    maps.push_back(GetFieldSortMap(sources.back()));
    ASSERT_TRUE(maps.back());
  }
  // The selection: every third record left out.
  smart_ptr<BitSet> bits(new BitSet(row.mRecords));
  std::vector<uint32_t> selected;
  for (uint32_t r = 1; r <= row.mRecords; ++r)
    if (r % 3 != 0) {
      bits->Append(r);
      selected.push_back(r);
    }
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(bits));
  smart_ptr<MapSet> set(new MapSet(static_cast<uint32_t>(selected.size())));
  set->FillRecIDs(*rows);
  set->FillKeys(maps[0].get(), 0);
  set->SortByKey(row.mDirections[0]);
  set->CheckDuplicates();
  for (size_t level = 1; level < maps.size(); ++level)
    set->SubSort(maps[level].get(), row.mDirections[level], 0);

  auto compare = [&](uint32_t a, uint32_t b) {
    for (size_t level = 0; level < columns.size(); ++level) {
      int c = CompareCell(columns[level][a - 1], columns[level][b - 1]);
      if (row.mDirections[level] != 1) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  std::vector<uint32_t> model = selected;
  std::stable_sort(model.begin(), model.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });

  smart_ptr<ArraySet> result = set->ToArraySet();
  std::vector<uint32_t> const got(result->begin(), result->end());
  ASSERT_EQ(got.size(), model.size());
  std::vector<uint32_t> sortedGot = got;
  std::sort(sortedGot.begin(), sortedGot.end());
  EXPECT_EQ(sortedGot, selected);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(compare(got[i], model[i]), 0) << "position " << i + 1;
  smart_ptr<BitSet> groups = set->ToGroupBitSet();
  for (uint32_t p = 1; p <= got.size(); ++p) {
    bool const starts = p == 1 || compare(got[p - 1], got[p - 2]) != 0;
    ASSERT_EQ(groups->Include(p), starts) << "position " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MapSetLevelsTest,
    ::testing::Values(SortLevelsCase{"one level ascending with nulls", 300, {20}, {1}, true, 0},
                      SortLevelsCase{"one level descending with nulls", 300, {20}, {0}, true, 0},
                      SortLevelsCase{"two levels many equal keys", 500, {2, 3}, {1, 0}, true, 0},
                      SortLevelsCase{"three levels mixed directions", 400, {1, 2, 50}, {0, 1, 0}, true, 0},
                      SortLevelsCase{"distinct first level", 200, {100000}, {1}, false, 0},
                      SortLevelsCase{"file maps filled in parallel", 40000, {30, 1000}, {1, 0}, true, 1},
                      SortLevelsCase{"one record", 2, {5, 5}, {1, 1}, true, 0}),
    [](::testing::TestParamInfo<SortLevelsCase> const& row) {
      return test::CaseName(row.index, row.param.mName);
    });

TEST(MapSetEmpty, EveryStepDoesNothing) {
  auto source = SortSourceFake::Longs({1, 2}, false);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  smart_ptr<MapSet> set(new MapSet(0));
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(2)));
  set->FillRecIDs(*rows);
  set->FillKeys(map.get(), 0);
  set->SortByKey(1);
  set->CheckDuplicates();
  set->SubSort(map.get(), 1, 0);
  EXPECT_EQ(set->ToArraySet()->get_Count(), 0u);
  EXPECT_EQ(set->ToGroupBitSet()->get_Count(), 0u);
  EXPECT_FALSE(set->get_HasDuplicates());
}

TEST(MapSetGroups, AllPositionsStartGroupsWhenKeysAreDistinct) {
  auto source = SortSourceFake::Longs({4, 2, 9}, false);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  smart_ptr<ArraySet> ids(new ArraySet(3));
  for (uint32_t r : {3u, 1u, 2u}) ids->Append(r);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(ids));
  smart_ptr<MapSet> set(new MapSet(3));
  set->FillRecIDs(*rows);
  set->FillKeys(map.get(), 0);
  set->SortByKey(0);
  set->CheckDuplicates();
  EXPECT_FALSE(set->get_HasDuplicates());
  EXPECT_TRUE(set->get_DuplicatesKnown());
  smart_ptr<ArraySet> result = set->ToArraySet();
  EXPECT_EQ(std::vector<uint32_t>(result->begin(), result->end()), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_FALSE(result->get_IsSorted());
  EXPECT_EQ(set->ToGroupBitSet()->get_Count(), 3u);
}

TEST(MapSetRows, MoreRowsThanPairsAreRefused) {
  smart_ptr<BitSet> bits(new BitSet(5));
  bits->SetItemsInRange(1, 5);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(bits));
  smart_ptr<MapSet> set(new MapSet(3));
  EXPECT_THROW(set->FillRecIDs(*rows), xIndexError);
}

LoadFileToRamBufferResult Copy(std::vector<uint8_t> const& bytes, uint32_t width, bool isUnsigned) {
  LoadFileToRamBufferResult copy;
  copy.mData = std::make_unique<uint8_t[]>(bytes.size() + 4);
  std::copy(bytes.begin(), bytes.end(), copy.mData.get());
  copy.mSize = bytes.size();
  copy.mKeyWidth = width;
  copy.mUnsigned = isUnsigned;
  return copy;
}

template <class T>
std::vector<uint8_t> Native(std::vector<T> const& items) {
  std::vector<uint8_t> bytes(items.size() * sizeof(T));
  std::memcpy(bytes.data(), items.data(), bytes.size());
  return bytes;
}

TEST(MapSetRamCopy, SignedKeysAreBiasedSoTheSmallestSortsFirst) {
  std::vector<KeyRecID> pairs{{0, 1}, {0, 2}, {0, 3}};
  auto copy = Copy(Native<int32_t>({5, INT32_MIN, -1}), 4, false);
  MapSet::Fill_SortMap(copy, pairs.data(), pairs.data() + 3);
  EXPECT_EQ(pairs[0].first, 0x80000005u);
  EXPECT_EQ(pairs[1].first, 0u);
  EXPECT_EQ(pairs[2].first, 0x7FFFFFFFu);
  auto shorts = Copy(Native<int16_t>({-2, 3, 0}), 2, false);
  MapSet::Fill_SortMap(shorts, pairs.data(), pairs.data() + 3);
  EXPECT_EQ(pairs[0].first, 0x7FFFFFFEu);
  EXPECT_EQ(pairs[1].first, 0x80000003u);
  auto bytes = Copy({7, 8, 9}, 1, true);
  MapSet::Fill_SortMap(bytes, pairs.data(), pairs.data() + 3);
  EXPECT_EQ(pairs[2].first, 9u);
}

TEST(MapSetRamCopy, RecordIdsBeyondTheCopyAreAnError) {
  for (uint32_t bad : {0u, 4u}) {
    std::vector<KeyRecID> pairs{{0, 1}, {0, bad}};
    auto copy = Copy(Native<uint32_t>({1, 2, 3}), 4, true);
    try {
      MapSet::Fill_SortMap(copy, pairs.data(), pairs.data() + 2);
      FAIL() << bad;
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_CORRUPTED) << bad;
    }
  }
}

TEST(MapSetRamCopy, ParallelFillGivesTheSameKeysAndPassesTheFirstError) {
  std::vector<uint32_t> keys(1000);
  for (uint32_t i = 0; i < keys.size(); ++i) keys[i] = i * 3 + 1;
  auto copy = Copy(Native(keys), 4, true);
  std::vector<KeyRecID> pairs;
  for (uint32_t r = 1000; r >= 1; --r) pairs.emplace_back(0, r);
  MapSet::MT_Fill_SortMap(copy, pairs.data(), pairs.data() + pairs.size());
  for (auto const& pair : pairs) ASSERT_EQ(pair.first, keys[pair.second - 1]) << pair.second;
  pairs[500].second = 5000;
  EXPECT_THROW(MapSet::MT_Fill_SortMap(copy, pairs.data(), pairs.data() + pairs.size()), xIndexError);
}

TEST(MapSetOnJoin, RowsWithoutARecordGetKeyZero) {
  auto source = SortSourceFake::Longs({30, 10, 20}, false);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  // Row r (from 0) holds record ids {left, right}.
  std::vector<std::vector<uint32_t>> joined{{1, 3}, {2, 0}, {3, 1}, {1, 2}};
  smart_ptr<MapSet_OnJoin> set(
      new MapSet_OnJoin(4, [&joined](uint32_t row, uint32_t table) { return joined.at(row).at(table); }));
  smart_ptr<BitSet> bits(new BitSet(4));
  bits->SetItemsInRange(1, 4);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(bits));
  set->FillRecIDs(*rows);
  set->FillKeys(map.get(), 2);
  set->SortByKey(1);
  smart_ptr<ArraySet> result = set->ToArraySet();
  EXPECT_EQ(std::vector<uint32_t>(result->begin(), result->end()), (std::vector<uint32_t>{2, 4, 1, 3}));
  // A second level keeps the row without a record in front.
  set->CheckDuplicates();
  set->SubSort(map.get(), 0, 1);
  result = set->ToArraySet();
  EXPECT_EQ(result->begin()[0], 2u);
}

class FieldMapCopyTest : public ::testing::TestWithParam<bool> {};

TEST_P(FieldMapCopyTest, KeysFromTheColumnCopyEqualKeysFromTheValues) {
  std::vector<int16_t> const values{-2, 5, INT16_MIN, INT16_MAX, 0, -2};
  smart_ptr<SortSourceFake> source = SortSourceFake::Of(kTypeShort, false);
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder(GetParam());
  volume->Create();
  smart_ptr<LogicalFile_Imp> column(new LogicalFile_Imp(volume->CreateEmbeddedFile(70), 1));
  column->Create();
  for (uint32_t r = 1; r <= values.size(); ++r) {
    smart_ptr<I_Value> value = source->mModel->Clone(false);
    value->put_Short(values[r - 1]);
    source->Add(value);
    column->Write_short(uint64_t{r - 1} * 2, values[r - 1]);
  }
  source->mColumnFile = column;
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_NE(dynamic_cast<SM_OnFieldFile*>(map.get()), nullptr);
  ASSERT_TRUE(map->get_LoadToRamPreferred(6));
  EXPECT_FALSE(map->get_LoadToRamPreferred(1));

  smart_ptr<BitSet> bits(new BitSet(6));
  bits->SetItemsInRange(1, 6);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(bits));
  smart_ptr<MapSet> set(new MapSet(6));
  set->FillRecIDs(*rows);
  uint32_t const reads = source->mReads;
  set->FillKeys(map.get(), 0);
  EXPECT_EQ(source->mReads, reads);  // the keys came from the copy
  for (KeyRecID const& pair : *set) EXPECT_EQ(pair.first, map->get_Key(pair.second)) << pair.second;
  set->SortByKey(1);
  smart_ptr<ArraySet> result = set->ToArraySet();
  EXPECT_EQ(result->begin()[0], 3u);
  EXPECT_EQ(result->begin()[5], 4u);
}

TEST(FieldMapCopy, NotForNullableFieldsOrWithoutAColumnFile) {
  smart_ptr<SortSourceFake> source = SortSourceFake::Of(kTypeShort, false);
  smart_ptr<I_Value> value = source->mModel->Clone(false);
  value->put_Short(1);
  source->Add(value);
  SM_OnFieldFile map(source.get());
  EXPECT_FALSE(map.get_LoadToRamPreferred(1));
  EXPECT_FALSE(map.LoadToRam().mData);
  source->mColumnFile = new LogicalFile_Imp(smart_ptr<I_File>(new File_RAM()), 1);
  source->mColumnFile->Create();
  source->mNullable = true;
  EXPECT_FALSE(map.get_LoadToRamPreferred(1));
}

INSTANTIATE_TEST_SUITE_P(Orders, FieldMapCopyTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace map_set_test
}  // namespace tqr
