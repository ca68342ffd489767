// The index of a column: made, named, filled, rebuilt and deleted by the
// column storage, with the indexed and unique flags kept in step, over the
// in-memory index stand-in.
#include <gtest/gtest.h>

#include <vector>

#include "column_fixture.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/base/reporting/kernel_logs.h"

namespace tqr::test {
namespace {

class ColumnIndexTest : public ::testing::Test {
 protected:
  // A Long column with records 1..count holding 10, 20, ..., its index (when
  // it has one) kept as the field keeps it.
  Column& Filled(uint16_t flags, uint32_t count) {
    Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, false), flags);
    for (uint32_t recID = 1; recID <= count; ++recID) {
      mDb.AddRecord();
      column.Value().put_Long(static_cast<int32_t>(recID * 10));
      column.Master().WriteColumnValue(recID, column.Value());
      if (I_Index* index = column.Storage().get_Index(false)) index->InsertKey(column.Value(), recID);
    }
    return column;
  }
  static IndexStandIn& StandIn(I_Index* index) { return *static_cast<IndexStandIn*>(index); }
  smart_ptr<I_Value> Long(int32_t number) {
    smart_ptr<I_Value> value = ColumnsDb::NewValue(kTypeLong, false);
    value->put_Long(number);
    return value;
  }

  IndexStandInScope mIndexes;
  ColumnsDb mDb{false};
};

TEST_F(ColumnIndexTest, MakingAColumnIndexedFillsAnIndexNamedAfterTableAndField) {
  Column& column = Filled(0, 3);
  column.Storage().MakeIndexed();
  I_Index* index = column.Storage().get_Index(false);
  ASSERT_TRUE(index);
  EXPECT_TRUE(column.Storage().HasFlags(kFldIndexed));
  EXPECT_EQ(index->get_IndexFileName(), String("T_n_idx"));
  EXPECT_EQ(column.mField->mIndexName, String("T_n_idx"));
  EXPECT_EQ(index->get_KeyCount(), 3u);
  EXPECT_EQ(StandIn(index).RecordsOf(*Long(20)), std::vector<uint32_t>{2});
  EXPECT_EQ(column.mField->mRegistered, std::vector<I_Index*>{index});
}

TEST_F(ColumnIndexTest, AnIndexNameTheDatabaseHoldsAlreadyIsNumbered) {
  Column& column = Filled(0, 1);
  column.mField->mTakenIndexNames.push_back(String("T_n_idx"));
  column.Storage().MakeIndexed();
  ASSERT_TRUE(column.Storage().get_Index(false));
  EXPECT_EQ(column.Storage().get_Index(false)->get_IndexFileName(), String("T_n_idx1"));
  EXPECT_EQ(column.mField->mIndexName, String("T_n_idx1"));
}

TEST_F(ColumnIndexTest, AskingForTheIndexWithCreationBuildsItFromTheColumn) {
  Column& column = Filled(0, 2);
  column.Storage().SetFlags(kFldIndexed);
  EXPECT_FALSE(column.Storage().get_Index(false));
  I_Index* index = column.Storage().get_Index(true);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->get_KeyCount(), 2u);
}

// Asking with creation rebuilds a missing index of an indexed column; it
// never makes a column indexed.
TEST_F(ColumnIndexTest, AColumnThatIsNotIndexedGetsNoIndexOnRequest) {
  Column& column = Filled(0, 2);
  EXPECT_FALSE(column.Storage().get_Index(true));
  EXPECT_FALSE(column.Storage().HasFlags(kFldIndexed));
  EXPECT_TRUE(mIndexes.Made().empty());
}

TEST_F(ColumnIndexTest, ATableThatTakesNoIndexChangesGetsNoIndexOnRequest) {
  Column& column = Filled(0, 2);
  column.Storage().SetFlags(kFldIndexed);
  column.mField->mIndexChanges = false;
  EXPECT_FALSE(column.Storage().get_Index(true));
  EXPECT_TRUE(mIndexes.Made().empty());
}

TEST_F(ColumnIndexTest, AColumnCreatedIndexedOnATableWithRecordsIndexesThem) {
  Filled(0, 3);
  Column& column = mDb.Add("m", ColumnsDb::NewValue(kTypeLong, false), kFldIndexed);
  I_Index* index = column.Storage().get_Index(false);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->get_KeyCount(), 3u);
  EXPECT_EQ(column.Storage().get_DataFile()->get_Length(), 12u);
}

