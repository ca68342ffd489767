// The columns whose values vary in length: BLOB columns with their segment
// numbers and chains, VarChar columns over a VarChar file, and binary-ex
// columns with both, resized with the table in both byte orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "column_fixture.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/access/columns/var_char_storage.h"

namespace tqr::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Ordered(uint32_t value, int width, bool swapped) {
  Bytes bytes(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) bytes[swapped ? width - 1 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

class VarStorageTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Swapped() const { return GetParam(); }

  // A BLOB column over u32 segment numbers; record r gets `r` repeated r x 100 times.
  BLOBStorage& Blobs(uint32_t count, uint16_t flags = 0) {
    Column& column = mDb.Add<BLOBStorage>("b", ColumnsDb::NewValue(kTypeULong, false), flags);
    auto& storage = static_cast<BLOBStorage&>(column.Storage());
    for (uint32_t recID = 1; recID <= count; ++recID) {
      mDb.AddRecord();
      std::string const data(recID * 100, static_cast<char>('0' + recID));
      column.Value().put_ULong(
          storage.get_SegmentFile()->WriteRecord(data.data(), static_cast<uint32_t>(data.size()), 0));
      column.Master().WriteColumnValue(recID, column.Value());
    }
    return storage;
  }
  std::string Chain(BLOBStorage& storage, uint32_t recID) {
    uint32_t const first = storage.get_FirstSegment(recID);
    if (first == 0) return {};
    std::string data(storage.get_SegmentFile()->get_RecordLength(first), '\0');
    storage.get_SegmentFile()->ReadRecord(data.data(), static_cast<uint32_t>(data.size()), first);
    return data;
  }

  VarCharStorage& VarChars(uint16_t flags = 0) {
    int32_t maxChars = 100;
    Column& column = mDb.Add<VarCharStorage>("v", ColumnsDb::NewValue(kTypeVarChar, true, &maxChars), flags);
    return static_cast<VarCharStorage&>(column.Storage());
  }
  static void Put(VarCharStorage& storage, uint32_t recID, std::string const& value) {
    storage.get_VarCharFile()->WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
  }
  static std::string Get(VarCharFile* file, uint32_t recID) {
    std::string value(4096, '\0');
    value.resize(file->ReadValue(recID, value.data(), 4096));
    return value;
  }

  ColumnsDb mDb{GetParam()};
};

TEST_P(VarStorageTest, BlobColumnsKeepEachRecordsFirstSegmentInTheVolumeOrder) {
  BLOBStorage& storage = Blobs(3);
  Bytes expected;
  for (uint32_t recID = 1; recID <= 3; ++recID) {
    Bytes const word = Ordered(storage.get_FirstSegment(recID), 4, Swapped());
    expected.insert(expected.end(), word.begin(), word.end());
  }
  EXPECT_EQ(ColumnsDb::Bytes(storage.get_DataFile()), expected);
  EXPECT_NE(storage.get_FirstSegment(3), 0u);
  mDb.Reopen();
  EXPECT_TRUE(storage.get_Exists());
  EXPECT_EQ(Chain(storage, 2), std::string(200, '2'));
}

TEST_P(VarStorageTest, ShrinkingABlobColumnFreesOnlyTheLiveChainsPastTheCut) {
  BLOBStorage& storage = Blobs(4);
  uint32_t const third = storage.get_FirstSegment(3);
  uint32_t const fourth = storage.get_FirstSegment(4);
  // Record 3 leaves the table; its chain is its field's to release.
  mDb.mTable->DeleteRecordID(3);
  storage.SetRecordCount(2);
  EXPECT_EQ(storage.get_DataFile()->get_Length(), 8u);
  smart_ptr<BitSet> deleted = storage.get_SegmentFile()->get_DeletedSegments();
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->Include(fourth));
  EXPECT_FALSE(deleted->Include(third));
  EXPECT_EQ(Chain(storage, 2), std::string(200, '2'));
}

// A cut of more records than a few, which reads the map of the table's
// records once instead of asking for each.
TEST_P(VarStorageTest, ALongCutOfABlobColumnFreesOnlyTheLiveChainsPastIt) {
  BLOBStorage& storage = Blobs(80);
  std::vector<uint32_t> firsts(81, 0);
  for (uint32_t recID = 1; recID <= 80; ++recID) firsts[recID] = storage.get_FirstSegment(recID);
  for (uint32_t gone : {3u, 50u}) mDb.mTable->DeleteRecordID(gone);
  storage.SetRecordCount(2);
  EXPECT_EQ(storage.get_DataFile()->get_Length(), 8u);
  smart_ptr<BitSet> deleted = storage.get_SegmentFile()->get_DeletedSegments();
  ASSERT_TRUE(deleted);
  for (uint32_t recID = 1; recID <= 80; ++recID) {
    SCOPED_TRACE("record " + std::to_string(recID));
    EXPECT_EQ(deleted->Include(firsts[recID]), recID > 2 && recID != 3 && recID != 50);
  }
  EXPECT_EQ(Chain(storage, 2), std::string(200, '2'));
}

