// The RecID and OID pseudo-fields: computed values, their searches without
// index or scan, their fixed flags, and clones computing through a method.
#include "zkernel/catalog/fields/pseudo_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Members;

smart_ptr<I_Value> ULong(uint32_t v) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeULong, 0));
  value->put_ULong(v);
  return value;
}

// The system fields every table shows first: RecID, then OID.
ZRecID& RecIdOf(RealTable& table) {
  return dynamic_cast<ZRecID&>(*table->get_Record()->get_Field(1));
}
ZOID& OidOf(RealTable& table) {
  return dynamic_cast<ZOID&>(*table->get_Record()->get_Field(2));
}
// A table of the records given, of no database (its id is positive).
struct Records {
  explicit Records(uint32_t count, char16_t const* name = u"T") : table(RealTable::kNoDatabase, name) {
    table.AddBlankRecords(count);
  }
  RealTable table;
};

TEST(PseudoFieldsTest, OidJoinsTheTableIdAndTheRecordId) {
  Records records(10);
  ZOID& oid = OidOf(records.table);
  int64_t const table = int64_t{records.table->get_ID()} << 32;
  ASSERT_GT(records.table->get_ID(), 0);
  EXPECT_EQ(oid.get_Type(), kOIDType);
  EXPECT_EQ(oid.get_Value()->get_Type(), kTypeLLong);
  EXPECT_EQ(oid.ReadValue(5), 8u);
  EXPECT_EQ(oid.get_Value()->get_LLong(), table + 5);
  EXPECT_EQ(oid.get_OriginalValue(7)->get_LLong(), table + 7);
  EXPECT_EQ(oid.get_OriginalValue(11)->get_LLong(), table + 7) << "no record 11";
}

