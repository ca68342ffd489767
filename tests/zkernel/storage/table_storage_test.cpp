// The record bitmap of a separate table: its header byte for byte in both
// byte orders, adding, deleting and trimming records, the columns following
// the table's length, damaged bitmaps, and where each kind of file lives.
#include "zkernel/storage/table_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/kernel_strings.h"
#include "support/table_stand_in.h"
#include "support/temp_folder.h"
#include "zkernel/volumes/db_storage.h"
#include "zkernel/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// A database of five files on disk with one table of two columns.
class TableStorageTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mDb = std::make_unique<DbStorage>(mFolder / "db.zdb", kDsc_Dat_Blb_Ind);
    mDb->put_SegmentSize(4096);
    mDb->put_SwappedByteOrder(GetParam());
    mDb->Create();
    mTable = std::make_unique<test::TableStandIn>(7, mDb.get(), 2);
    mStorage = smart_ptr<TableStorage_Separate>(
        new TableStorage_Separate(mTable.get(), kTblPermanent, kStorage_Default));
    mStorage->Create();
  }
  void TearDown() override {
    if (mStorage->get_IsOpen()) mStorage->Close();
    mStorage = nullptr;
    mDb->Close();
  }

  // The bitmap file's bytes as stored, read with the table closed.
  Bytes StoredBytes() {
    mStorage->Close();
    smart_ptr<I_File> file = mStorage->MakeFile(kFileColumn, 0);
    file->Open();
    Bytes bytes(static_cast<size_t>(file->get_Length()));
    bytes.resize(file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
    file->Close();
    mStorage->Open();
    return bytes;
  }
  void StoreBytes(Bytes const& bytes) {
    mStorage->Close();
    smart_ptr<I_File> file = mStorage->MakeFile(kFileColumn, 0);
    file->Open();
    file->put_Length(bytes.size(), true);
    file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    file->Close();
  }
  // The header image of two counts in the volume's order.
  Bytes Header(uint32_t live, uint32_t physical) const {
    Bytes bytes(16, 0);
    for (int i = 0; i < 4; ++i) {
      int const at = GetParam() ? 3 - i : i;
      bytes[at] = static_cast<uint8_t>(live >> (8 * i));
      bytes[4 + at] = static_cast<uint8_t>(physical >> (8 * i));
    }
    return bytes;
  }
  Bytes Concat(Bytes head, Bytes const& tail) const {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  }

  test::TempFolder mFolder;
  std::unique_ptr<DbStorage> mDb;
  std::unique_ptr<test::TableStandIn> mTable;
  smart_ptr<TableStorage_Separate> mStorage;
};

TEST_P(TableStorageTest, NewTableIsSixteenZeroBytesAndTheFirstRecordMakesSeventeen) {
  EXPECT_EQ(StoredBytes(), Bytes(16, 0));
  EXPECT_EQ(mStorage->FindFreeRecordID(), 1u);
  mStorage->AddRecordID(1);
  EXPECT_EQ(StoredBytes(), Concat(Header(1, 1), {0x01}));
}

TEST_P(TableStorageTest, HeaderAndBitsByteForByte) {
  for (uint32_t r : {1u, 3u, 10u}) mStorage->AddRecordID(r);
  EXPECT_EQ(StoredBytes(), Concat(Header(3, 10), {0x05, 0x02}));
}

