// The hash index: the hash's check values and the machine-independent form
// it covers, searches confirmed on the records' values (also for values that
// share a hash), unique refusals, the refused operations with their texts,
// files of either byte order, and random changes against a multimap.
#include "zkernel/access/indexes/index_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/sorting/map_set.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace index_hash_test {
namespace {

using test::ErrorOf;
using test::IdsOf;
using test::ULong;

// Two pairs of values whose hashes are equal.
constexpr uint32_t kSameHashA = 13362;
constexpr uint32_t kSameHashB = 41950;

smart_ptr<I_Value> Text(std::u16string const& text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 40, nullptr));
  value->put_String(String(text.c_str()));
  return value;
}

struct BytesRow {
  char const* mName;
  std::vector<uint8_t> mBytes;
  uint32_t mHash;
};

class HashBytesTest : public ::testing::TestWithParam<BytesRow> {};

TEST_P(HashBytesTest, GivesTheCheckValue) {
  std::vector<uint8_t> const& bytes = GetParam().mBytes;
  EXPECT_EQ(Index_Hash::HashBytes(bytes.data(), bytes.size()), GetParam().mHash);
}

std::vector<uint8_t> Counting(uint8_t count) {
  std::vector<uint8_t> bytes;
  for (uint8_t n = 0; n < count; ++n) bytes.push_back(n);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(Bytes, HashBytesTest,
                         ::testing::Values(BytesRow{"None", {}, 0xA7EA466Du},
                                           BytesRow{"Abc", {0x61, 0x62, 0x63}, 0xD12FEB97u},
                                           BytesRow{"OneBlock", Counting(12), 0x3E82CC6Cu},
                                           BytesRow{"TwoBlocksAndATail", Counting(30), 0x8BAB02EAu}),
                         [](::testing::TestParamInfo<BytesRow> const& row) {
                           return std::string(row.param.mName);
                         });

struct FormRow {
  char const* mName;
  std::function<smart_ptr<I_Value>()> mMake;
  std::vector<uint8_t> mForm;
};

class HashFormTest : public ::testing::TestWithParam<FormRow> {};

// The form is the same on every machine: a file written on one of the other
// byte order finds its keys.
TEST_P(HashFormTest, CoversTheLittleEndianForm) {
  smart_ptr<I_Value> value = GetParam().mMake();
  EXPECT_EQ(Index_Hash::HashedForm(*value), GetParam().mForm);
  EXPECT_EQ(Index_Hash::HashOf(*value),
            Index_Hash::HashBytes(GetParam().mForm.data(), GetParam().mForm.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HashFormTest,
    ::testing::Values(FormRow{"ULong", [] { return ULong(0x01020304); }, {4, 3, 2, 1}},
                      FormRow{"Long", [] { return test::Long(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
                      FormRow{"Double",
                              [] {
                                smart_ptr<I_Value> value = test::NewValue(kTypeDouble);
                                value->put_Double(1.5);
                                return value;
                              },
                              {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
                      FormRow{"Text", [] { return Text(u"ab\u0101"); }, {0x61, 0, 0x62, 0, 0x01, 0x01}}),
    [](::testing::TestParamInfo<FormRow> const& row) { return std::string(row.param.mName); });

// An index whose records' values live in a map.
class HashIndexTest : public ::testing::TestWithParam<bool> {
 protected:
  HashIndexTest() : mVolume(GetParam()) { mIndex = Make(false); }

  smart_ptr<Index_Hash> Make(bool unique) {
    smart_ptr<I_Value> model = test::NewValue(kTypeULong);
    smart_ptr<Index_Hash> index(new Index_Hash(model.get(), nullptr, mVolume.File(), 1, String("codes"), 0,
                                               unique, [this](uint32_t recID, I_Value& value) {
                                                 auto found = mRecords.find(recID);
                                                 if (found != mRecords.end()) value.put_ULong(found->second);
                                               }));
    index->Create();
    return index;
  }
  void Add(uint32_t recID, uint32_t value) {
    mRecords[recID] = value;
    mIndex->Insert(ULong(value).get(), recID);
  }

  test::IndexVolume mVolume;
  std::map<uint32_t, uint32_t> mRecords;
  smart_ptr<Index_Hash> mIndex;
};

TEST_P(HashIndexTest, ValuesSharingAHashFindOnlyTheirOwnRecords) {
  ASSERT_EQ(Index_Hash::HashOf(*ULong(kSameHashA)), Index_Hash::HashOf(*ULong(kSameHashB)));
  Add(1, kSameHashA);
  Add(2, kSameHashB);
  Add(3, kSameHashA);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(kSameHashA), 10)), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(kSameHashB), 10)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(*ULong(kSameHashA), 1)), (std::vector<uint32_t>{1}));
  uint32_t count = 0;
  EXPECT_TRUE(mIndex->ValueExists(*ULong(kSameHashB), &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(mIndex->FindFirstRecID(*ULong(kSameHashB)), 2u);
  EXPECT_EQ(mIndex->FindAsBitSet(*ULong(5), 10), nullptr);
  mIndex->Remove(ULong(kSameHashA).get(), 1);
  EXPECT_EQ(IdsOf(mIndex->FindValue(*ULong(kSameHashA), 10)), (std::vector<uint32_t>{3}));
  EXPECT_EQ(mIndex->get_KeyRecordCount(*ULong(kSameHashB)), 1u);
}

TEST_P(HashIndexTest, RecordIdsAsKeysAreHashedToo) {
  mRecords[7] = 42;
  smart_ptr<ArraySet> ids(new ArraySet(2));
  ids->Append(42);
  mIndex->InsertValues(ids.get(), 7);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(42), 10)), (std::vector<uint32_t>{7}));
  mIndex->Flush();
  EXPECT_EQ(mVolume.Bytes(4096ull * 3 + 4, 4), test::Word(Index_Hash::HashOf(*ULong(42)), GetParam()));
}

TEST_P(HashIndexTest, NullsAreCountedButNeverFound) {
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  mIndex->Insert(null.get(), 4);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_FALSE(mIndex->ValueExists(*null, nullptr));
  mIndex->Remove(null.get(), 4);
  EXPECT_EQ(mIndex->get_RecordCount(), 0u);
}

TEST_P(HashIndexTest, AUniqueIndexRefusesAnEqualValueOnly) {
  mIndex->Close();
  mIndex = Make(true);
  Add(1, kSameHashA);
  Add(2, kSameHashB);
  mRecords[3] = kSameHashA;
  EXPECT_EQ(ErrorOf([&] { mIndex->Insert(ULong(kSameHashA).get(), 3); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(mIndex->get_RecordCount(), 2u);
  EXPECT_TRUE(mIndex->get_IsUnique());
  EXPECT_FALSE(mIndex->get_HasUniqueKeys());
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(kSameHashA), 10)), (std::vector<uint32_t>{1}));
}

TEST_P(HashIndexTest, OnlyTheOpenRangeIsAnswered) {
  Add(1, 10);
  Add(2, 20);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(), 10)), (std::vector<uint32_t>{1, 2}));
  smart_ptr<const I_Value> low = ULong(10);
  EXPECT_EQ(ErrorOf([&] { mIndex->FindAsBitSet(Range(true, nullptr, nullptr, false), 10); }),
            ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(ErrorOf([&] { mIndex->FindRange(Range(true, low, nullptr, false), 10); }),
            ERR_FEATURE_NOT_SUPPORTED);
}

