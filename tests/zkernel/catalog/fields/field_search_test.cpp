// Field searches over one column, answered by a scan and by the column's
// index (an in-memory stand-in) alike: values, ranges, NULLs, inversion,
// selections, and null (never empty) answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/test_field_methods.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Members;

smart_ptr<I_Set> Selection(Ids const& ids) {
  smart_ptr<BitSet> set(new BitSet(16));
  for (uint32_t id : ids) set->Append(id);
  return smart_ptr<I_Set>(set.get());
}

smart_ptr<I_Value> Long(int32_t v) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_Long(v);
  return value;
}

smart_ptr<I_Value> Null() {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_IsNull(true);
  return value;
}

// Records 1..6 hold 5, 3, NULL, 5, 9, 1; searched with and without an index.
class FieldSearchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mField = mTable.Add(u"n", kTypeLong, kFieldFlagNullable);
    mTable.AddLongRecords(*mField, {5, 3, std::nullopt, 5, 9, 1});
    if (GetParam()) {
      mField->put_Indexed(true);
      ASSERT_NE(mField->get_Storage()->get_Index(false), nullptr);
    }
  }
  int64_t Scans() const { return mField->get_Statistics().Get(kFieldCounter_Scan); }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable;
  smart_ptr<Field_Imp> mField;
};