TEST_P(TableStorageTest, ReservedBytesAreKeptAsRead) {
  Bytes image = Concat(Header(1, 2), {0x02});
  for (int i = 8; i < 16; ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
  StoreBytes(image);
  mStorage->Open();
  mStorage->AddRecordID(1);
  image = Concat(Header(2, 2), {0x03});
  for (int i = 8; i < 16; ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
  EXPECT_EQ(StoredBytes(), image);
}

TEST_P(TableStorageTest, DeletingTheHighestRecordTrimsTableAndColumns) {
  for (uint32_t r = 1; r <= 12; ++r) mStorage->AddRecordID(r);
  mStorage->DeleteRecordID(11);
  EXPECT_EQ(mStorage->DeleteRecordID(12), 10u) << "the new last record becomes current";
  EXPECT_EQ(mStorage->get_PhysicalRecordCount(), 10u);
  EXPECT_EQ(mTable->Column(1).mRecordCount, 10u);
  EXPECT_EQ(mTable->Column(2).mRecordCount, 10u);
  EXPECT_EQ(StoredBytes(), Concat(Header(10, 10), {0xFF, 0x03}));
  EXPECT_EQ(mTable->Column(2).mReleased, (std::vector<uint32_t>{11, 12}));
}

TEST_P(TableStorageTest, DeletingInTheMiddleLeavesAHoleThatIsReused) {
  for (uint32_t r = 1; r <= 5; ++r) mStorage->AddRecordID(r);
  EXPECT_EQ(mStorage->DeleteRecordID(3), 4u);
  EXPECT_EQ(mStorage->get_PhysicalRecordCount(), 5u);
  EXPECT_TRUE(mTable->Column(1).mCounts.empty()) << "a hole does not shorten the columns";
  EXPECT_EQ(mStorage->FindFreeRecordID(), 3u);
  EXPECT_EQ(mStorage->ScanFreeRecordID(), 3u);
  mStorage->AddRecordID(3);
  EXPECT_EQ(mStorage->FindFreeRecordID(), 6u);
}

TEST_P(TableStorageTest, DeletingTheOnlyRecordEmptiesEverything) {
  mStorage->AddRecordID(mStorage->FindFreeRecordID());
  EXPECT_EQ(mStorage->DeleteRecordID(1), 0u);
  EXPECT_EQ(mTable->Column(1).mRecordCount, 0u);
  EXPECT_EQ(StoredBytes(), Bytes(16, 0));
}

TEST_P(TableStorageTest, DeletingAnIdNotInUseChangesNothing) {
  mStorage->AddRecordID(2);
  EXPECT_EQ(mStorage->DeleteRecordID(1), 0u);
  EXPECT_EQ(mStorage->get_RecordCount(), 1u);
  EXPECT_TRUE(mTable->Column(1).mReleased.empty());
}

TEST_P(TableStorageTest, AFailedReleaseNeverBringsTheRecordBack) {
  for (uint32_t r = 1; r <= 3; ++r) mStorage->AddRecordID(r);
  mTable->Column(2).mFailOnRelease = true;
  EXPECT_THROW(mStorage->DeleteRecordID(3), std::runtime_error);
  EXPECT_EQ(mTable->Column(1).mReleased, std::vector<uint32_t>{3}) << "column 1 freed the record's data";
  EXPECT_FALSE(mStorage->get_RecordExists(3));
  EXPECT_EQ(mStorage->get_RecordCount(), 2u);
  mStorage->Close();
  mStorage->Open();
  EXPECT_FALSE(mStorage->get_RecordExists(3)) << "nor after a reopen";
  EXPECT_EQ(mStorage->get_RecordCount(), 2u);
  EXPECT_EQ(mStorage->FindFreeRecordID(), 3u);
}

TEST_P(TableStorageTest, NavigationVisitsRecordsInUse) {
  for (uint32_t r : {2u, 5u, 9u}) mStorage->AddRecordID(r);
  EXPECT_EQ(mStorage->FirstRecordID(), 2u);
  EXPECT_EQ(mStorage->NextRecordID(), 5u);
  EXPECT_EQ(mStorage->NextRecordID(), 9u);
  EXPECT_EQ(mStorage->NextRecordID(), 0u);
  EXPECT_EQ(mStorage->LastRecordID(), 9u);
  EXPECT_EQ(mStorage->PrevRecordID(), 5u);
  EXPECT_EQ(mStorage->GoToRecordID(3), 0u);
  EXPECT_EQ(mStorage->GoToRecordID(2), 2u);
  EXPECT_EQ(mStorage->NextRecordID(), 5u);
  smart_ptr<BitSet> records = mStorage->get_Records();
  ASSERT_TRUE(records);
  EXPECT_EQ(records->get_Count(), 3u);
  EXPECT_TRUE(records->Include(9));
  EXPECT_FALSE(records->Include(3));
}

TEST_P(TableStorageTest, InitAllRecordsOfEightIsOneFullByte) {
  mStorage->InitAllRecords(8);
  EXPECT_EQ(StoredBytes(), Concat(Header(8, 8), {0xFF}));
}

TEST_P(TableStorageTest, PhysicalCountCutsToTheHighestRecordKept) {
  for (uint32_t r : {1u, 2u, 4u, 7u, 9u}) mStorage->AddRecordID(r);
  mStorage->put_PhysicalRecordCount(20);
  EXPECT_EQ(mStorage->get_PhysicalRecordCount(), 9u) << "a larger count changes nothing";
  mStorage->put_PhysicalRecordCount(6);
  EXPECT_EQ(mStorage->get_PhysicalRecordCount(), 4u);
  EXPECT_EQ(mStorage->get_RecordCount(), 3u);
  EXPECT_EQ(mTable->Column(1).mRecordCount, 4u);
  EXPECT_EQ(StoredBytes(), Concat(Header(3, 4), {0x0B}));
  mStorage->put_PhysicalRecordCount(0);
  EXPECT_EQ(StoredBytes(), Bytes(16, 0));
}

TEST_P(TableStorageTest, DiagnoseComparesTheLengthWithTheHeader) {
  mStorage->InitAllRecords(9);
  EXPECT_TRUE(mStorage->Diagnose(nullptr));
  StoreBytes(Concat(Header(9, 9), {0xFF}));
  mStorage->Open();
  EXPECT_FALSE(mStorage->Diagnose(nullptr)) << "9 records need 18 bytes";
}

TEST_P(TableStorageTest, DamagedBitmapsGiveClearErrors) {
  StoreBytes(Bytes(10, 0));
  EXPECT_THROW(mStorage->Open(), xInternalError) << "shorter than the header";
  EXPECT_FALSE(mStorage->get_IsOpen());
  StoreBytes(Concat(Header(5, 2), {0x03}));
  EXPECT_THROW(mStorage->Open(), xInternalError) << "more live records than ids";
  StoreBytes(Concat(Header(1, 8), {0xFF}));
  mStorage->Open();
  EXPECT_THROW(mStorage->FindFreeRecordID(), xInternalError) << "the header counts holes the bits lack";
}

TEST_P(TableStorageTest, AFullTableRefusesAnotherRecord) {
  StoreBytes(Concat(Header(UINT32_MAX, UINT32_MAX), {0xFF}));
  mStorage->Open();
  EXPECT_EQ(mStorage->get_RecordCount(), UINT32_MAX);
  EXPECT_THROW(mStorage->FindFreeRecordID(), xTableError) << "the id after the last one does not exist";
}

TEST_P(TableStorageTest, ReadOnlyQuestions) {
  EXPECT_FALSE(mStorage->get_IsReadOnly());
  EXPECT_THROW(mStorage->put_IsReadOnly(true), xFeatureError);
  mStorage->Close();
  EXPECT_THROW(mStorage->get_IsReadOnly(), xFeatureError) << "a closed table has no bitmap";
  mStorage->Open();
}

TEST_P(TableStorageTest, LifeCycleReachesTheColumns) {
  EXPECT_TRUE(mTable->Column(1).mOpen);
  mStorage->Close();
  EXPECT_FALSE(mTable->Column(2).mOpen);
  mStorage->ThrowOut();
  EXPECT_FALSE(mStorage->get_Exists());
  EXPECT_FALSE(mTable->Column(1).mCreated);
  mStorage->Create();
  EXPECT_TRUE(mStorage->get_Exists());
}

TEST_P(TableStorageTest, LockFileLivesInTheTemporaryVolumeUntilClose) {
  smart_ptr<Lock_File> locks = mStorage->get_LockFile(true);
  ASSERT_TRUE(locks);
  auto* embedded =
      static_cast<I_File_Embedded*>(locks->get_FileStorage()->QueryInterface(I_File_Embedded::kInterfaceId));
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->get_Volume()->get_Index(), 4);
  locks = nullptr;
  mStorage->Close();
  mStorage->Open();
  EXPECT_FALSE(mStorage->get_LockFile(false));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableStorageTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

TEST(TableHeaderTest, WordsAtTheLimitInBothOrders) {
  TableHeader header;
  header.mRecordCount = 0xFFFFFFFE;
  header.mPhysicalRecCount = 0xFFFFFFFF;
  header.mReserved = 0x0102030405060708;
  uint8_t bytes[16];
  header.Encode(bytes, false);
  EXPECT_EQ(Bytes(bytes, bytes + 16),
            (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1}));
  header.Encode(bytes, true);
  EXPECT_EQ(Bytes(bytes, bytes + 16),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}));
  TableHeader const back = TableHeader::Decode(bytes, true);
  EXPECT_EQ(back.mRecordCount, header.mRecordCount);
  EXPECT_EQ(back.mPhysicalRecCount, header.mPhysicalRecCount);
  EXPECT_EQ(back.mReserved, header.mReserved);
}