// The key of a page is the hash, in the file's byte order, and the file
// finds its keys again when reopened.
TEST_P(HashIndexTest, PagesHoldTheHashInTheFilesOrder) {
  Add(9, 0x01020304);
  mIndex->Flush();
  uint64_t const page = 4096ull * 3;
  EXPECT_EQ(mVolume.Bytes(page + 4, 4), test::Word(0x382EBAA0u, GetParam()));
  EXPECT_EQ(mVolume.Bytes(page + 4092, 4), test::Word(9, GetParam()));
  mIndex->Close();
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  mIndex =
      smart_ptr<Index_Hash>(new Index_Hash(model.get(), nullptr, mVolume.File(), 1, String("codes"), 0, false,
                                           [](uint32_t, I_Value& value) { value.put_ULong(0x01020304); }));
  mIndex->Open();
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*ULong(0x01020304), 10)), (std::vector<uint32_t>{9}));
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, HashIndexTest, ::testing::Bool(), test::OrderName);

struct RefusalRow {
  char const* mName;
  std::function<void(Index_Hash&)> mCall;
  char16_t const* mText;
};

class HashRefusalTest : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(HashRefusalTest, NamesTheOperation) {
  test::IndexVolume volume(false);
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  smart_ptr<Index_Hash> index(new Index_Hash(model.get(), nullptr, volume.File(), 1, String("codes"), 0,
                                             false, [](uint32_t, I_Value& value) { value.put_ULong(1); }));
  index->Create();
  index->Insert(ULong(1).get(), 1);
  try {
    GetParam().mCall(*index);
    ADD_FAILURE() << "not refused";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(std::u16string(error.get_Param(1).view()), std::u16string(GetParam().mText));
  }
}