TEST_P(FieldSearchTest, FindValue) {
  EXPECT_EQ(Members(mField->FindValue(*Long(5), nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(mField->FindValue(*Long(5), Selection({4, 5}), 0)), (Ids{4}));
  EXPECT_EQ(mField->FindValue(*Long(7), nullptr, 0), nullptr) << "nothing found is no set";
  EXPECT_EQ(mField->FindValue(*Long(5), Selection({2, 3}), 0), nullptr);
}

TEST_P(FieldSearchTest, FindValueOfNullFindsTheNulls) {
  EXPECT_EQ(Members(mField->FindValue(*Null(), nullptr, 0)), (Ids{3}));
  EXPECT_EQ(Members(mField->FindNotValue(*Null(), nullptr, 0)), (Ids{1, 2, 4, 5, 6}));
}

TEST_P(FieldSearchTest, FindNotValueLeavesNullsOut) {
  EXPECT_EQ(Members(mField->FindNotValue(*Long(5), nullptr, 0)), (Ids{2, 5, 6}));
  EXPECT_EQ(Members(mField->FindNotValue(*Long(5), Selection({1, 2, 3}), 0)), (Ids{2}));
}

TEST_P(FieldSearchTest, FindRangeHonoursItsBounds) {
  smart_ptr<Range> closed(new Range(true, Long(3), Long(5), true));
  smart_ptr<Range> open(new Range(false, Long(3), Long(9), false));
  smart_ptr<Range> fromFour(new Range(true, Long(4), nullptr, false));
  EXPECT_EQ(Members(mField->FindRange(*closed, nullptr, 0)), (Ids{1, 2, 4}));
  EXPECT_EQ(Members(mField->FindRange(*open, nullptr, 0)), (Ids{1, 4}));
  EXPECT_EQ(Members(mField->FindRange(*fromFour, nullptr, 0)), (Ids{1, 4, 5}));
  EXPECT_EQ(Members(mField->FindRange(*closed, Selection({2, 6}), 0)), (Ids{2}));
  smart_ptr<I_Set> asArray = mField->FindRangeAsArraySet(*closed, nullptr, 0);
  ASSERT_NE(asArray, nullptr);
  EXPECT_EQ(asArray->get_Kind(), static_cast<uint32_t>(kArraySetKind));
  EXPECT_EQ(Members(asArray), (Ids{1, 2, 4}));
}

TEST_P(FieldSearchTest, NullSearches) {
  EXPECT_EQ(Members(mField->FindNulls(nullptr, 0)), (Ids{3}));
  EXPECT_EQ(mField->FindNulls(Selection({1, 2}), 0), nullptr);
  EXPECT_EQ(Members(mField->FindNotNulls(nullptr, 0)), (Ids{1, 2, 4, 5, 6}));
  EXPECT_EQ(Members(mField->FindNotNulls(Selection({1, 3}), 0)), (Ids{1}));
}

TEST_P(FieldSearchTest, InvertSelectionLeavesNullsOut) {
  EXPECT_EQ(Members(mField->InvertSelection(Selection({1, 2}))), (Ids{4, 5, 6}));
  EXPECT_EQ(mField->InvertSelection(Selection({1, 2, 3, 4, 5, 6})), nullptr);
}

TEST_P(FieldSearchTest, ValueExistsCounts) {
  uint32_t count = 0;
  EXPECT_TRUE(mField->ValueExists(*Long(5), nullptr, &count, 0));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(mField->ValueExists(*Long(8), nullptr, &count, 0));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(mField->ValueExists(*Null(), nullptr, &count, 0));
  EXPECT_EQ(count, 1u);
}

TEST_P(FieldSearchTest, SingleValueIsTheFirstRecordOrZero) {
  EXPECT_EQ(mField->FindSingleValue(*Long(9), nullptr, 0), 5u);
  EXPECT_EQ(mField->FindSingleValue(*Long(5), nullptr, 0), 1u);
  EXPECT_EQ(mField->FindSingleValue(*Long(8), nullptr, 0), 0u);
  smart_ptr<I_Set> asArray = mField->FindValueAsArraySet(*Long(5), nullptr, 0, 0);
  ASSERT_NE(asArray, nullptr);
  EXPECT_EQ(asArray->get_Kind(), static_cast<uint32_t>(kArraySetKind));
}

TEST_P(FieldSearchTest, IndexAnswersUnlessThePreferenceAsksForAScan) {
  const int64_t before = Scans();
  mField->FindValue(*Long(5), nullptr, 0);
  EXPECT_EQ(Scans() - before, GetParam() ? 0 : 1);
  mField->FindValue(*Long(5), nullptr, 1);
  EXPECT_EQ(Scans() - before, GetParam() ? 1 : 2) << "a preference other than 0 scans";
}

TEST_P(FieldSearchTest, SearchedTextIsBroughtToTheFieldsType) {
  smart_ptr<I_Value> text(internal::CreateValue(19, 0));
  if (!text) GTEST_SKIP() << "no String value factory";
  text->put_String(String(u"9"));
  EXPECT_EQ(Members(mField->FindValue(*text, nullptr, 0)), (Ids{5}));
}

TEST_P(FieldSearchTest, ListsOfValuesAndRanges) {
  SearchValueList values = {Long(9), Long(1)};
  EXPECT_EQ(Members(mField->FindValues(values, nullptr, 0)), (Ids{5, 6}));
  RangeList ranges = {smart_ptr<Range>(new Range(true, Long(0), Long(1), true)),
                      smart_ptr<Range>(new Range(false, Long(5), nullptr, false))};
  EXPECT_EQ(Members(mField->FindRanges(ranges, nullptr, 0)), (Ids{5, 6}));
  SearchValueList three = {Long(3)};
  EXPECT_EQ(Members(mField->FindValuesAndRanges(three, ranges, Selection({2, 5}), 0)), (Ids{2, 5}));
  SearchValueList none = {Long(100)};
  EXPECT_EQ(mField->FindValues(none, nullptr, 0), nullptr);
}

// The lowest `count` ids of what FindValue finds (all of them for 0).
Ids Lowest(Ids ids, uint32_t count) {
  if (count != 0 && ids.size() > count) ids.resize(count);
  return ids;
}

// The array-set answer of a value: FindValue's records, ascending, at most
// `count` of them, in an array set with room for no more than asked for.
void ExpectLowestOfFindValue(I_Field& field, I_Value const& value, smart_ptr<const I_Set> selection,
                             uint32_t count) {
  Ids const expected = Lowest(Members(field.FindValue(value, selection, 0)), count);
  smart_ptr<I_Set> found = field.FindValueAsArraySet(value, selection, count, 0);
  if (expected.empty()) {
    EXPECT_EQ(found, nullptr) << "nothing found is no set";
    return;
  }
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->get_Kind(), static_cast<uint32_t>(kArraySetKind));
  EXPECT_EQ(Members(found), expected);
  EXPECT_LE(static_cast<ArraySet&>(*found).get_MaxCount(), std::max<size_t>(count, expected.size()))
      << "room for the ids asked for, not for the table";
}

struct CountCase {
  char const* mName;
  std::optional<int32_t> mValue;
  Ids mSelection;  // none when empty
  uint32_t mCount;
  Ids mExpected;
};

class FieldValueAsArraySetTest : public FieldSearchTest {};

TEST_P(FieldValueAsArraySetTest, TakesTheLowestRecordsUpToTheCount) {
  // Records 1..6 hold 5, 3, NULL, 5, 9, 1.
  CountCase const cases[] = {
      {"EveryRecordForCountZero", 5, {}, 0, {1, 4}}, {"OneRecord", 5, {}, 1, {1}},
      {"ExactlyAsMany", 5, {}, 2, {1, 4}},           {"MoreThanThereAre", 5, {}, 10, {1, 4}},
      {"TheSelectionFirst", 5, {4, 5}, 1, {4}},      {"NothingInTheSelection", 5, {2, 3}, 0, {}},
      {"TheNullRecord", std::nullopt, {}, 1, {3}},   {"AValueNoRecordHolds", 7, {}, 1, {}},
  };
  for (CountCase const& row : cases) {
    SCOPED_TRACE(row.mName);
    smart_ptr<I_Value> value = row.mValue ? Long(*row.mValue) : Null();
    smart_ptr<const I_Set> selection = row.mSelection.empty() ? nullptr : Selection(row.mSelection);
    EXPECT_EQ(Members(mField->FindValueAsArraySet(*value, selection, row.mCount, 0)), row.mExpected);
    ExpectLowestOfFindValue(*mField, *value, selection, row.mCount);
  }
}

INSTANTIATE_TEST_SUITE_P(IndexOrScan, FieldValueAsArraySetTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "WithIndex" : "ByScan");
                         });