TEST_F(ColumnIndexTest, MakingAnAlreadyUniqueIndexUniqueKeepsIt) {
  Column& column = Filled(kFldIndexed | kFldUnique, 2);
  I_Index* before = column.Storage().get_Index(false);
  ASSERT_TRUE(before);
  ASSERT_TRUE(before->get_IsUniqueIndex());
  column.Storage().MakeUnique();
  EXPECT_EQ(column.Storage().get_Index(false), before);
}

TEST_F(ColumnIndexTest, UniquenessRebuildsTheIndexEachWay) {
  Column& column = Filled(kFldIndexed, 2);
  I_Index* plain = column.Storage().get_Index(false);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->get_IsUniqueIndex());
  column.Storage().MakeUnique();
  I_Index* unique = column.Storage().get_Index(false);
  ASSERT_TRUE(unique);
  EXPECT_TRUE(unique->get_IsUniqueIndex());
  EXPECT_EQ(unique->get_KeyCount(), 2u);
  column.Storage().MakeNotUnique();
  ASSERT_TRUE(column.Storage().get_Index(false));
  EXPECT_FALSE(column.Storage().get_Index(false)->get_IsUniqueIndex());
  EXPECT_FALSE(column.Storage().HasFlags(kFldUnique));
}

TEST_F(ColumnIndexTest, ReindexingAColumnThatIsNotIndexedDoesNothing) {
  Column& column = Filled(0, 2);
  test::WarningsCollector warnings;
  column.Storage().Reindex();
  EXPECT_FALSE(column.Storage().get_Index(false));
  EXPECT_TRUE(mIndexes.Made().empty());
  EXPECT_TRUE(warnings.Entries().empty());
}

TEST_F(ColumnIndexTest, AFailedReindexPassesItsErrorAndLeavesNoHalfIndex) {
  Column& column = Filled(kFldIndexed, 3);
  IndexStandIn::FailInsertAfter = 1;
  {
    test::WarningsCollector warnings;
    EXPECT_EQ(ErrorOf([&] { column.Storage().Reindex(); }), ERR_INDEX_ERROR);
    std::vector<std::string> const entries = warnings.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Reindex of : T.n");
    EXPECT_EQ(entries[1].rfind("Unexpected Exception on Reindex of : T.n \"", 0), 0u) << entries[1];
  }
  EXPECT_FALSE(column.Storage().get_Index(false));
  EXPECT_TRUE(column.Storage().HasFlags(kFldIndexed));
  IndexStandIn::FailInsertAfter = -1;
  ASSERT_TRUE(column.Storage().get_Index(true));
  EXPECT_EQ(column.Storage().get_Index(false)->get_KeyCount(), 3u);
}

TEST_F(ColumnIndexTest, ReindexingWithoutTheKeyChangesNothing) {
  Column& column = Filled(kFldIndexed, 2);
  I_Index* before = column.Storage().get_Index(false);
  column.mField->mKeyUsable = false;
  column.Storage().Reindex();
  EXPECT_EQ(column.Storage().get_Index(false), before);
  EXPECT_EQ(before->get_KeyCount(), 2u);
  EXPECT_EQ(mIndexes.Made().size(), 1u);
}

TEST_F(ColumnIndexTest, AFailedIndexingLeavesTheColumnUnindexed) {
  Column& column = Filled(0, 3);
  IndexStandIn::FailInsertAfter = 2;
  EXPECT_EQ(ErrorOf([&] { column.Storage().MakeIndexed(); }), ERR_INDEX_ERROR);
  EXPECT_FALSE(column.Storage().get_Index(false));
  EXPECT_FALSE(column.Storage().HasFlags(kFldIndexed));
  EXPECT_TRUE(column.mField->mIndexName.isEmpty());
  EXPECT_TRUE(column.mField->mRegistered.empty());
}

TEST_F(ColumnIndexTest, ATemporaryIndexLivesInTheTemporaryVolumeUnlisted) {
  Column& column = Filled(0, 2);
  column.Storage().CreateTemporaryIndex();
  I_Index* index = column.Storage().get_Index(false);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->get_IndexFileName(), String("tmp_index_1"));
  EXPECT_EQ(index->get_KeyCount(), 2u);
  EXPECT_TRUE(column.mField->mRegistered.empty());
  column.Storage().Close();
  EXPECT_TRUE(mDb.FileExists(kFileIndex, 1, true));
  EXPECT_FALSE(mDb.FileExists(kFileIndex, 1, false));
}

