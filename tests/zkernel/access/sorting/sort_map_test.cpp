// Sort maps: field keys, rank keys against a model order, validation, the
// sort-map file in both byte orders, and damaged indexes.
#include "zkernel/access/sorting/sort_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sort_fakes.h"
#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace sort_map_test {
namespace {

using test::SortSourceFake;

// Dense ranks of the model: NULL 0, the smallest value 1.
std::vector<uint32_t> ModelRanks(std::vector<std::optional<int32_t>> const& values) {
  std::map<int32_t, uint32_t> ranks;
  for (auto const& value : values)
    if (value) ranks[*value] = 0;
  uint32_t rank = 0;
  for (auto& entry : ranks) entry.second = ++rank;
  std::vector<uint32_t> keys;
  for (auto const& value : values) keys.push_back(value ? ranks[*value] : 0);
  return keys;
}

std::vector<uint32_t> Keys(I_SM& map) {
  std::vector<uint32_t> keys;
  for (uint32_t r = 1; r <= map.get_Count(); ++r) keys.push_back(map.get_Key(r));
  return keys;
}

TEST(FieldSortMap, SignedKeysHaveTheSignBitFlipped) {
  auto source = SortSourceFake::Longs({INT32_MIN, -1, 0, INT32_MAX}, false);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_NE(dynamic_cast<SM_OnFieldFile*>(map.get()), nullptr);
  EXPECT_EQ(Keys(*map), (std::vector<uint32_t>{0, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}));
  EXPECT_FALSE(map->get_NeedsFill());
}

TEST(FieldSortMap, UnsignedKeysAreTheValues) {
  auto source = SortSourceFake::Of(kTypeUShort, false);
  smart_ptr<I_Value> value = source->mModel->Clone(false);
  value->put_UShort(65535);
  source->Add(value);
  value->put_UShort(7);
  source->Add(value);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_NE(dynamic_cast<SM_OnFieldFile*>(map.get()), nullptr);
  EXPECT_EQ(Keys(*map), (std::vector<uint32_t>{65535, 7}));
}

struct RankCase {
  char const* mName;
  std::vector<std::optional<int32_t>> mValues;
};

class RankSortMapTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankSortMapTest, KeysAreDenseRanksWithNullApart) {
  auto source = SortSourceFake::Longs(GetParam().mValues, true);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->get_NeedsFill());
  EXPECT_EQ(Keys(*map), ModelRanks(GetParam().mValues));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, RankSortMapTest,
    ::testing::Values(RankCase{"three equal smallest values", {5, 1, 1, 9, 1}},
                      RankCase{"null and zero are apart", {0, std::nullopt, 0, -3, std::nullopt}},
                      RankCase{"all null", {std::nullopt, std::nullopt}}, RankCase{"one record", {42}},
                      RankCase{"descending distinct", {9, 8, 7, 6, 5, 4}},
                      RankCase{"extremes", {INT32_MAX, INT32_MIN, std::nullopt, INT32_MIN}}),
    [](::testing::TestParamInfo<RankCase> const& row) { return test::CaseName(row.index, row.param.mName); });

TEST(RankSortMap, NarrowMapWithTooManyRanksIsMadeWide) {
  auto source = SortSourceFake::Of(kTypeByte, true);
  smart_ptr<I_Value> value = source->mModel->Clone(false);
  for (uint32_t v = 0; v < 256; ++v) {
    value->put_Byte(static_cast<uint8_t>(255 - v));
    source->Add(value);
  }
  source->Add(nullptr);
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->get_KeyWidth(), 4u);
  EXPECT_EQ(map->get_Key(1), 256u);  // value 255, not wrapped to 0
  EXPECT_EQ(map->get_Key(256), 1u);
  EXPECT_EQ(map->get_Key(257), 0u);  // NULL
  EXPECT_EQ(source->get_SortMap().get(), map.get());
}

TEST(RankSortMap, NarrowMapKeepsItsWidthWhileRanksFit) {
  auto source = SortSourceFake::Of(kTypeByte, true);
  smart_ptr<I_Value> value = source->mModel->Clone(false);
  for (uint8_t v : {3, 200, 3}) {
    value->put_Byte(v);
    source->Add(value);
  }
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  EXPECT_EQ(map->get_KeyWidth(), 1u);
  EXPECT_EQ(Keys(*map), (std::vector<uint32_t>{1, 2, 1}));
}