INSTANTIATE_TEST_SUITE_P(IndexOrScan, FieldSearchTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "WithIndex" : "ByScan");
                         });

TEST(FieldSearchNotNullableTest, FindValueOfNullOnANotNullableFieldIsNone) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n");
  table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(0); });
  EXPECT_EQ(field->FindValue(*Null(), nullptr, 0), nullptr);
  EXPECT_EQ(Members(field->FindNotNulls(nullptr, 0)), (Ids{1})) << "no nulls: every record";
  EXPECT_EQ(Members(field->FindNotNulls(Selection({1}), 0)), (Ids{1})) << "no nulls: the selection";
}

TEST(FieldSearchDeletedTest, DeletedRecordsAreNeverFound) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n", kTypeLong, kFieldFlagNullable);
  for (int32_t v : {1, 2, 3, 4})
    table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v); });
  table.AddRecord([&] { field->SetCurrentNull(); });
  for (uint32_t record : {2u, 5u}) table->DeleteRecord(record);
  EXPECT_EQ(Members(field->FindNotNulls(nullptr, 0)), (Ids{1, 3, 4}));
  EXPECT_EQ(field->FindNulls(nullptr, 0), nullptr) << "the NULL record was deleted";
  EXPECT_EQ(Members(field->InvertSelection(Selection({1}))), (Ids{3, 4}));
  EXPECT_EQ(Members(field->FindNotValue(*Long(1), nullptr, 0)), (Ids{3, 4}));
  EXPECT_EQ(field->FindValue(*Long(2), nullptr, 0), nullptr);
  EXPECT_EQ(Members(field->FindDistinct(nullptr)), (Ids{1, 3, 4}));
}

