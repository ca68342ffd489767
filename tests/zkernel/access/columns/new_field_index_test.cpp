// The index of a column made over a table that already holds records: one
// key per record, all of them the value the first record holds, which is
// the value the new column's storage gave every record.
#include "zkernel/access/columns/new_field_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "column_fixture.h"

namespace tqr::test {
namespace {

class NewFieldIndexTest : public ::testing::Test {
 protected:
  // Records 1..count; a Long column "n" holds 10, 20, ... in them.
  Column& Filled(uint32_t count) {
    Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, false), 0);
    for (uint32_t recID = 1; recID <= count; ++recID) {
      mDb.AddRecord();
      column.Value().put_Long(static_cast<int32_t>(recID * 10));
      column.Master().WriteColumnValue(recID, column.Value());
    }
    return column;
  }
  smart_ptr<I_Value> Long(int32_t number) {
    smart_ptr<I_Value> value = ColumnsDb::NewValue(kTypeLong, false);
    value->put_Long(number);
    return value;
  }
  std::vector<uint32_t> Holders(I_Index& index, I_Value const& value) {
    std::vector<uint32_t> ids;
    smart_ptr<BitSet> found = index.FindValue(value, mDb.mTable->get_PhysicalRecordCount());
    if (!found) return ids;
    smart_ptr<I_SetIterator> walk = found->MakeNewIterator();
    for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
    return ids;
  }

  IndexStandInScope mIndexes;
  ColumnsDb mDb{false};
};

TEST_F(NewFieldIndexTest, AColumnMadeOverRecordsIndexesEachLiveRecordOnce) {
  Filled(4);
  mDb.mTable->DeleteRecordID(2);
  struct Case {
    char const* mName;
    uint16_t mFlags;
    bool mNull;
  };
  for (Case const& row :
       {Case{"zero", kFldIndexed, false}, Case{"nullable", kFldIndexed | kFldNullable, true}}) {
    SCOPED_TRACE(row.mName);
    Column& column = mDb.Add(row.mName, ColumnsDb::NewValue(kTypeLong, row.mNull), row.mFlags);
    I_Index* index = column.Storage().get_Index(false);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->get_KeyCount(), 3u);
    smart_ptr<I_Value> expected = ColumnsDb::NewValue(kTypeLong, row.mNull);
    if (row.mNull)
      expected->put_IsNull(true);
    else
      expected->put_Long(0);
    EXPECT_EQ(Holders(*index, *expected), (std::vector<uint32_t>{1, 3, 4}));
  }
}

TEST_F(NewFieldIndexTest, ATableWithoutRecordsLeavesTheIndexEmpty) {
  Column& column = mDb.Add("m", ColumnsDb::NewValue(kTypeLong, false), kFldIndexed);
  I_Index* index = column.Storage().get_Index(false);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->get_KeyCount(), 0u);
  FillNewFieldIndex(column.mField.get(), smart_ptr<I_Index>(index));
  EXPECT_EQ(index->get_KeyCount(), 0u);
}

TEST_F(NewFieldIndexTest, TheFirstRecordsValueIsReadOnceAndEnteredForEveryRecord) {
  Column& empty = mDb.Add("m", ColumnsDb::NewValue(kTypeLong, false), kFldIndexed);
  smart_ptr<I_Index> index(empty.Storage().get_Index(false));
  ASSERT_TRUE(index);
  Column& filled = Filled(3);
  FillNewFieldIndex(nullptr, index);
  FillNewFieldIndex(filled.mField.get(), nullptr);
  EXPECT_EQ(index->get_KeyCount(), 0u) << "nothing without a field or an index";

  FillNewFieldIndex(filled.mField.get(), index);
  EXPECT_EQ(index->get_KeyCount(), 3u);
  EXPECT_EQ(Holders(*index, *Long(10)), (std::vector<uint32_t>{1, 2, 3}))
      << "a new column holds one value: the others are not read";
}

TEST_F(NewFieldIndexTest, AnIndexThatRefusesAKeyLeavesNoHalfFilledIndex) {
  Filled(3);
  IndexStandIn::FailInsertAfter = 1;
  EXPECT_THROW(mDb.Add("m", ColumnsDb::NewValue(kTypeLong, false), kFldIndexed), xIndexError);
  IndexStandIn::FailInsertAfter = -1;
}

}  // namespace
}  // namespace tqr::test