TEST(SortMapValidation, ReusedUntilTheIndexChanges) {
  auto source = SortSourceFake::Longs({3, 1, 2}, true);
  smart_ptr<I_SM> first = GetFieldSortMap(source);
  EXPECT_EQ(source->mWalks, 1u);
  EXPECT_EQ(GetFieldSortMap(source).get(), first.get());
  EXPECT_EQ(source->mWalks, 1u);

  // An update keeps the record count but changes the order.
  source->mValues[0]->put_Long(0);
  ++source->mStamp;
  smart_ptr<I_SM> second = GetFieldSortMap(source);
  EXPECT_EQ(source->mWalks, 2u);
  EXPECT_EQ(Keys(*second), (std::vector<uint32_t>{1, 2, 3}));

  // A new record makes the map too short.
  source->Add(nullptr);
  smart_ptr<I_SM> third = GetFieldSortMap(source);
  EXPECT_EQ(third->get_Count(), 4u);
  EXPECT_EQ(Keys(*third), (std::vector<uint32_t>{1, 2, 3, 0}));
}

TEST(SortMapValidation, AFileMapFromAnEarlierSessionIsNotTrusted) {
  auto source = SortSourceFake::Longs({2, 1}, true);
  source->mStorageMode = 1;
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_NE(dynamic_cast<SM_OnFile_4*>(map.get()), nullptr);
  // A new map object over the same file knows nothing of the keys' age.
  source->put_SortMap(nullptr);
  smart_ptr<I_SM> again = MakeNewFieldSortMap(source);
  EXPECT_EQ(ValidateSortMap(again, 2, source->mStamp), nullptr);
}

TEST(SortMapChoice, TemporaryTablesKeepSmallMapsInMemory) {
  for (auto [count, wantFile] : {std::pair<uint32_t, bool>{99999, false}, {100000, true}}) {
    auto source = SortSourceFake::Longs({}, true);
    source->mValues.resize(count);
    source->mStorageMode = 1;
    source->mTemporary = true;
    smart_ptr<I_SM> map = MakeNewRankSortMap(source, 4);
    EXPECT_EQ(dynamic_cast<SM_OnFile_4*>(map.get()) != nullptr, wantFile) << count;
    EXPECT_EQ(source->get_SortMap().get(), map.get());
  }
  auto memory = SortSourceFake::Longs({1}, true);
  EXPECT_NE(dynamic_cast<SM_OnArray_T<uint32_t>*>(MakeNewRankSortMap(memory, 4).get()), nullptr);
  memory->mHasIndex = false;
  memory->mStorageMode = 1;
  EXPECT_EQ(MakeNewFileSortMap(memory, 4), nullptr);
  EXPECT_EQ(GetFieldSortMap(memory), nullptr);
}

TEST(SortMapDamage, IndexRecordIdsBeyondTheTableAreAnError) {
  auto source = SortSourceFake::Longs({1, 2}, true);
  source->mExtraWalkIds = {9};
  try {
    GetFieldSortMap(source);
    FAIL() << "no error";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_CORRUPTED);
  }
  EXPECT_EQ(source->get_SortMap(), nullptr);
}

TEST(SortMapDamage, KeysOutsideTheMapAreAnError) {
  SM_OnArray_T<uint32_t> map(3);
  map.Create();
  for (uint32_t recID : {0u, 4u}) {
    EXPECT_THROW(map.get_Key(recID), xIndexError) << recID;
    EXPECT_THROW(map.put_Key(recID, 1), xIndexError) << recID;
  }
  EXPECT_THROW(map.put_IsReadOnly(true), xFeatureError);
  EXPECT_THROW(map.put_IsReadOnly(false), xFeatureError);
  SM_OnArray_T<uint8_t> narrow(1);
  narrow.Create();
  EXPECT_THROW(narrow.put_Key(1, 256), xIndexError);
}