TEST_F(ColumnIndexTest, DeletingTheIndexRemovesItsFileAndItsListing) {
  Column& column = Filled(kFldIndexed, 2);
  ASSERT_TRUE(column.Storage().get_Index(false));
  column.Storage().DeleteIndex();
  EXPECT_FALSE(column.Storage().get_Index(false));
  EXPECT_TRUE(column.mField->mRegistered.empty());
  EXPECT_TRUE(column.Storage().HasFlags(kFldIndexed));
  column.Storage().DropIndex();
  EXPECT_FALSE(column.Storage().HasFlags(kFldIndexed));
  column.Storage().MakeIndexed();
  ASSERT_EQ(column.mField->mRegistered.size(), 1u);
  column.Storage().DropIndex();
  EXPECT_TRUE(column.mField->mRegistered.empty()) << "a dropped index stays listed with the database";
  column.Storage().Close();
  EXPECT_FALSE(mDb.FileExists(kFileIndex, 1));
}

TEST_F(ColumnIndexTest, RemovingIndexingForgetsTheIndexName) {
  Column& column = Filled(kFldIndexed, 1);
  column.Storage().RemoveIndexing();
  EXPECT_FALSE(column.Storage().get_Index(false));
  EXPECT_FALSE(column.Storage().HasFlags(kFldIndexed));
  EXPECT_TRUE(column.mField->mIndexName.isEmpty());
}

TEST_F(ColumnIndexTest, MakingAColumnNotNullableDeletesItsIndex) {
  Column& column = Filled(kFldIndexed | kFldNullable, 1);
  column.Storage().MakeNotNullable();
  EXPECT_FALSE(column.Storage().get_Index(false));
}

TEST_F(ColumnIndexTest, TheIndexComesBackWithTheColumnAndIsRebuiltWhenItsFileIsGone) {
  Column& column = Filled(kFldIndexed, 3);
  mDb.Reopen();
  I_Index* reopened = column.Storage().get_Index(false);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->get_KeyCount(), 3u);
  EXPECT_EQ(mIndexes.Made().size(), 2u);
  // Without its file the index is made again from the column.
  mDb.mTable->Close();
  smart_ptr<I_File> file = mDb.mTable->MakeFile(kFileIndex, 1);
  file->ThrowOut();
  mDb.mTable->Open();
  ASSERT_TRUE(column.Storage().get_Index(false));
  EXPECT_EQ(column.Storage().get_Index(false)->get_KeyCount(), 3u);
}

TEST_F(ColumnIndexTest, RecreatingTheIndexKeepsItsFileAndOpenState) {
  Column& column = Filled(kFldIndexed, 2);
  I_Index* before = column.Storage().get_Index(false);
  ASSERT_TRUE(before && before->get_IsOpen());
  column.Storage().RecreateIndex();
  I_Index* after = column.Storage().get_Index(false);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_TRUE(after->get_IsOpen());
  EXPECT_EQ(after->get_KeyCount(), 2u);
}

TEST_F(ColumnIndexTest, AnIndexThatCannotBeOpenedStopsTheColumnsOpeningWithItsError) {
  Column& column = Filled(kFldIndexed, 2);
  column.Storage().Close();
  IndexStandIn::FailOpen = true;
  EXPECT_EQ(ErrorOf([&] { column.Storage().Open(); }), ERR_INDEX_ERROR);
  IndexStandIn::FailOpen = false;
  column.Storage().Close();
  EXPECT_TRUE(mDb.FileExists(kFileIndex, 1)) << "the index file is kept for a later reindex";
}

TEST_F(ColumnIndexTest, WithoutAnIndexFactoryAnIndexedColumnGetsThePagedIndex) {
  IndexFactory previous = SetIndexFactory(nullptr);
  Column& column = Filled(kFldIndexed, 2);
  I_Index* index = column.Storage().get_Index(true);
  bool const made = index != nullptr;
  uint32_t const keys = made ? index->get_KeyCount() : 0;
  smart_ptr<BitSet> found = made ? index->FindValue(*Long(20), 10) : nullptr;
  SetIndexFactory(std::move(previous));
  ASSERT_TRUE(made);
  EXPECT_EQ(keys, 2u);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->Include(2));
  EXPECT_EQ(found->get_Count(), 1u);
}

}  // namespace
}  // namespace tqr::test
