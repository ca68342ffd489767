// The keys a field puts into and takes out of its column's index as the
// table changes records, for stored and calculated fields, and dropping a
// field's indexing altogether.
#include <gtest/gtest.h>

#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/test_field_methods.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Members;

// The record ids the index holds for the value, ascending.
Ids RecordsOf(I_Index& index, I_Value const& value) {
  return Members(smart_ptr<I_Set>(index.FindValue(value, 1000).get()));
}

// Records 1 to 3 of the field hold 4, 2 and 4; then the field's index
// misses the last, as a build that broke off leaves it.
Index_Imp* HalfBuilt(RealTable& table, Field_Imp& field) {
  for (int32_t v : {4, 2, 4})
    table.AddRecord([&] { field.get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v); });
  auto* half = dynamic_cast<Index_Imp*>(field.get_Storage()->get_Index(false));
  if (!half) return nullptr;
  smart_ptr<I_Value> four = field.get_Value()->Clone(false);
  four->put_Long(4);
  half->Remove(four.get(), 3);
  half->put_IsValid(false);
  return half;
}

class FieldIndexKeysTest : public ::testing::Test {
 protected:
  I_Index& Index() {
    I_Index* index = mField->get_Storage()->get_Index(false);
    EXPECT_NE(index, nullptr);
    return *index;
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable;
  smart_ptr<Field_Imp> mField = mTable.Add(u"n", kTypeLong, kFieldFlagIndexed);
};

TEST_F(FieldIndexKeysTest, UpdateMovesTheRecordsKey) {
  ASSERT_NE(dynamic_cast<Index_Imp*>(mField->get_Storage()->get_Index(false)), nullptr)
      << "the field has its paged index";
  const uint32_t record =
      mTable.AddRecord([&] { mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5); });
  EXPECT_FALSE(mField->get_IsDirty());
  EXPECT_EQ(Index().get_KeyCount(), 1u);
  smart_ptr<I_Value> five = mField->get_Value()->Clone(false);

  mTable.Load(record);
  mField->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(6);
  mTable->UpdateRecord(record);
  EXPECT_EQ(Index().get_KeyCount(), 1u);
  EXPECT_EQ(RecordsOf(Index(), *mField->get_Value()), Ids{record});
  EXPECT_EQ(RecordsOf(Index(), *five), Ids{}) << "the old key went";
  EXPECT_EQ(mField->get_IndexKind(false), kIndexKind_NonUnique);
}

// The field retries a failed index search after a reindex, which needs an
// open database; without one the search fails clearly rather than answering
// from an index that misses records.
TEST_F(FieldIndexKeysTest, SearchOfAHalfBuiltIndexNeverAnswersWithMissingRecords) {
  Index_Imp* half = HalfBuilt(mTable, *mField);
  ASSERT_NE(half, nullptr);
  smart_ptr<I_Value> four = mField->get_Value()->Clone(false);
  four->put_Long(4);
  EXPECT_EQ(Members(mField->FindValue(*four, nullptr, 0)), (Ids{1, 3})) << "rebuilt in the open database";

  RealTable alone(RealTable::kNoDatabase);
  smart_ptr<Field_Imp> field = alone.Add(u"n", kTypeLong, kFieldFlagIndexed);
  half = HalfBuilt(alone, *field);
  ASSERT_NE(half, nullptr);
  try {
    field->FindValue(*four, nullptr, 0);
    ADD_FAILURE() << "the half-built index answered";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INDEX_BUILD));
  }
  half->put_IsValid(true);
  EXPECT_EQ(Members(field->FindValue(*four, nullptr, 0)), (Ids{1})) << "the index serves the search";
}

TEST_F(FieldIndexKeysTest, MissingIndexIsMadeFromTheColumnOnInsert) {
  const uint32_t record =
      mTable.AddRecord([&] { mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(2); });
  mField->get_Storage()->DeleteIndex();
  mField->InsertIntoIndex(record, false);
  EXPECT_EQ(Index().get_KeyCount(), 1u) << "filled once from the column, not twice";
}

TEST_F(FieldIndexKeysTest, UniqueFieldAsksForAUniqueIndexUnlessForced) {
  mField->put_Unique(true);
  EXPECT_EQ(mField->get_IndexKind(false), kIndexKind_Unique);
  EXPECT_EQ(mField->get_IndexKind(true), kIndexKind_NonUnique);
  EXPECT_TRUE(Index().get_IsUniqueIndex());
}

TEST_F(FieldIndexKeysTest, CalculatedFieldKeysTheComputedValue) {
  smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"RecID * 7"), 7));
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(
      new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(method.get()))));
  smart_ptr<Field_Imp> calc = mTable.Add(u"calc", kTypeLong, kFieldFlagIndexed, properties);
  mTable.AddBlankRecords(3);
  I_Index* index = calc->get_Storage()->get_Index(false);
  ASSERT_NE(index, nullptr);
  smart_ptr<I_Value> key = calc->get_Value()->Clone(false);
  key->put_Long(21);
  EXPECT_EQ(RecordsOf(*index, *key), Ids{3});
  key->put_Long(7);
  EXPECT_EQ(RecordsOf(*index, *key), Ids{1});
}

TEST_F(FieldIndexKeysTest, DropIndexingTakesIndexUniqueAndHashAway) {
  mField->put_Unique(true);
  mField->DropIndexing();
  EXPECT_FALSE(mField->get_Indexed());
  EXPECT_FALSE(mField->get_Unique());
  EXPECT_EQ(mField->get_Storage()->get_Index(false), nullptr);
}

TEST_F(FieldIndexKeysTest, DistinctKeepsTheFirstRecordOfEachValue) {
  for (int32_t v : {4, 2, 4, 9, 2})
    mTable.AddRecord([&] { mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v); });
  EXPECT_EQ(Members(mField->FindDistinct(nullptr)), (Ids{1, 2, 4}));
  smart_ptr<BitSet> selection(new BitSet(5));
  selection->Append(3);
  selection->Append(5);
  EXPECT_EQ(Members(mField->FindDistinct(smart_ptr<I_Set>(selection.get()))), (Ids{3, 5}));
  RealTable empty;
  smart_ptr<Field_Imp> none = empty.Add(u"n");
  EXPECT_EQ(none->FindDistinct(nullptr), nullptr);
}

}  // namespace
}  // namespace tqr