TEST(SortMapRanks, InverseAndInsertion) {
  SM_OnArray_T<uint32_t> map(4);
  map.Create();
  uint32_t const ranks[] = {3, 1, 4, 2};
  for (uint32_t r = 1; r <= 4; ++r) map.put_Key(r, ranks[r - 1]);
  smart_ptr<ArraySet> inverse = map.MakeInverseArraySet();
  EXPECT_EQ(std::vector<uint32_t>(inverse->begin(), inverse->end()), (std::vector<uint32_t>{2, 4, 1, 3}));
  map.put_Key(4, 9);
  EXPECT_THROW(map.MakeInverseArraySet(), xIndexError);

  EXPECT_FALSE(map.OnValueInserted(2, true, 1));
  EXPECT_FALSE(map.OnValueInserted(2, false, 0));
  EXPECT_FALSE(map.OnValueInserted(5, false, 1));
  EXPECT_TRUE(map.OnValueInserted(2, false, 1));
  EXPECT_EQ(map.get_Key(2), 3u);
}

std::vector<uint8_t> FileBytes(I_File& file, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  bytes.resize(file.Read(bytes.data(), 0, count));
  return bytes;
}

class SortMapFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mVolume = new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM()));
    mVolume->put_SegmentSize(4096);
    mVolume->put_SwappedByteOrder(GetParam());
    mVolume->Create();
    mFile = mVolume->CreateEmbeddedFile(66);
    mLogical = new LogicalFile_Imp(mFile, 1);
  }
  bool Swapped() const { return GetParam(); }

  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_File> mFile;
  smart_ptr<LogicalFile_Imp> mLogical;
};

TEST_P(SortMapFileTest, TwoByteKeysLieAtTheirRecordsInTheVolumeOrder) {
  smart_ptr<SM_OnFile_2> map(new SM_OnFile_2(3, mLogical));
  map->Create();
  map->put_Key(1, 0x0102);
  map->put_Key(3, 0xA0B0);
  map->Flush();
  std::vector<uint8_t> const expected = Swapped() ? std::vector<uint8_t>{0x01, 0x02, 0, 0, 0xA0, 0xB0}
                                                  : std::vector<uint8_t>{0x02, 0x01, 0, 0, 0xB0, 0xA0};
  EXPECT_EQ(FileBytes(*mFile, 6), expected);

  uint32_t const all[] = {0x0304, 0x0506, 0x0708};
  map->WriteAll(all, 3);
  map->Flush();
  EXPECT_EQ(FileBytes(*mFile, 6),
            Swapped() ? (std::vector<uint8_t>{3, 4, 5, 6, 7, 8}) : (std::vector<uint8_t>{4, 3, 6, 5, 8, 7}));
  LoadFileToRamBufferResult copy = map->LoadToRam();
  ASSERT_TRUE(copy.mData);
  EXPECT_EQ(copy.mKeyWidth, 2u);
  EXPECT_EQ(copy.mSize, 6u);
  uint16_t native[3];
  std::memcpy(native, copy.mData.get(), 6);
  EXPECT_EQ(native[0], 0x0304);
  EXPECT_EQ(native[2], 0x0708);
}

TEST_P(SortMapFileTest, FourByteKeysAndReopening) {
  smart_ptr<SM_OnFile_4> map(new SM_OnFile_4(1000, mLogical));
  map->Create();
  map->put_Key(1000, 0x01020304);
  map->Close();
  smart_ptr<SM_OnFile_2> narrow(new SM_OnFile_2(0, mLogical));
  narrow->Open();
  EXPECT_EQ(narrow->get_Count(), 2000u);
  narrow->Close();
  smart_ptr<SM_OnFile_4> again(new SM_OnFile_4(0, mLogical));
  again->Open();
  EXPECT_EQ(again->get_Count(), 1000u);
  EXPECT_EQ(again->get_Key(1000), 0x01020304u);
  std::vector<uint8_t> bytes(4);
  mFile->Read(bytes.data(), 999 * 4, 4);
  EXPECT_EQ(bytes, Swapped() ? (std::vector<uint8_t>{1, 2, 3, 4}) : (std::vector<uint8_t>{4, 3, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Orders, SortMapFileTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace sort_map_test
}  // namespace tqr