TEST(PseudoFieldsTest, RecIdIsTheRecordId) {
  Records records(10);
  ZRecID& own = RecIdOf(records.table);
  EXPECT_EQ(own.get_Type(), kRecIDType);
  EXPECT_EQ(own.get_Value()->get_Type(), kTypeULong);
  EXPECT_EQ(own.ReadValue(9), 4u);
  EXPECT_EQ(own.get_Value()->get_ULong(), 9u);
  EXPECT_TRUE(own.get_IsMethod());
  // One completed with flags its class does not allow.
  smart_ptr<Field_Imp> recID = CreateFieldByType(String(u"RecID"), kRecIDType);
  recID->FinishCreate(&records.table.table(), kRecIDType, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
  EXPECT_TRUE(recID->get_IsMethod());
  EXPECT_FALSE(recID->get_Nullable()) << "the class masks win over the request";
  EXPECT_FALSE(recID->get_Indexed());
}

TEST(PseudoFieldsTest, PseudoFieldsCannotBeIndexed) {
  Records records(2);
  ZRecID* recID = &RecIdOf(records.table);
  test::WarningsCollector warnings;
  recID->put_Indexed(true);
  recID->put_Nullable(true);
  EXPECT_EQ(warnings.Entries(),
            (std::vector<std::string>{"Set indexed ignored : Field T.RecID can not be indexed.",
                                      "Set nullable ignored : Field T.RecID can not be nullable."}));
}

struct FindCase {
  const char* name;
  uint32_t id;
  bool selectionHoldsIt;
  Ids withoutSelection;
  Ids withSelection;
};

class RecIdFindValueTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(RecIdFindValueTest, OnlyAnExistingRecordIsFound) {
  FindCase const& row = GetParam();
  Records records(10);
  ZRecID* recID = &RecIdOf(records.table);
  smart_ptr<BitSet> selection(new BitSet(10));
  selection->Append(row.selectionHoldsIt ? row.id : 1);
  EXPECT_EQ(Members(recID->FindValue(*ULong(row.id), nullptr, 0)), row.withoutSelection);
  EXPECT_EQ(Members(recID->FindValue(*ULong(row.id), smart_ptr<I_Set>(selection.get()), 0)),
            row.withSelection);
  EXPECT_EQ(recID->get_Statistics().Get(kFieldCounter_Scan), 0) << "no scan";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, RecIdFindValueTest,
    ::testing::Values(FindCase{"Zero", 0, true, {}, {}}, FindCase{"First", 1, true, {1}, {1}},
                      FindCase{"Last", 10, true, {10}, {10}}, FindCase{"AboveTheRecords", 11, true, {}, {}},
                      FindCase{"OutsideTheSelection", 4, false, {4}, {}}),
    [](::testing::TestParamInfo<FindCase> const& row) { return std::string(row.param.name); });

TEST(RecIdFindValueDeletedTest, DeletedRecordIsNotFound) {
  Records records(10);
  records.table->DeleteRecord(4);
  ZRecID* recID = &RecIdOf(records.table);
  EXPECT_EQ(recID->FindValue(*ULong(4), nullptr, 0), nullptr);
  smart_ptr<Range> around(new Range(true, ULong(3), ULong(5), true));
  EXPECT_EQ(Members(recID->FindRange(*around, nullptr, 0)), (Ids{3, 5}));
  EXPECT_EQ(recID->get_OriginalValue(4)->get_ULong(), 0u) << "a deleted record is not read";
}

TEST(RecIdFindRangeTest, ExcludedBoundsNarrowTheIds) {
  Records records(30);
  ZRecID* recID = &RecIdOf(records.table);
  smart_ptr<Range> open(new Range(false, ULong(10), ULong(20), false));
  EXPECT_EQ(Members(recID->FindRange(*open, nullptr, 0)), (Ids{11, 12, 13, 14, 15, 16, 17, 18, 19}));
  smart_ptr<Range> fromTwentyEight(new Range(true, ULong(28), nullptr, false));
  EXPECT_EQ(Members(recID->FindRange(*fromTwentyEight, nullptr, 0)), (Ids{28, 29, 30}));
  smart_ptr<Range> reversed(new Range(true, ULong(9), ULong(8), true));
  EXPECT_EQ(recID->FindRange(*reversed, nullptr, 0), nullptr);
  smart_ptr<Range> empty(new Range(true, nullptr, nullptr, true));
  EXPECT_EQ(recID->FindRange(*empty, nullptr, 0), nullptr);
  smart_ptr<BitSet> selection(new BitSet(30));
  selection->Append(3);
  selection->Append(12);
  selection->Append(25);
  EXPECT_EQ(Members(recID->FindRange(*open, smart_ptr<I_Set>(selection.get()), 0)), (Ids{12}));
}

TEST(RecIdFindRangeTest, ArraySetUpToNineHundredNinetyNineIds) {
  Records records(1200);
  ZRecID* recID = &RecIdOf(records.table);
  smart_ptr<Range> small(new Range(true, ULong(1), ULong(999), true));
  smart_ptr<Range> large(new Range(true, ULong(1), ULong(1000), true));
  smart_ptr<I_Set> a = recID->FindRange(*small, nullptr, 0);
  smart_ptr<I_Set> b = recID->FindRange(*large, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->get_Kind(), static_cast<uint32_t>(kArraySetKind));
  EXPECT_EQ(a->get_Count(), 999u);
  EXPECT_EQ(b->get_Kind(), static_cast<uint32_t>(kBitSetKind));
  EXPECT_EQ(b->get_Count(), 1000u);
}

TEST(PseudoFieldsTest, CloneOfRecIdComputesThroughItsMethod) {
  Records records(8);
  Records view(8, u"V");
  // A column that shows the RecID of another table, as a view makes it.
  smart_ptr<I_Field> copy = CreateFieldCopy(&RecIdOf(records.table), &view.table.table());
  auto* clone = dynamic_cast<Field_Imp*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->get_Flags() & kFieldFlagRecIDMethod);
  EXPECT_EQ(clone->get_Value()->get_Type(), kTypeULong);
  clone->ReadValue(6);
  EXPECT_EQ(clone->get_Value()->get_ULong(), 6u);
  EXPECT_EQ(clone->get_MethodText(), String(u"RecID"));
}

TEST(PseudoFieldsTest, CloneOfOidKeepsTheSourceTable) {
  RealTable source;
  source.AddBlankRecords(8);
  smart_ptr<I_Table> view =
      source.database().CreateTable(String(u"view"), kTblPermanent, kStorage_Default, 0);
  ASSERT_NE(dynamic_cast<I_TableEx&>(*view).get_ID(), source->get_ID());
  smart_ptr<ZOID> clone(new ZOID(String(u"OID")));
  clone->InitCloned(&OidOf(source), &dynamic_cast<Table&>(*view));
  EXPECT_EQ(clone->get_OwnerTableID(), source->get_ID());
  clone->ReadValue(2);
  EXPECT_EQ(clone->get_Value()->get_LLong(), (int64_t{source->get_ID()} << 32) + 2);
}

}  // namespace
}  // namespace tqr