TEST_P(VarStorageTest, ShrinkingABlobColumnToNothingEmptiesItsSegmentFile) {
  BLOBStorage& storage = Blobs(3);
  storage.SetRecordCount(0);
  EXPECT_EQ(storage.get_DataFile()->get_Length(), 0u);
  EXPECT_EQ(storage.get_SegmentFile()->get_SegmentCount(), 0u);
}

TEST_P(VarStorageTest, GrowingABlobColumnGivesNewRecordsNoDataAndNoNullBit) {
  BLOBStorage& storage = Blobs(1, kFldNullable);
  ASSERT_TRUE(storage.get_NullMap());
  mDb.AddRecord();
  mDb.AddRecord();
  EXPECT_EQ(storage.get_FirstSegment(3), 0u);
  EXPECT_FALSE(storage.get_NullMap()->get_Bit(3));
  EXPECT_EQ(storage.get_DataFile()->get_Length(), 12u);
}

TEST_P(VarStorageTest, VarCharPagesCarryTheirCountsInTheVolumeOrderOnce) {
  VarCharStorage& storage = VarChars();
  ASSERT_TRUE(storage.get_VarCharFile());
  for (uint32_t i = 0; i < 3; ++i) mDb.AddRecord();
  Put(storage, 1, "abc");
  Put(storage, 3, "de");
  mDb.Reopen();
  VarCharFile* file = storage.get_VarCharFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(Get(file, 1), "abc");
  EXPECT_EQ(Get(file, 2), "");
  EXPECT_EQ(Get(file, 3), "de");
  file->Flush();
  Bytes const bytes = ColumnsDb::Bytes(file);
  uint64_t const page = 8192;  // the first page after the header and inventory
  ASSERT_GE(bytes.size(), page + 4096);
  EXPECT_EQ(Bytes(bytes.begin() + page, bytes.begin() + page + 5), (Bytes{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_EQ(Bytes(bytes.begin() + page + 4094, bytes.begin() + page + 4096), Ordered(3, 2, Swapped()));
  EXPECT_EQ(ColumnsDb::Bytes(storage.get_ValuesFile()), Ordered(1, 4, Swapped()));
}

TEST_P(VarStorageTest, GrowingAVarCharColumnMarksTheNewRecordsNull) {
  VarCharStorage& storage = VarChars(kFldNullable);
  mDb.AddRecord();
  storage.get_NullMap()->put_Bit(1, false);
  mDb.AddRecord();
  mDb.AddRecord();
  EXPECT_FALSE(storage.get_NullMap()->get_Bit(1));
  EXPECT_TRUE(storage.get_NullMap()->get_Bit(2));
  EXPECT_TRUE(storage.get_NullMap()->get_Bit(3));
  EXPECT_EQ(storage.get_VarCharFile()->get_RecordCount(), 3u);
}

TEST_P(VarStorageTest, DeletedRecordsValuesAreClearedAgainstTheTable) {
  VarCharStorage& storage = VarChars();
  for (uint32_t i = 0; i < 3; ++i) mDb.AddRecord();
  Put(storage, 1, "one");
  Put(storage, 2, "two");
  Put(storage, 3, "three");
  mDb.mTable->DeleteRecordID(2);
  storage.ClearDeletedValues(100);
  EXPECT_EQ(Get(storage.get_VarCharFile(), 1), "one");
  EXPECT_EQ(Get(storage.get_VarCharFile(), 2), "");
  EXPECT_EQ(Get(storage.get_VarCharFile(), 3), "three");
  EXPECT_TRUE(storage.Diagnose(nullptr, 4, 100));
}

TEST_P(VarStorageTest, DiagnosisComparesThePagesWithTheTablesRecordCount) {
  VarCharStorage& storage = VarChars();
  mDb.AddRecord();
  Put(storage, 1, "x");
  EXPECT_TRUE(storage.Diagnose(nullptr, 4, 100));
  // A record the VarChar file was not told of.
  mDb.mTable->AddRecordID(mDb.mTable->FindFreeRecordID());
  EXPECT_FALSE(storage.Diagnose(nullptr, 4, 100));
}

TEST_P(VarStorageTest, RekeyedVarCharFilesAnswerToTheNewFieldId) {
  VarCharStorage& storage = VarChars();
  mDb.AddRecord();
  Put(storage, 1, "kept");
  mDb.mColumns.back().mField->mId = 6;
  storage.RekeyDataFile();
  EXPECT_EQ(Get(storage.get_VarCharFile(), 1), "kept");
  mDb.mTable->Close();
  EXPECT_TRUE(mDb.FileExists(kFileColumn, 6));
  EXPECT_TRUE(mDb.FileExists(kFileVarCharCompanion, 6));
  EXPECT_FALSE(mDb.FileExists(kFileVarCharCompanion, 1));
}

TEST_P(VarStorageTest, ARebuiltVarCharFileReplacesTheOldOne) {
  VarCharStorage& storage = VarChars();
  mDb.AddRecord();
  Put(storage, 1, "old");
  // The field rebuilds its values into a file of its own, then hands it over.
  smart_ptr<I_File> raw = mDb.mTable->MakeFile(kFileColumn, 40);
  smart_ptr<VarCharFile> rebuilt(new VarCharFile(raw));
  rebuilt->Create();
  smart_ptr<LogicalFile_Imp> ref(new LogicalFile_Imp(mDb.mTable->MakeFile(kFileVarCharCompanion, 40), 1));
  ref->Create();
  rebuilt->put_RefFile(ref);
  rebuilt->WriteValue(1, "new", 3);
  storage.ReplaceVarCharFile(rebuilt);
  EXPECT_EQ(storage.get_VarCharFile(), rebuilt.get());
  EXPECT_EQ(storage.get_DataFile(), rebuilt.get());
  EXPECT_EQ(Get(storage.get_VarCharFile(), 1), "new");
  EXPECT_EQ(storage.get_ValuesFile(), ref.get()) << "the companion moves with its file";
  mDb.mTable->Close();
  // The rebuilt files took the column's identity: the column opens them.
  EXPECT_FALSE(mDb.FileExists(kFileColumn, 40));
  EXPECT_FALSE(mDb.FileExists(kFileVarCharCompanion, 40));
  EXPECT_TRUE(mDb.FileExists(kFileColumn, 1));
  EXPECT_TRUE(mDb.FileExists(kFileVarCharCompanion, 1));
  mDb.mTable->Open();
  EXPECT_EQ(Get(storage.get_VarCharFile(), 1), "new") << "read back after the column opened again";
}

TEST_P(VarStorageTest, BinaryExColumnsFreeTheChainsOfCutRecordsBeforeCuttingTheirEntries) {
  Column& column = mDb.Add<FldStorage>("pad", ColumnsDb::NewValue(kTypeLong, false), 0);
  (void)column;
  FieldStandIn field("a", 2, ColumnsDb::NewValue(kTypeVarBinary, true), mDb.mTable.get());
  smart_ptr<BinaryExStorage> storage(new BinaryExStorage(&field, mDb.mTable.get(), kFldNullable, 256));
  field.mStorage = storage.get();
  storage->Create();
  ASSERT_TRUE(storage->get_VarCharFile());
  ASSERT_TRUE(storage->get_SegmentFile());
  EXPECT_TRUE(storage->get_Exists());
  field.mSegments.assign(5, 0);
  for (uint32_t recID = 1; recID <= 4; ++recID) {
    mDb.AddRecord();
    storage->SetRecordCount(recID);
    std::string const data(600, 'x');
    field.mSegments[recID] = storage->get_SegmentFile()->WriteRecord(data.data(), 600, 0);
  }
  storage->SetRecordCount(2);
  smart_ptr<BitSet> deleted = storage->get_SegmentFile()->get_DeletedSegments();
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->Include(field.mSegments[3]));
  EXPECT_TRUE(deleted->Include(field.mSegments[4]));
  EXPECT_FALSE(deleted->Include(field.mSegments[2]));
  EXPECT_EQ(storage->get_VarCharFile()->get_RecordCount(), 2u);
  storage->SetRecordCount(0);
  EXPECT_EQ(storage->get_SegmentFile()->get_SegmentCount(), 0u);
  storage->Close();
  EXPECT_FALSE(storage->get_VarCharFile());
  storage->put_Field(nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, VarStorageTest, ::testing::Bool(), OrderName);

}  // namespace
}  // namespace tqr::test
