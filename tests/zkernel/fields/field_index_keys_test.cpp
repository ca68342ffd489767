// The keys a field puts into and takes out of its column's index as the
// table changes records, for stored and calculated fields, and dropping a
// field's indexing altogether.
#include <gtest/gtest.h>

#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/test_field.h"
#include "support/test_field_methods.h"
#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/indexes/index_imp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::FieldTable;
using test::TestField;
using Ids = std::vector<uint32_t>;
using test::Members;

// The record ids the index holds for the value, ascending.
Ids RecordsOf(I_Index& index, I_Value const& value) {
  return Members(smart_ptr<I_Set>(index.FindValue(value, 1000).get()));
}

class FieldIndexKeysTest : public ::testing::Test {
 protected:
  // The field's files, its index among them, as a new table makes them.
  void SetUp() override { mField->get_Storage()->Create(); }
  I_Index& Index() {
    I_Index* index = mField->get_Storage()->get_Index(false);
    EXPECT_NE(index, nullptr);
    return *index;
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  FieldTable mTable;
  smart_ptr<TestField> mField = mTable.Add(u"n", kTypeLong, kFieldFlagIndexed);
};

TEST_F(FieldIndexKeysTest, UpdateMovesTheRecordsKey) {
  ASSERT_NE(dynamic_cast<Index_Imp*>(mField->get_Storage()->get_Index(false)), nullptr)
      << "the field has its paged index";
  mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5);
  const uint32_t record = mTable.AppendRecord(*mField);
  mField->InsertIntoIndex(record, false);
  mField->put_IsDirty(false);
  EXPECT_EQ(Index().get_KeyCount(), 1u);

  mField->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(6);
  mField->WriteValue(record);
  mField->RemoveFromIndex(record, true);
  mField->InsertIntoIndex(record, false);
  EXPECT_EQ(Index().get_KeyCount(), 1u);
  EXPECT_EQ(RecordsOf(Index(), *mField->get_Value()), Ids{record});
  EXPECT_EQ(mField->get_IndexKind(false), kIndexKind_NonUnique);
}

// The field retries a failed index search after a reindex, which needs an
// open database; without one the search fails clearly rather than answering
// from an index that misses records.
TEST_F(FieldIndexKeysTest, SearchOfAHalfBuiltIndexNeverAnswersWithMissingRecords) {
  for (int32_t v : {4, 2, 4}) {
    mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v);
    mField->InsertIntoIndex(mTable.AppendRecord(*mField), false);
    mField->put_IsDirty(false);
  }
  auto* half = dynamic_cast<Index_Imp*>(mField->get_Storage()->get_Index(false));
  ASSERT_NE(half, nullptr);
  // As a build that broke off leaves it: the index misses the last record.
  smart_ptr<I_Value> four = mField->get_Value()->Clone(false);
  four->put_Long(4);
  half->Remove(four.get(), 3);
  half->put_IsValid(false);
  try {
    mField->FindValue(*four, nullptr, 0);
    ADD_FAILURE() << "the half-built index answered";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INDEX_BUILD));
  }
  half->put_IsValid(true);
  EXPECT_EQ(Members(mField->FindValue(*four, nullptr, 0)), (Ids{1})) << "the index serves the search";
}

TEST_F(FieldIndexKeysTest, MissingIndexIsMadeFromTheColumnOnInsert) {
  mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(2);
  const uint32_t record = mTable.AppendRecord(*mField);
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
  smart_ptr<TestField> calc = mTable.Add(u"calc", kTypeLong, kFieldFlagIndexed, properties);
  calc->get_Storage()->Create();
  mTable->mRecordCount = 3;
  calc->InsertIntoIndex(3, false);
  I_Index* index = calc->get_Storage()->get_Index(false);
  ASSERT_NE(index, nullptr);
  smart_ptr<I_Value> key = calc->get_Value()->Clone(false);
  key->put_Long(21);
  EXPECT_EQ(RecordsOf(*index, *key), Ids{3});
}

TEST_F(FieldIndexKeysTest, DropIndexingTakesIndexUniqueAndHashAway) {
  mField->put_Unique(true);
  mField->DropIndexing();
  EXPECT_FALSE(mField->get_Indexed());
  EXPECT_FALSE(mField->get_Unique());
  EXPECT_EQ(mField->get_Storage()->get_Index(false), nullptr);
}

TEST_F(FieldIndexKeysTest, DistinctKeepsTheFirstRecordOfEachValue) {
  for (int32_t v : {4, 2, 4, 9, 2}) {
    mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v);
    mTable.AppendRecord(*mField);
  }
  EXPECT_EQ(Members(mField->FindDistinct(nullptr)), (Ids{1, 2, 4}));
  smart_ptr<BitSet> selection(new BitSet(5));
  selection->Append(3);
  selection->Append(5);
  EXPECT_EQ(Members(mField->FindDistinct(smart_ptr<I_Set>(selection.get()))), (Ids{3, 5}));
  FieldTable empty(9);
  smart_ptr<TestField> none = empty.Add(u"n");
  EXPECT_EQ(none->FindDistinct(nullptr), nullptr);
}

}  // namespace
}  // namespace tqr
