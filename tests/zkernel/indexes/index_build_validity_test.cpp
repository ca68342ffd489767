// A bulk build that breaks off leaves an index that misses records: until a
// build completes, every search of it must refuse with the build error
// rather than answer from the part that was filled, whichever way the build
// took and wherever it broke off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "index_fixture.h"
#include "zkernel/indexes/index_build.h"
#include "zkernel/sorting/sort_fakes.h"
#include "zkernel/sorting/value_sorter.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"

namespace tqr::test {
namespace {

// A column whose reads fail from a chosen read on, as a damaged column
// file or a cancelled statement would fail a build half-way.
class BreakingSource final : public UnknownImpl<I_SortSource> {
 public:
  BreakingSource(smart_ptr<SortSourceFake> inner, uint32_t failAtRead)
      : mInner(std::move(inner)), mFailAt(failAtRead) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_Value> get_ValueModel() const override { return mInner->get_ValueModel(); }
  bool get_Nullable() const override { return mInner->get_Nullable(); }
  uint32_t get_PhysicalRecordCount() const override { return mInner->get_PhysicalRecordCount(); }
  void ReadRecordValue(uint32_t recID, I_Value& value) override {
    if (mFailAt != 0 && ++mReads >= mFailAt) throw xDBError(ERR_INDEX_ERROR, "the column cannot be read");
    mInner->ReadRecordValue(recID, value);
  }
  smart_ptr<BitSet> FindNulls() override { return mInner->FindNulls(); }
  bool get_Indexed() const override { return true; }
  bool EnsureIndex() override { return true; }
  void Reindex() override {}
  smart_ptr<I_KeyWalk> MakeKeyWalk() override { return nullptr; }
  uint64_t get_IndexChangeStamp() const override { return 0; }
  smart_ptr<I_SM> get_SortMap() const override { return nullptr; }
  void put_SortMap(smart_ptr<I_SM>) override {}
  int32_t get_StorageMode() const override { return 0; }
  bool get_IsTemporary() const override { return false; }
  bool get_IsReadOnly() const override { return false; }
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return nullptr; }
  smart_ptr<I_LogicalFile> MakeSortMapFile() override { return nullptr; }

  void Heal() { mFailAt = 0; }

 private:
  smart_ptr<SortSourceFake> mInner;
  uint32_t mFailAt;
  uint32_t mReads = 0;
};

struct BreakCase {
  char const* mName;
  uint32_t mType;
  bool mSorters;  // false: value sorters off, records go in one by one
  uint32_t mFailAtRead;
};

constexpr uint32_t kRecords = 2000;

smart_ptr<SortSourceFake> Column(uint32_t type) {
  smart_ptr<SortSourceFake> source(new SortSourceFake(NewValue(type), true));
  for (uint32_t n = 0; n < kRecords; ++n) {
    smart_ptr<I_Value> value = NewValue(type);
    value->put_Long(static_cast<int32_t>(n % 500));
    source->mValues.push_back(value);
  }
  return source;
}

smart_ptr<I_Value> Key(uint32_t type, int32_t key) {
  smart_ptr<I_Value> value = NewValue(type);
  value->put_Long(key);
  return value;
}

class IndexBuildBreakTest : public ::testing::TestWithParam<std::tuple<BreakCase, bool>> {
 protected:
  void TearDown() override { gIndex_Opt3_Allowed = true; }
};

TEST_P(IndexBuildBreakTest, SearchesRefuseUntilABuildCompletes) {
  auto const& [row, swapped] = GetParam();
  gIndex_Opt3_Allowed = row.mSorters;
  IndexVolume volume(swapped);
  smart_ptr<Index_Imp> index(NewNotUnique(volume.File(), row.mType).get());
  smart_ptr<BreakingSource> source(new BreakingSource(Column(row.mType), row.mFailAtRead));
  EXPECT_EQ(ErrorOf([&] { BuildIndex(smart_ptr<I_SortSource>(source.get()), nullptr, *index); }),
            ERR_INDEX_ERROR);
  EXPECT_FALSE(index->get_IsValid());

  smart_ptr<I_Value> const key = Key(row.mType, 7);
  Range const below(true, nullptr, smart_ptr<const I_Value>(Key(row.mType, 100)), false);
  EXPECT_EQ(ErrorOf([&] { index->ValueExists(*key, nullptr); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindValue(*key, kRecords); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindRange(below, kRecords); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindValues({key}, kRecords); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindAsArraySet(below, 10); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindFirstRecID(*key); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindFirstN(3, false); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->FindNotValue(*key, kRecords); }), ERR_INDEX_BUILD);
  EXPECT_EQ(ErrorOf([&] { index->get_KeyRecordCount(*key); }), ERR_INDEX_BUILD);
  String text;
  smart_ptr<I_OStream> report(new String_Stream(text));
  EXPECT_FALSE(index->Diagnose(report.get(), kVerbose_Normal));
  std::string const said = text.getBufferUtf8();
  EXPECT_NE(said.find("build did not complete"), std::string::npos) << said;
  EXPECT_NE(said.find("IndexFile"), std::string::npos) << "the report names its section: " << said;

  // Closing and opening the same object does not make the half index whole.
  index->Close();
  index->Open();
  EXPECT_EQ(ErrorOf([&] { index->FindValue(*key, kRecords); }), ERR_INDEX_BUILD);

  source->Heal();
  BuildIndex(smart_ptr<I_SortSource>(source.get()), nullptr, *index);
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(index->get_RecordCount(), kRecords);
  smart_ptr<BitSet> found = index->FindValue(*key, kRecords);
  ASSERT_TRUE(found);
  EXPECT_EQ(IdsOf(found), (std::vector<uint32_t>{8, 508, 1008, 1508}));
  EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_None));
}

BreakCase const kBreakCases[] = {
    {"MapWayFirstRead", kTypeLong, true, 1},
    {"MapWayMidway", kTypeLong, true, kRecords / 2},
    {"SorterWayMidway", kTypeDouble, true, kRecords / 2},
    {"OneByOneMidway", kTypeDouble, false, kRecords / 2},
    {"OneByOneLastRecord", kTypeDouble, false, kRecords},
};

INSTANTIATE_TEST_SUITE_P(Ways, IndexBuildBreakTest,
                         ::testing::Combine(::testing::ValuesIn(kBreakCases), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<BreakCase, bool>> const& row) {
                           return std::string(std::get<0>(row.param).mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

TEST(IndexValidityTest, CreateEmptiesAHalfBuiltIndexIntoAValidOne) {
  IndexVolume volume(false);
  smart_ptr<Index_Imp> index(NewUnique(volume.File()).get());
  index->Create();
  index->put_IsValid(false);
  EXPECT_EQ(ErrorOf([&] { index->FindValue(*ULong(1), 10); }), ERR_INDEX_BUILD);
  index->Create();
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(index->FindValue(*ULong(1), 10), nullptr);
}

}  // namespace
}  // namespace tqr::test