TEST(FieldSearchCalculatedTest, NullsOfAnIndexedCalculatedFieldKeepToTheSelection) {
  test::IndexStandInScope indexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable table;
  table.AddBlankRecords(6);
  smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"n * 10")));
  method->mNullRecords = {2, 5};
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(
      new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(method.get()))));
  smart_ptr<Field_Imp> field = table.Add(u"calc", kTypeLong, kFieldFlagNullable, properties);
  field->put_Indexed(true);
  ASSERT_NE(field->get_Storage()->get_Index(false), nullptr);
  EXPECT_EQ(Members(field->FindNulls(nullptr, 0)), (Ids{2, 5}));
  EXPECT_EQ(Members(field->FindNulls(Selection({1, 2, 3}), 0)), (Ids{2}))
      << "the index answer meets the selection";
  EXPECT_EQ(Members(field->FindNulls(Selection({1, 2, 3}), 1)), (Ids{2})) << "the scan keeps to it too";
  EXPECT_EQ(Members(field->FindNotNulls(Selection({1, 2, 3}), 0)), (Ids{1, 3}));
  EXPECT_EQ(Members(field->FindValue(*Long(30), nullptr, 0)), (Ids{3}));
}

// A table without a database whose field indexes are paged files.
smart_ptr<Table> PagedTable() {
  smart_ptr<Table> table(new Table(nullptr, String(u"t"), 5, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  return table;
}

// The indexed, nullable Long field "k".
smart_ptr<I_Field> AddKeyField(Table& table, bool unique) {
  uint16_t const flags = kFieldFlagIndexed | kFieldFlagNullable | (unique ? kFieldFlagUnique : 0);
  return table.CreateField(String(u"k"), kTypeLong, flags, nullptr);
}

// A single record by value through the table's own paged indexes: the
// lowest record holding the key, whatever order the keys came in.
TEST(FieldSingleValuePagedTest, TheLowestRecordOfTheKeyOrZero) {
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<Table> table = PagedTable();
    smart_ptr<I_Field> field = AddKeyField(*table, unique);
    // Records 1..4 hold 8, 7 (7 only when not unique), 6, NULL.
    for (std::optional<int32_t> v : {std::optional<int32_t>(8), std::optional<int32_t>(unique ? 1 : 7),
                                     std::optional<int32_t>(6), std::optional<int32_t>()}) {
      if (v)
        field->get_Value()->put_Long(*v);
      else
        field->put_IsNull(true, kValueAccess_ForAdd);
      table->AddRecord();
    }
    EXPECT_EQ(field->FindSingleValue(*Long(6), nullptr, 0), 3u);
    EXPECT_EQ(field->FindSingleValue(*Long(5), nullptr, 0), 0u);
    EXPECT_EQ(field->FindSingleValue(*Null(), nullptr, 0), 4u) << "NULL is looked for as before";
    EXPECT_EQ(field->FindSingleValue(*Long(6), Selection({1, 2}), 0), 0u) << "a selection still limits";
    if (unique) continue;
    // Record 1 takes the key 7 after record 2 had it: the lowest comes first.
    table->put_RecID(1);
    field->put_Value(Long(7));
    table->UpdateRecord(1);
    EXPECT_EQ(field->FindSingleValue(*Long(7), nullptr, 0), 1u);
    table->DeleteRecord(1);
    EXPECT_EQ(field->FindSingleValue(*Long(7), nullptr, 0), 2u);
    EXPECT_EQ(field->FindSingleValue(*Long(8), nullptr, 0), 0u) << "the deleted record's key is gone";
  }
}

// A look-up of one record by key reads into the list that a search of a
// key's few ids hands out: a list a caller still holds keeps its ids, and
// each look-up answers its own key.
TEST(FieldSingleValuePagedTest, LeavesTheListACallerHoldsAsItWas) {
  smart_ptr<Table> table = PagedTable();
  smart_ptr<I_Field> field = AddKeyField(*table, false);
  // Enough records for a key's ids to come as a list: record n holds n % 500.
  for (int32_t n = 1; n <= 2000; ++n) {
    field->get_Value()->put_Long(n % 500);
    table->AddRecord();
  }
  smart_ptr<I_Set> held = field->FindValue(*Long(3), nullptr, 0);
  ASSERT_EQ(Members(held), (Ids{3, 503, 1003, 1503}));
  EXPECT_EQ(field->FindSingleValue(*Long(7), nullptr, 0), 7u);
  EXPECT_EQ(field->FindSingleValue(*Long(0), nullptr, 0), 500u);
  EXPECT_EQ(Members(held), (Ids{3, 503, 1003, 1503})) << "the held list is not refilled";
  held = nullptr;
  EXPECT_EQ(Members(field->FindValue(*Long(9), nullptr, 0)), (Ids{9, 509, 1009, 1509}));
  EXPECT_EQ(field->FindSingleValue(*Long(499), nullptr, 0), 499u);
  EXPECT_EQ(field->FindSingleValue(*Long(500), nullptr, 0), 0u);
}

// The array-set search through the table's own paged indexes: the lowest
// records of the key up to the count, as FindValue finds them, also after
// records take the key out of order or are deleted.
TEST(FieldValueAsArraySetPagedTest, TheLowestRecordsOfTheKeyUpToTheCount) {
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<Table> table = PagedTable();
    smart_ptr<I_Field> field = AddKeyField(*table, unique);
    // Records 1..60: the key n % 3, every seventh NULL; when unique, the key
    // n and record 7 NULL.
    for (int32_t n = 1; n <= 60; ++n) {
      if (unique ? n == 7 : n % 7 == 0)
        field->put_IsNull(true, kValueAccess_ForAdd);
      else
        field->get_Value()->put_Long(unique ? n : n % 3);
      table->AddRecord();
    }
    if (!unique) {
      // Record 2 takes the key 0 after records 3, 6, ... had it.
      table->put_RecID(2);
      field->put_Value(Long(0));
      table->UpdateRecord(2);
      table->DeleteRecord(3);
    }
    smart_ptr<BitSet> some(new BitSet(60));
    for (uint32_t id : {5u, 9u, 12u, 30u, 33u, 44u}) some->Append(id);
    for (std::optional<int32_t> key :
         {std::optional<int32_t>(0), std::optional<int32_t>(1), std::optional<int32_t>(30),
          std::optional<int32_t>(100), std::optional<int32_t>()}) {
      smart_ptr<I_Value> value = key ? Long(*key) : Null();
      for (uint32_t count : {0u, 1u, 3u, 17u, 100u}) {
        SCOPED_TRACE("key " + (key ? std::to_string(*key) : std::string("NULL")) + ", count " +
                     std::to_string(count));
        ExpectLowestOfFindValue(*field, *value, nullptr, count);
        ExpectLowestOfFindValue(*field, *value, smart_ptr<const I_Set>(some.get()), count);
      }
    }
    if (!unique) {
      EXPECT_EQ(Members(field->FindValueAsArraySet(*Long(0), nullptr, 2, 0)), (Ids{2, 6}))
          << "the record that took the key comes first; the deleted one is gone";
    }
  }
}

