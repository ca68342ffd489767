// A bulk build that breaks off leaves an index that misses records: until a
// build completes, every search of it must refuse with the build error
// rather than answer from the part that was filled, whichever way the build
// took and wherever it broke off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_build.h"
#include "zkernel/access/sorting/sort_fakes.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"

namespace tqr::test {
namespace {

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
  smart_ptr<FailingSortSource> source(
      new FailingSortSource(Column(row.mType), row.mFailAtRead, "the column cannot be read"));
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