// Where a file of each kind lives, by table.
struct Placement {
  char const* what;
  ETableKind kind;
  int32_t tableId;
  uint16_t fileKind;
  bool temporary;
  int slot;  // -1: no file
};

class FilePlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(FilePlacementTest, FileGoesToItsVolume) {
  test::UseKernelStrings();
  Placement const& row = GetParam();
  test::TempFolder folder;
  DbStorage db(folder / "db.zdb", kDsc_Dat_Blb_Ind);
  db.put_SegmentSize(4096);
  db.Create();
  test::TableStandIn table(row.tableId, &db, 0);
  smart_ptr<TableStorage_Separate> storage(new TableStorage_Separate(&table, row.kind, kStorage_Default));
  smart_ptr<I_File> file = storage->MakeFile(row.fileKind, 1, kStorage_Default, false, row.temporary);
  if (row.slot < 0) {
    EXPECT_FALSE(file);
  } else {
    ASSERT_TRUE(file);
    auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->get_Volume()->get_Index(), row.slot);
  }
  file = nullptr;
  storage = nullptr;
  db.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FilePlacementTest,
    ::testing::Values(Placement{"column data", kTblPermanent, 3, 3, false, 1},
                      Placement{"segments to BLOB volume", kTblPermanent, 3, 7, false, 2},
                      Placement{"index to index volume", kTblPermanent, 3, 5, false, 3},
                      Placement{"kind without file", kTblPermanent, 3, 2, false, -1},
                      Placement{"segments of temporary table", kTblPermanent, -2, 7, false, 4},
                      Placement{"temporary file", kTblPermanent, 3, 3, true, 4},
                      Placement{"record locks", kTblPermanent, 3, 8, false, 4},
                      Placement{"system index", kTblSystem, 1, 5, false, 3},
                      Placement{"system data", kTblSystem, 1, 3, false, 0},
                      Placement{"system kind without file", kTblSystem, 1, 11, false, -1}),
    [](::testing::TestParamInfo<Placement> const& row) { return test::CaseName(row.index, row.param.what); });