// The ids of key after key into one set, as a join step searches them,
// with the step's probe and without: each time the records FindValue finds,
// ascending, whatever the set held before. A new probe after a change sees
// the change; a NULL, or a field without an index, is left to the other
// searches.
TEST(FieldValueIdsPagedTest, OneSetRefilledKeyAfterKeyHoldsWhatFindValueFinds) {
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<Table> table = PagedTable();
    smart_ptr<I_Field> field = AddKeyField(*table, unique);
    auto* key = dynamic_cast<Field_Imp*>(field.get());
    ASSERT_NE(key, nullptr);
    // Records 1..60: the key n % 3 (n when unique), every seventh NULL.
    for (int32_t n = 1; n <= 60; ++n) {
      if (n % 7 == 0)
        field->put_IsNull(true, kValueAccess_ForAdd);
      else
        field->get_Value()->put_Long(unique ? n : n % 3);
      table->AddRecord();
    }
    smart_ptr<ArraySet> ids(new ArraySet());
    auto expectKeys = [&](FieldValueProbe* probe, char const* pass) {
      for (int32_t k : {0, 1, 100, 0, 2, 59, 1}) {
        SCOPED_TRACE(std::string(pass) + ", key " + std::to_string(k));
        ASSERT_TRUE(key->FindValueIds(*Long(k), *ids, probe));
        EXPECT_EQ(Members(smart_ptr<I_Set>(ids.get())), Members(field->FindValue(*Long(k), nullptr, 0)));
        EXPECT_TRUE(ids->get_IsSorted());
      }
    };
    expectKeys(nullptr, "without a probe");
    FieldValueProbe probe;
    expectKeys(&probe, "with a probe");
    EXPECT_NE(probe.mIndex, nullptr) << "the first search fills the probe";
    // Record 61 holds the key 100, which no record held; a new step's
    // probe finds it.
    field->get_Value()->put_Long(100);
    table->AddRecord();
    FieldValueProbe next;
    ASSERT_TRUE(key->FindValueIds(*Long(100), *ids, &next));
    EXPECT_EQ(Members(smart_ptr<I_Set>(ids.get())), (Ids{61}));
    EXPECT_FALSE(key->FindValueIds(*Null(), *ids, nullptr));
  }
  smart_ptr<Table> table = PagedTable();
  smart_ptr<I_Field> plain = table->CreateField(String(u"p"), kTypeLong, kFieldFlagNullable, nullptr);
  plain->get_Value()->put_Long(4);
  table->AddRecord();
  smart_ptr<ArraySet> ids(new ArraySet());
  EXPECT_FALSE(dynamic_cast<Field_Imp&>(*plain).FindValueIds(*Long(4), *ids, nullptr)) << "no index: no ids";
}