smart_ptr<Range> From(uint32_t low) {
  smart_ptr<const I_Value> value = ULong(low);
  return smart_ptr<Range>(new Range(true, value, nullptr, false));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, HashRefusalTest,
    ::testing::Values(
        RefusalRow{"Iterator", [](Index_Hash& index) { index.get_IndexIterator(); },
                   u"Using IndexIterator for hash-index"},
        RefusalRow{
            "ValuesAndRanges",
            [](Index_Hash& index) { index.FindAsBitSet(SearchValueList{ULong(1)}, RangeList{From(1)}, 9); },
            u"FindAsBitSet(values, ranges) for hash-index"},
        RefusalRow{"Ranges", [](Index_Hash& index) { index.FindAsBitSet(RangeList{From(1)}, 9); },
                   u"FindAsBitSet(ranges) for hash-index"},
        RefusalRow{"Values", [](Index_Hash& index) { index.FindAsBitSet(SearchValueList{ULong(1)}, 9); },
                   u"FindAsBitSet(values) for hash-index"},
        RefusalRow{"BoundedRange", [](Index_Hash& index) { index.FindAsBitSet(*From(1), 9); },
                   u"FindAsBitSet(range) for hash-index"},
        RefusalRow{"RangeAsArray", [](Index_Hash& index) { index.FindAsArraySet(*From(1), 9); },
                   u"FindAsArraySet(range) for hash-index"},
        RefusalRow{"BoundedRangeAsArraySet",
                   [](Index_Hash& index) { index.FindRangeAsArraySet(*From(1), 9); },
                   u"FindAsBitSet(range) for hash-index"},
        RefusalRow{"FirstN", [](Index_Hash& index) { index.FindFirstN(3, false); },
                   u"FindFirstN for hash-index"},
        RefusalRow{"StartsWith", [](Index_Hash& index) { index.FindStartsWith(String("a"), 9); },
                   u"FindStartsWith for hash-index"},
        RefusalRow{"EndsWith", [](Index_Hash& index) { index.FindEndsWith(String("a"), 9); },
                   u"FindEndsWith for hash-index"},
        RefusalRow{"Contains", [](Index_Hash& index) { index.FindContains(String("a"), 9); },
                   u"FindContains for hash-index"},
        RefusalRow{"Like", [](Index_Hash& index) { index.FindLike(String("a%"), 0, false, 9); },
                   u"FindLike for hash-index"},
        RefusalRow{"RegEx", [](Index_Hash& index) { index.FindRegEx(String("a"), 9); },
                   u"FindRegEx for hash-index"},
        RefusalRow{"Build",
                   [](Index_Hash& index) {
                     MapSet map(1);
                     *map.begin() = {5, 1};
                     index.BuildFromSortedMap(map);
                   },
                   u"Using IndexIterator for hash-index"},
        RefusalRow{"ReadOnly", [](Index_Hash& index) { index.put_IsReadOnly(true); },
                   u"Read-only access for particular index"}),
    [](::testing::TestParamInfo<RefusalRow> const& row) { return std::string(row.param.mName); });

