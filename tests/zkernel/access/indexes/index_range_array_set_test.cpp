// A range answered as an array set: the records of the bit-set search of the
// same range, ascending and each once, whether the answer is gathered in a
// bit per table record (a wide range) or from the key lists (a narrow one),
// and only ids up to the physical count asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/access/indexes/index_string.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using test::IdsOf;
using test::ULong;
using Ids = std::vector<uint32_t>;

// A physical count so large that every range here is narrow against it.
constexpr uint32_t kHugeTable = 1u << 24;

struct RangeCase {
  char const* mName;
  std::optional<uint32_t> mLow;
  bool mLowIncluded;
  std::optional<uint32_t> mHigh;
  bool mHighIncluded;
};

smart_ptr<Range> MakeRange(RangeCase const& row) {
  smart_ptr<const I_Value> low = row.mLow ? smart_ptr<const I_Value>(ULong(*row.mLow)) : nullptr;
  smart_ptr<const I_Value> high = row.mHigh ? smart_ptr<const I_Value>(ULong(*row.mHigh)) : nullptr;
  return smart_ptr<Range>(new Range(row.mLowIncluded, low, high, row.mHighIncluded));
}

RangeCase const kRanges[] = {
    {"NoKeyInside", 5, false, 6, false},
    {"OneKey", 20, true, 20, true},
    {"ManyDuplicates", 100, true, 100, true},
    {"Whole", std::nullopt, false, std::nullopt, false},
    {"FromAKey", 30, true, std::nullopt, false},
    {"BelowAKey", std::nullopt, false, 30, false},
    {"PastTheSmallKeysToTheDuplicates", 59, false, 200, true},
};