// FindValue through the paged indexes of a table big enough that a key of
// few records comes as a list of its ids and a key of many as bits: both the
// records holding the key, after updates and deletions too.
TEST(FieldValuePagedTest, KeysOfFewAndOfManyRecordsOfABigTable) {
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<Table> table = PagedTable();
    smart_ptr<I_Field> field = AddKeyField(*table, unique);
    constexpr int32_t kRecords = 3000;
    // Not unique: records 1..2000 hold n % 1000 (two each), the rest 5000;
    // unique: record n holds n. Every hundredth record is NULL.
    std::vector<std::optional<int32_t>> keys;
    for (int32_t n = 1; n <= kRecords; ++n) {
      std::optional<int32_t> key;
      if (n % 100 != 0) key = unique ? n : n <= 2000 ? n % 1000 : 5000;
      if (key)
        field->get_Value()->put_Long(*key);
      else
        field->put_IsNull(true, kValueAccess_ForAdd);
      table->AddRecord();
      keys.push_back(key);
    }
    // Record 5 takes the key of record 7 (a new key when unique); record 7 goes.
    keys[4] = unique ? 100005 : *keys[6];
    table->put_RecID(5);
    field->put_Value(Long(*keys[4]));
    table->UpdateRecord(5);
    table->DeleteRecord(7);
    keys[6] = std::nullopt;
    for (int32_t key : {7, 5, 100005, 5000, 999, 123456}) {
      SCOPED_TRACE("key " + std::to_string(key));
      Ids expected;
      for (uint32_t r = 1; r <= keys.size(); ++r)
        if (keys[r - 1] == key) expected.push_back(r);
      smart_ptr<I_Set> found = field->FindValue(*Long(key), nullptr, 0);
      EXPECT_EQ(Members(found), expected);
      if (!expected.empty() && expected.size() < kRecords / 32) {
        EXPECT_NE(dynamic_cast<ArraySet*>(found.get()), nullptr) << "a few records come as a list";
      }
      Ids some;
      for (uint32_t r : expected)
        if (r % 2 == 1) some.push_back(r);
      smart_ptr<BitSet> odd(new BitSet(kRecords));
      for (uint32_t r = 1; r <= kRecords; r += 2) odd->Append(r);
      EXPECT_EQ(Members(field->FindValue(*Long(key), smart_ptr<const I_Set>(odd.get()), 0)), some)
          << "a selection still limits";
    }
    // Lists still held keep their ids while other keys are looked up, and
    // one let go between look-ups holds only the next key's.
    auto recordsOf = [&](int32_t key) {
      Ids expected;
      for (uint32_t r = 1; r <= keys.size(); ++r)
        if (keys[r - 1] == key) expected.push_back(r);
      return expected;
    };
    std::vector<std::pair<int32_t, smart_ptr<I_Set>>> held;
    for (int32_t key : {11, 12, 999, 11, 13})
      held.emplace_back(key, field->FindValue(*Long(key), nullptr, 0));
    for (auto const& [key, found] : held) EXPECT_EQ(Members(found), recordsOf(key)) << "held key " << key;
    held.clear();
    for (int32_t key : {14, 123456, 15, 999}) {
      EXPECT_EQ(Members(field->FindValue(*Long(key), nullptr, 0)), recordsOf(key)) << "let go, key " << key;
    }
  }
}