TEST(TableStorageSolidTest, LifeCycleGoesToTheRecordStoreAndNoRecordsAreKept) {
  test::TableStandIn table(3, nullptr, 1);
  smart_ptr<test::ColumnStandIn> store(new test::ColumnStandIn());
  smart_ptr<TableStorage_Solid> storage(new TableStorage_Solid(&table));
  EXPECT_FALSE(storage->get_Exists());
  storage->put_RecordStore(smart_ptr<I_Storage>(store.get()));
  storage->Create();
  EXPECT_TRUE(store->mCreated);
  EXPECT_TRUE(table.Column(1).mCreated) << "the columns follow the table";
  EXPECT_TRUE(storage->get_IsOpen());
  storage->Close();
  EXPECT_FALSE(store->mOpen);
  EXPECT_EQ(storage->get_RecordCount(), 0u);
  EXPECT_EQ(storage->FindFreeRecordID(), 1u);
  EXPECT_FALSE(storage->get_RecordExists(1));
  EXPECT_THROW(storage->put_IsReadOnly(true), xFeatureError);
  storage->ThrowOut();
  EXPECT_FALSE(store->mCreated);
}

TEST(TableStorageRamTest, EveryKindGetsAFreshFileInMemory) {
  test::TableStandIn table(3, nullptr, 0);
  smart_ptr<TableStorage_Separate> storage(new TableStorage_Separate(&table, kTblPermanent, kStorage_RAM));
  for (uint16_t kind : {2, 3, 5, 7}) {
    smart_ptr<I_File> file = storage->MakeFile(kind, 0);
    ASSERT_TRUE(file) << "kind " << kind;
    EXPECT_TRUE(dynamic_cast<File_RAM*>(file.get())) << "kind " << kind;
  }
}

}  // namespace
}  // namespace tqr