// The array-set answer against the bit-set answer of the same search.
void ExpectSameAsBitSet(Index_Imp& index, Range const& range, uint32_t physicalCount) {
  Ids const expected = IdsOf(index.FindAsBitSet(range, physicalCount));
  smart_ptr<ArraySet> found = index.FindRangeAsArraySet(range, physicalCount);
  if (expected.empty()) {
    EXPECT_EQ(found, nullptr) << "nothing found is no set";
    return;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(IdsOf(found), expected);
  EXPECT_TRUE(found->get_IsSorted());
  EXPECT_EQ(found->get_MaxCount(), found->get_Count()) << "room for what was found only";
}

// Physical counts: the table's own, a table far larger than the index, and
// one that leaves the highest records out.
struct Counts {
  uint32_t mExact;
  uint32_t mCut;
};

void ExpectEveryRange(Index_Imp& index, Counts counts) {
  for (RangeCase const& row : kRanges) {
    smart_ptr<Range> range = MakeRange(row);
    for (uint32_t physical : {counts.mExact, kHugeTable, counts.mCut}) {
      SCOPED_TRACE(std::string(row.mName) + ", physical count " + std::to_string(physical));
      ExpectSameAsBitSet(index, *range, physical);
    }
  }
}

class RangeAsArraySetTest : public ::testing::TestWithParam<bool> {
 protected:
  RangeAsArraySetTest() : mVolume(GetParam()) {}
  test::IndexVolume mVolume;
};

// Records 1..600 hold the keys 10..59 in a scattered order, 601..3600 the
// key 100 (pages of one key), 3601..3610 NULL, 4000 the key 5.
TEST_P(RangeAsArraySetTest, NotUniqueAnswersAsTheBitSetSearch) {
  smart_ptr<Index_NotUnique> index = test::NewNotUnique(mVolume.File());
  index->Create();
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  for (uint32_t recID = 1; recID <= 600; ++recID) index->Insert(ULong(recID * 7 % 50 + 10).get(), recID);
  for (uint32_t recID = 601; recID <= 3600; ++recID) index->Insert(ULong(100).get(), recID);
  for (uint32_t recID = 3601; recID <= 3610; ++recID) index->Insert(null.get(), recID);
  index->Insert(ULong(5).get(), 4000);
  ExpectEveryRange(*index, {4000, 2000});
  EXPECT_EQ(IdsOf(index->FindRangeAsArraySet(*MakeRange(kRanges[1]), kHugeTable)).size(), 12u)
      << "the twelve records of the key 20";
}

// Records 1..1000 hold the keys 1..1000 in a scattered order; 1001 is NULL.
TEST_P(RangeAsArraySetTest, UniqueAnswersAsTheBitSetSearch) {
  smart_ptr<Index_Unique> index = test::NewUnique(mVolume.File());
  index->Create();
  for (uint32_t recID = 1; recID <= 1000; ++recID) index->Insert(ULong(recID * 37 % 1000 + 1).get(), recID);
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  index->Insert(null.get(), 1001);
  ExpectEveryRange(*index, {1001, 500});
}

TEST_P(RangeAsArraySetTest, AnEmptyIndexOrTableFindsNothing) {
  smart_ptr<Index_NotUnique> index = test::NewNotUnique(mVolume.File());
  index->Create();
  Range const whole;
  EXPECT_EQ(index->FindRangeAsArraySet(whole, kHugeTable), nullptr) << "no key";
  index->Insert(ULong(3).get(), 2);
  EXPECT_EQ(index->FindRangeAsArraySet(whole, 0), nullptr) << "a table of no records";
  EXPECT_EQ(index->FindRangeAsArraySet(whole, 1), nullptr) << "the record lies past the table";
  EXPECT_EQ(IdsOf(index->FindRangeAsArraySet(whole, 2)), (Ids{2}));
}

// A record is listed under each of its words, and is one member of the answer.
TEST_P(RangeAsArraySetTest, ARecordUnderSeveralWordsIsFoundOnce) {
  (void)test::NewValue(kTypeULong);  // registers the standard values
  smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 200, nullptr));
  smart_ptr<PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
  smart_ptr<Index_String> index(
      new Index_String(model.get(), nullptr, mVolume.File(), 1, String("notes"), 0, false, options.get()));
  index->Create();
  auto text = [&](char16_t const* words) {
    smart_ptr<I_Value> value = model->Clone(false);
    value->put_String(String(words));
    return value;
  };
  index->Insert(text(u"dog cat").get(), 3);
  index->Insert(text(u"emu dog").get(), 1);
  index->Insert(text(u"cat ant").get(), 2);
  ASSERT_TRUE(index->get_IsByWords());
  smart_ptr<const I_Value> low = text(u"b");
  smart_ptr<const I_Value> high = text(u"e");
  Range const catToDog(true, low, high, false);
  for (uint32_t physical : {3u, kHugeTable}) {
    SCOPED_TRACE(physical);
    EXPECT_EQ(IdsOf(index->FindRangeAsArraySet(catToDog, physical)), (Ids{1, 2, 3}));
    ExpectSameAsBitSet(*index, catToDog, physical);
  }
}

// The unbounded range is every record with a value, however the hashes order
// them; NULLs are only counted.
TEST_P(RangeAsArraySetTest, AHashIndexAnswersTheUnboundedRange) {
  std::vector<uint32_t> values(40);
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  smart_ptr<Index_Hash> index(new Index_Hash(model.get(), nullptr, mVolume.File(), 1, String("codes"), 0,
                                             false, [&](uint32_t recID, I_Value& value) {
                                               if (recID < values.size()) value.put_ULong(values[recID]);
                                             }));
  index->Create();
  for (uint32_t recID = 1; recID < 30; ++recID) {
    values[recID] = recID * 7919 % 101;
    index->Insert(ULong(values[recID]).get(), recID);
  }
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  index->Insert(null.get(), 35);
  Range const whole;
  Ids all;
  for (uint32_t recID = 1; recID < 30; ++recID) all.push_back(recID);
  for (uint32_t physical : {35u, kHugeTable}) {
    SCOPED_TRACE(physical);
    EXPECT_EQ(IdsOf(index->FindRangeAsArraySet(whole, physical)), all);
  }
  EXPECT_EQ(IdsOf(index->FindRangeAsArraySet(whole, 10)), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RangeAsArraySetTest, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace tqr