// A text key of few records of a big table comes as a list of its ids, as a
// number's does, from one descent of the index; its records and its lowest
// one are those of the key, and a key of many still comes as bits.
TEST(FieldValuePagedTest, TextKeysOfFewAndOfManyRecordsOfABigTable) {
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    smart_ptr<Table> table = PagedTable();
    uint16_t const flags = kFieldFlagIndexed | kFieldFlagNullable | (unique ? kFieldFlagUnique : 0);
    smart_ptr<I_Field> field = table->CreateField(String(u"s"), kTypeVarChar, flags, nullptr);
    constexpr uint32_t kRecords = 3000;
    // Not unique: records 1..2000 hold "key n % 1000", the rest "many";
    // unique: record n holds "key n".
    auto keyOf = [&](uint32_t n) {
      return unique || n <= 2000 ? "key " + std::to_string(unique ? n : n % 1000) : std::string("many");
    };
    for (uint32_t n = 1; n <= kRecords; ++n) {
      field->get_Value()->put_String(String(keyOf(n).c_str()));
      table->AddRecord();
    }
    for (std::string key : {"key 7", "key 999", "key 0", "many", "key 3001", ""}) {
      SCOPED_TRACE("key '" + key + "'");
      Ids expected;
      for (uint32_t r = 1; r <= kRecords; ++r)
        if (keyOf(r) == key) expected.push_back(r);
      smart_ptr<I_Value> searched = field->get_Value()->Clone(false);
      searched->put_String(String(key.c_str()));
      smart_ptr<I_Set> found = field->FindValue(*searched, nullptr, 0);
      EXPECT_EQ(Members(found), expected);
      if (!expected.empty() && expected.size() < kRecords / 32) {
        EXPECT_NE(dynamic_cast<ArraySet*>(found.get()), nullptr) << "a few records come as a list";
      }
      smart_ptr<BitSet> some(new BitSet(kRecords));
      Ids within;
      for (uint32_t r : {7u, 9u, 1007u, 2500u}) {
        some->Append(r);
        if (std::find(expected.begin(), expected.end(), r) != expected.end()) within.push_back(r);
      }
      EXPECT_EQ(Members(field->FindValue(*searched, smart_ptr<const I_Set>(some.get()), 0)), within)
          << "a selection still limits";
      EXPECT_EQ(Members(field->FindValueAsArraySet(*searched, nullptr, 1, 0)), Lowest(expected, 1));
    }
  }
}

}  // namespace
}  // namespace tqr