TEST(HashIndexKindsTest, TheFactoryMakesBothHashKinds) {
  test::IndexVolume volume(false);
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  for (int32_t kind : {kIndexKind_Hash, kIndexKind_UniqueHash}) {
    IndexCreation creation;
    creation.mKind = kind;
    creation.mKeyModel = model.get();
    creation.mFile = volume.File();
    smart_ptr<I_Index> made = MakeIndexOfKind(creation);
    auto* hash = dynamic_cast<Index_Hash*>(made.get());
    ASSERT_NE(hash, nullptr) << kind;
    EXPECT_EQ(hash->get_IsUnique(), kind == kIndexKind_UniqueHash) << kind;
    EXPECT_EQ(hash->get_Value()->get_Type(), uint32_t{kTypeULong}) << kind;
  }
}

// Random changes with duplicates, NULLs and values sharing a hash, against a
// multimap of value to record.
class HashModelTest : public ::testing::TestWithParam<bool> {};

TEST_P(HashModelTest, RandomChangesMatchTheModel) {
  test::IndexVolume volume(GetParam());
  std::map<uint32_t, uint32_t> records;
  auto reader = [&records](uint32_t recID, I_Value& value) {
    auto found = records.find(recID);
    if (found != records.end()) value.put_ULong(found->second);
  };
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  auto make = [&] {
    return smart_ptr<Index_Hash>(
        new Index_Hash(model.get(), nullptr, volume.File(), 1, String("codes"), 0, false, reader));
  };
  smart_ptr<Index_Hash> index = make();
  index->Create();
  std::multimap<uint32_t, uint32_t> pairs;
  uint32_t nulls = 0;
  std::mt19937 random(5);
  std::uniform_int_distribution<uint32_t> pick(0, 3000);
  std::uniform_int_distribution<uint32_t> percent(0, 99);
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  auto compare = [&] {
    std::set<uint32_t> hashes;
    for (auto const& pair : pairs) hashes.insert(Index_Hash::HashOf(*ULong(pair.first)));
    ASSERT_EQ(index->get_RecordCount(), pairs.size() + nulls);
    ASSERT_EQ(index->get_DistinctValueCount(), hashes.size());
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    for (int probe = 0; probe < 60; ++probe) {
      uint32_t const value = probe < 2 ? (probe ? kSameHashB : kSameHashA) : pick(random);
      std::vector<uint32_t> expected;
      for (auto [it, end] = pairs.equal_range(value); it != end; ++it) expected.push_back(it->second);
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(IdsOf(index->FindAsBitSet(*ULong(value), 1000000)), expected) << value;
    }
  };
  uint32_t nextRecID = 1;
  for (int phase = 0; phase < 2; ++phase) {
    for (int step = 0; step < 6000; ++step) {
      uint32_t const roll = percent(random);
      if (roll < 4) {
        index->Insert(null.get(), nextRecID++);
        ++nulls;
      } else if (roll < (phase == 0 ? 75u : 40u) || pairs.empty()) {
        // Many records for the two values of one hash, so that its list runs over pages.
        uint32_t const value = roll % 5 == 0 ? (roll % 2 ? kSameHashA : kSameHashB) : pick(random);
        records[nextRecID] = value;
        index->Insert(ULong(value).get(), nextRecID);
        pairs.insert({value, nextRecID++});
      } else {
        auto it = pairs.begin();
        std::advance(it, static_cast<long>(random() % pairs.size()));
        index->Remove(ULong(it->first).get(), it->second);
        records.erase(it->second);
        pairs.erase(it);
      }
    }
    ASSERT_NO_FATAL_FAILURE(compare());
    index->Close();
    index = make();
    index->Open();
    ASSERT_NO_FATAL_FAILURE(compare());
  }
  EXPECT_GT(index->get_DataPageCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, HashModelTest, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace index_hash_test
}  // namespace tqr
