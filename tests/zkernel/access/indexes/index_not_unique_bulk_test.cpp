// The non-unique index's whole-set writers (a big run for one key, record
// ids as keys page by page), its range removals and its range estimate, in
// both byte orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::IdsOf;
using test::ULong;

class NotUniqueBulkTest : public ::testing::TestWithParam<bool> {
 protected:
  NotUniqueBulkTest() : mVolume(GetParam()), mIndex(test::NewNotUnique(mVolume.File())) { mIndex->Create(); }

  uint32_t WordAt(uint64_t offset) {
    mIndex->Flush();
    std::vector<uint8_t> bytes = mVolume.Bytes(offset, 4);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{bytes[GetParam() ? 3 - i : i]} << (8 * i);
    return value;
  }
  uint32_t Entry(uint32_t logical) { return WordAt(4096 + 4ull * (logical - 1)); }
  // ValuesCount and RecIDsCount of a logical page, from the file's bytes.
  std::pair<uint32_t, uint32_t> Counts(uint32_t logical) {
    uint32_t const word = WordAt(4096ull * (Entry(logical) & 0x3FFFFFFF));
    return GetParam() ? std::pair<uint32_t, uint32_t>{word >> 16, word & 0xFFFF}
                      : std::pair<uint32_t, uint32_t>{word & 0xFFFF, word >> 16};
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_NotUnique> mIndex;
};

TEST_P(NotUniqueBulkTest, ManyRecordsForOneKeyWriteARunAtOnce) {
  // Given as a descending array: the run is written ascending all the same.
  smart_ptr<ArraySet> records(new ArraySet(1025));
  for (uint32_t id = 1025; id >= 1; --id) records->Append(id * 2);
  mIndex->InsertRecords(ULong(7).get(), records.get());
  ASSERT_EQ(mIndex->get_DataPageCount(), 2u);
  EXPECT_EQ(Entry(2) >> 30, 3u);
  EXPECT_EQ(Entry(3) >> 30, 2u);
  EXPECT_EQ(Counts(2), (std::pair<uint32_t, uint32_t>{1, 1021}));
  EXPECT_EQ(Counts(3), (std::pair<uint32_t, uint32_t>{1, 4}));
  EXPECT_EQ(mIndex->get_RecordCount(), 1025u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  std::vector<uint32_t> expected;
  for (uint32_t id = 1; id <= 1025; ++id) expected.push_back(id * 2);
  EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(*ULong(7), 0xFFFFFFFFu)), expected);
  // The run takes further records and other keys the ordinary way.
  mIndex->Insert(ULong(7).get(), 1);
  mIndex->Insert(ULong(3).get(), 5);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(7), 5000)).size(), 1026u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(3), 5000)), (std::vector<uint32_t>{5}));
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(NotUniqueBulkTest, FewRecordsOrAnIndexWithKeysGoOneByOne) {
  mIndex->Insert(ULong(1).get(), 1);
  smart_ptr<BitSet> records(new BitSet(3000));
  for (uint32_t id = 10; id < 2010; ++id) records->Append(id);
  mIndex->InsertRecords(ULong(7).get(), records.get());
  EXPECT_EQ(mIndex->get_RecordCount(), 2001u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(7), 3000)).size(), 2000u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(NotUniqueBulkTest, RecordIdsAsKeysFillPagesOf341Entries) {
  smart_ptr<BitSet> keys(new BitSet(400));
  for (uint32_t id = 1; id <= 342; ++id) keys->Append(id);
  mIndex->InsertValues(keys.get(), 77);
  ASSERT_EQ(mIndex->get_DataPageCount(), 2u);
  EXPECT_EQ(Counts(2), (std::pair<uint32_t, uint32_t>{341, 341}));
  EXPECT_EQ(Counts(3), (std::pair<uint32_t, uint32_t>{1, 1}));
  EXPECT_EQ(mIndex->get_RecordCount(), 342u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 342u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(342), 100)), (std::vector<uint32_t>{77}));
  // Once the index has keys, a further set goes pair by pair.
  mIndex->InsertValues(keys.get(), 78);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(5), 100)), (std::vector<uint32_t>{77, 78}));
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 342u);
}

TEST_P(NotUniqueBulkTest, RangeEstimateCoversEveryRecordOfOnePage) {
  // Two keys of one page holding 900 records: an estimate by entries would
  // say 2.
  for (uint32_t id = 1; id <= 900; ++id) mIndex->Insert(ULong(id % 2 ? 4 : 5).get(), id);
  ASSERT_EQ(mIndex->get_DataPageCount(), 1u);
  smart_ptr<const I_Value> low = ULong(4), high = ULong(5);
  RangeBounds bounds;
  mIndex->RangeToBounds(Range(true, low, high, true), bounds);
  EXPECT_GE(bounds.mEstimate, 900u);
  EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(Range(true, low, high, true), 0xFFFFFFFFu)).size(), 900u);
}

TEST_P(NotUniqueBulkTest, PageRemovalsTakeEntriesWithTheirLists) {
  for (uint32_t k = 1; k <= 10; ++k)
    for (uint32_t r : {k, k + 100}) mIndex->Insert(ULong(k).get(), r);
  mIndex->LoadPageOrThrow(2, false);
  auto* page = static_cast<Index_NotUnique_Page*>(mIndex->get_KindPage());
  EXPECT_EQ(page->RemoveItemsBetween({PagePosition::kAt, 2, 3}, {PagePosition::kAt, 2, 5}), 3 * 8u);
  EXPECT_EQ(page->get_V(), 7u);
  EXPECT_EQ(page->get_R(), 14u);
  EXPECT_EQ(page->RemoveItemsBefore({PagePosition::kAt, 2, 1}), 2 * 8u);
  EXPECT_EQ(page->get_V(), 5u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  for (uint32_t k = 1; k <= 10; ++k) {
    bool const kept = k == 3 || k >= 7;
    EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(k), 1000)),
              kept ? (std::vector<uint32_t>{k, k + 100}) : std::vector<uint32_t>{})
        << k;
  }
}

// Fixed two-part keys (a, b): a range by the first part alone takes every b.
TEST_P(NotUniqueBulkTest, RangesByALeadingPartTakeEveryKeyThatBeginsWithIt) {
  smart_ptr<ValueArray> parts(new ValueArray(2));
  parts->AddItem(test::NewValue(kTypeULong));
  parts->AddItem(test::NewValue(kTypeULong));
  smart_ptr<I_Value> shape(CreateValueCompound(parts));
  mIndex->Close();
  mIndex = smart_ptr<Index_NotUnique>(
      new Index_NotUnique(shape.get(), nullptr, mVolume.File(), 1, String("pairs"), 0));
  mIndex->Create();
  auto pair = [&](uint32_t a, uint32_t b) {
    smart_ptr<I_Value> value = shape->Clone(false);
    auto& both = *static_cast<I_ValueCompound*>(value->QueryInterface(kIID_I_ValueCompound));
    both.get_SubValue(1)->put_ULong(a);
    both.get_SubValue(2)->put_ULong(b);
    return value;
  };
  std::multimap<std::pair<uint32_t, uint32_t>, uint32_t> model;
  uint32_t recID = 1;
  for (uint32_t a = 0; a < 40; ++a)
    for (uint32_t b = 0; b < 30; ++b)
      for (uint32_t n = 0; n < (a == 20 && b == 3 ? 1500u : 1u); ++n) {
        mIndex->Insert(pair(a, b).get(), recID);
        model.insert({{a, b}, recID++});
      }
  ASSERT_GT(mIndex->get_DataPageCount(), 4u);
  for (uint32_t a : {0u, 11u, 20u, 39u}) {
    smart_ptr<const I_Value> probe = pair(a, 7);
    RangeBounds bounds;
    bounds.mComparedLength = 1;
    mIndex->RangeToBoundsByPrefix(Range(true, probe, probe, true), bounds);
    smart_ptr<ArraySet> found(new ArraySet(bounds.mEstimate));
    RecIDSink sink{found.get()};
    mIndex->get_KindPage()->FindRange(sink, bounds);
    std::vector<uint32_t> expected;
    for (auto [it, end] = std::pair(model.lower_bound({a, 0}), model.upper_bound({a, 0xFFFFFFFFu}));
         it != end; ++it)
      expected.push_back(it->second);
    EXPECT_EQ(IdsOf(found), expected) << a;
    if (a != 11) continue;
    mIndex->RemoveBetween(bounds.mLeft, bounds.mRight);
    model.erase(model.lower_bound({a, 0}), model.upper_bound({a, 0xFFFFFFFFu}));
    EXPECT_EQ(mIndex->get_RecordCount(), model.size());
    EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, NotUniqueBulkTest, ::testing::Bool(), test::OrderName);

// Removal of the keys between two positions, against a multimap.
struct RemovalRow {
  char const* mName;
  uint32_t mLow;
  uint32_t mHigh;
  bool mSwapped;
};

class NotUniqueRemovalTest : public ::testing::TestWithParam<RemovalRow> {};

TEST_P(NotUniqueRemovalTest, RemovesTheRangeAndKeepsTheRest) {
  RemovalRow const& row = GetParam();
  test::IndexVolume volume(row.mSwapped);
  smart_ptr<Index_NotUnique> index = test::NewNotUnique(volume.File());
  index->Create();
  std::multimap<uint32_t, uint32_t> model;
  uint32_t recID = 1;
  // Keys 0..1499 with three records each, and key 700 with a run of 2500.
  for (uint32_t k = 0; k < 1500; ++k)
    for (int n = 0; n < (k == 700 ? 2500 : 3); ++n) {
      index->Insert(ULong(k).get(), recID);
      model.insert({k, recID++});
    }
  ASSERT_GT(index->get_DataPageCount(), 8u);
  smart_ptr<const I_Value> low = ULong(row.mLow), high = ULong(row.mHigh);
  RangeBounds bounds;
  index->RangeToBounds(Range(true, low, high, true), bounds);
  index->RemoveBetween(bounds.mLeft, bounds.mRight);
  model.erase(model.lower_bound(row.mLow), model.upper_bound(row.mHigh));
  std::set<uint32_t> keys;
  for (auto const& pair : model) keys.insert(pair.first);
  EXPECT_EQ(index->get_RecordCount(), model.size());
  EXPECT_EQ(index->get_DistinctValueCount(), keys.size());
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
  ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(
      *index, model, [](I_Value const& key) { return key.get_ULong(); }, true));
  // The pages still take keys on both sides of the hole.
  index->Insert(ULong(row.mLow).get(), 900000);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*ULong(row.mLow), 1000000)), (std::vector<uint32_t>{900000}));
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

std::vector<RemovalRow> RemovalRows() {
  std::vector<RemovalRow> rows;
  for (bool swapped : {false, true}) {
    rows.push_back({"WithinOnePage", 10, 12, swapped});
    rows.push_back({"AcrossPages", 50, 650, swapped});
    rows.push_back({"TheRunAlone", 700, 700, swapped});
    rows.push_back({"ThroughTheRun", 690, 760, swapped});
    rows.push_back({"FromTheFirstKey", 0, 120, swapped});
    rows.push_back({"ToTheLastKey", 1300, 1499, swapped});
    rows.push_back({"Everything", 0, 1499, swapped});
    // The last page keeps a few keys and merges into the first one, which
    // must already be cut.
    rows.push_back({"LastPageMergesIntoTheFirst", 60, 880, swapped});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Ranges, NotUniqueRemovalTest, ::testing::ValuesIn(RemovalRows()),
                         [](::testing::TestParamInfo<RemovalRow> const& row) {
                           return std::string(row.param.mName) +
                                  (row.param.mSwapped ? "_Swapped" : "_Native");
                         });

}  // namespace
}  // namespace tqr
