// The record bitmap of a separate table: its header byte for byte in both
// byte orders, adding, deleting and trimming records, the columns following
// the table's length, damaged bitmaps, and where each kind of file lives.
#include "zkernel/storage/table_storage/table_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "support/real_table.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// The records a column's data file holds.
uint64_t ColumnRecords(Field_Imp& field) {
  return field.get_Storage()->get_DataFile()->get_Length() / field.get_ColumnItemSize();
}

// A column's files are open, or exist, when its data file is or does.
bool ColumnOpen(Field_Imp& field) {
  I_LogicalFile* data = field.get_Storage()->get_DataFile();
  return data && data->get_IsOpen();
}
bool ColumnExists(Field_Imp& field) {
  I_LogicalFile* data = field.get_Storage()->get_DataFile();
  return data && data->get_Exists();
}

// The text field's stored value of a record.
std::string Text(Field_Imp& field, uint32_t recID) {
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  field.ReadValueInto(recID, *value);
  return value->get_String().getBufferUtf8();
}

// A table of a database of five files on disk, with a Long column "a" and a
// VarChar column "b", whose values keep a record's text outside its slot.
class TableStorageTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mA = mTable.Add(u"a", kTypeLong);
    mB = mTable.Add(u"b", kTypeVarChar, 0, test::RealTable::MaxLength(30));
    mStorage = smart_ptr<TableStorage_Separate>(
        dynamic_cast<TableStorage_Separate*>(mTable->get_TableStorage().get()));
    ASSERT_TRUE(mStorage);
  }
  void TearDown() override {
    // A test may leave a damaged bitmap behind: the table closes without it.
    if (!mStorage->get_IsOpen()) StoreBytes(Bytes(16, 0));
    if (!mStorage->get_IsOpen()) mStorage->Open();
    mStorage = nullptr;
  }

  // Records 1..count through the table: a = r, b = "v<r>".
  void AddRecords(uint32_t count) {
    for (uint32_t r = 1; r <= count; ++r)
      ASSERT_EQ(mTable.AddRecord([&] {
        mA->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(static_cast<int32_t>(r));
        mB->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"v") << static_cast<int32_t>(r));
      }),
                r);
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
  // The bitmap's first bytes as the volume holds them, read past the cache
  // while the table stays open.
  Bytes BytesOnDisk(uint32_t count) {
    smart_ptr<I_File> file = mStorage->MakeFile(kFileColumn, 0);
    file->Open();
    Bytes bytes(count);
    bytes.resize(file->Read(bytes.data(), 0, count));
    file->Close();
    return bytes;
  }
  void StoreBytes(Bytes const& bytes) {
    if (mStorage->get_IsOpen()) mStorage->Close();
    smart_ptr<I_File> file = mStorage->MakeFile(kFileColumn, 0);
    file->Open();
    file->put_Length(bytes.size(), true);
    file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    file->Close();
  }
  // The bytes of every file of the database's folder.
  std::uintmax_t FolderBytes() const {
    std::uintmax_t bytes = 0;
    for (auto const& entry : std::filesystem::directory_iterator(mTable.folder()))
      if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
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

  test::RealTable mTable{GetParam() ? test::RealTable::kOnDiskSwapped : test::RealTable::kOnDisk};
  smart_ptr<Field_Imp> mA, mB;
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

TEST_P(TableStorageTest, AFlushWritesTheCountsOfTheRecordsAddedBeforeIt) {
  AddRecords(3);
  mStorage->Flush();
  EXPECT_EQ(BytesOnDisk(16), Header(3, 3));
  mStorage->AddRecordID(9);
  mStorage->Flush();
  EXPECT_EQ(BytesOnDisk(16), Header(4, 9));
  // A deletion's counts reach the header with the flush as well.
  mStorage->DeleteRecordID(2);
  mStorage->Flush();
  EXPECT_EQ(BytesOnDisk(16), Header(3, 9));
  // And with the close, an addition's and a deletion's pending together.
  mStorage->AddRecordID(5);
  mStorage->DeleteRecordID(1);
  EXPECT_EQ(StoredBytes(), Concat(Header(3, 9), {0x14, 0x01}));
  EXPECT_EQ(mStorage->get_RecordCount(), 3u) << "as read again from the header";
  // The emptied texts were stored with the close too.
  EXPECT_EQ(Text(*mB, 1), "");
  EXPECT_EQ(Text(*mB, 2), "");
  EXPECT_EQ(Text(*mB, 3), "v3");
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
  AddRecords(12);
  ASSERT_EQ(ColumnRecords(*mA), 12u);
  mStorage->DeleteRecordID(11);
  EXPECT_EQ(Text(*mB, 11), "") << "the deleted record's text is freed";
  EXPECT_EQ(Text(*mB, 12), "v12");
  EXPECT_EQ(mStorage->DeleteRecordID(12), 10u) << "the new last record becomes current";
  EXPECT_EQ(mStorage->get_PhysicalRecordCount(), 10u);
  EXPECT_EQ(ColumnRecords(*mA), 10u);
  EXPECT_EQ(dynamic_cast<VarCharStorage&>(*mB->get_Storage()).get_VarCharFile()->get_RecordCount(), 10u)
      << "the texts past the last record are gone";
  EXPECT_EQ(Text(*mB, 10), "v10");
  EXPECT_EQ(StoredBytes(), Concat(Header(10, 10), {0xFF, 0x03}));
}

TEST_P(TableStorageTest, DeletingInTheMiddleLeavesAHoleThatIsReused) {
  AddRecords(5);
  EXPECT_EQ(mStorage->DeleteRecordID(3), 4u);
  EXPECT_EQ(mStorage->get_PhysicalRecordCount(), 5u);
  EXPECT_EQ(ColumnRecords(*mA), 5u) << "a hole does not shorten the columns";
  EXPECT_EQ(Text(*mB, 3), "") << "the deleted record's text is freed";
  EXPECT_EQ(Text(*mB, 2), "v2");
  EXPECT_EQ(Text(*mB, 4), "v4");
  EXPECT_EQ(mStorage->FindFreeRecordID(), 3u);
  EXPECT_EQ(mStorage->ScanFreeRecordID(), 3u);
  mStorage->AddRecordID(3);
  EXPECT_EQ(mStorage->FindFreeRecordID(), 6u);
}

TEST_P(TableStorageTest, DeletingTheOnlyRecordEmptiesEverything) {
  EXPECT_EQ(mStorage->FindFreeRecordID(), 1u);
  AddRecords(1);
  EXPECT_EQ(mStorage->DeleteRecordID(1), 0u);
  EXPECT_EQ(ColumnRecords(*mA), 0u);
  EXPECT_EQ(StoredBytes(), Bytes(16, 0));
}

TEST_P(TableStorageTest, DeletingAnIdNotInUseChangesNothing) {
  AddRecords(2);
  mStorage->DeleteRecordID(1);
  // A text left in the free slot (as a column may hold one) is not the
  // storage's to free a second time.
  mB->get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(u"left"));
  mB->WriteValue(1);
  EXPECT_EQ(mStorage->DeleteRecordID(1), 0u);
  EXPECT_EQ(mStorage->DeleteRecordID(3), 0u) << "past the last record";
  EXPECT_EQ(mStorage->get_RecordCount(), 1u);
  EXPECT_EQ(Text(*mB, 1), "left");
  EXPECT_EQ(Text(*mB, 2), "v2");
}

// A table whose second column cannot free a record's data: no column of
// the kernel fails so on demand.
class ReleaseRefusingTable final : public Table {
 public:
  using Table::Table;
  void ReleaseRecordData(uint32_t field, uint32_t record) override {
    if (field == 2) throw xInternalError(ERR_INTERNAL_DATA_CORRUPTED, "the column cannot free the record");
    Table::ReleaseRecordData(field, record);
  }
};

TEST_P(TableStorageTest, AFailedReleaseNeverBringsTheRecordBack) {
  I_DatabaseEx& database = mTable.databaseEx();
  smart_ptr<ReleaseRefusingTable> refusing(new ReleaseRefusingTable(
      &database, String(u"r"), database.GetNextTableID(false), kTableStorage_Separate));
  database.AddTable(smart_ptr<I_Table>(static_cast<I_TableEx*>(refusing.get())), false);
  refusing->get_TableStorage()->Create();
  refusing->CreateField(String(u"a"), kTypeVarChar, 0, test::RealTable::MaxLength(30));
  refusing->CreateField(String(u"b"), kTypeVarChar, 0, test::RealTable::MaxLength(30));
  auto& a = dynamic_cast<Field_Imp&>(*refusing->get_Field(1));
  for (int32_t r = 1; r <= 3; ++r) {
    refusing->SetBlank(kValueAccess_ForAdd);
    a.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"v") << r);
    refusing->AddRecord();
  }
  auto& storage = dynamic_cast<TableStorage_Separate&>(*refusing->get_TableStorage());
  EXPECT_THROW(storage.DeleteRecordID(3), xInternalError);
  EXPECT_EQ(Text(a, 3), "") << "column 1 freed the record's data";
  EXPECT_FALSE(storage.get_RecordExists(3));
  EXPECT_EQ(storage.get_RecordCount(), 2u);
  storage.Close();
  storage.Open();
  EXPECT_FALSE(storage.get_RecordExists(3)) << "nor after a reopen";
  EXPECT_EQ(storage.get_RecordCount(), 2u);
  EXPECT_EQ(storage.FindFreeRecordID(), 3u);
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
  EXPECT_EQ(ColumnRecords(*mA), 4u) << "the columns follow the cut";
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

// A damaged byte of the header's highest id (3 becoming 0x100003, or a
// bitmap cut short under its header) still opens, for Diagnose to report;
// what would size a file by that count is refused before anything is
// written, and the database's other tables keep working.
TEST_P(TableStorageTest, AHeaderCountingIdsPastItsBitsGrowsNoFile) {
  smart_ptr<I_Table> other =
      mTable.database().CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  other->CreateField(String(u"x"), kTypeLong, 0, nullptr);
  auto& otherTable = dynamic_cast<Table&>(*other);
  AddRecords(3);
  uint32_t const fieldCount = mTable->get_FieldCount();
  struct Damage {
    char const* what;
    Bytes bytes;
  };
  for (Damage const& damage : {Damage{"highest id 0x100003", Concat(Header(3, 0x100003), {0x07})},
                               Damage{"20 ids, one byte of bits", Concat(Header(3, 20), {0x07})}}) {
    SCOPED_TRACE(damage.what);
    Bytes const& damaged = damage.bytes;
    StoreBytes(damaged);
    mStorage->Open();
    EXPECT_FALSE(mStorage->Diagnose(nullptr));
    EXPECT_EQ(test::ErrorOf([&] { mTable->LockRecords(nullptr, kLockRead, 1); }),
              ERR_INTERNAL_DATA_CORRUPTED);
    EXPECT_FALSE(mStorage->get_LockFile(false)) << "no lock file was made";
    EXPECT_EQ(test::ErrorOf([&] { AddRecords(1); }), ERR_INTERNAL_DATA_CORRUPTED);
    EXPECT_EQ(ColumnRecords(*mA), 3u) << "the columns kept their length";
    EXPECT_EQ(StoredBytes(), damaged) << "nor was the bitmap written";
    EXPECT_EQ(Text(*mB, 3), "v3");
    // A new column, and a column converted to another type, would be grown
    // to the header's count: both are refused before their files are made.
    mTable.database().Flush();
    std::uintmax_t const files = FolderBytes();
    EXPECT_EQ(test::ErrorOf([&] { mTable->CreateField(String(u"c"), kTypeLLong, 0, nullptr); }),
              ERR_INTERNAL_DATA_CORRUPTED);
    EXPECT_EQ(test::ErrorOf([&] { mTable->CreateField(String(u"d"), kTypeBLOB, 0, nullptr); }),
              ERR_INTERNAL_DATA_CORRUPTED);
    EXPECT_EQ(test::ErrorOf([&] {
                mTable->ConvertField(smart_ptr<I_Field>(mA.get()), kTypeLLong, 0, mA->get_Properties());
              }),
              ERR_INTERNAL_DATA_CORRUPTED);
    EXPECT_EQ(mTable->get_FieldCount(), fieldCount) << "no field came or went";
    EXPECT_EQ(mTable->FindField(String(u"a")), mA.get()) << "the old column stays";
    mTable.database().Flush();
    EXPECT_EQ(FolderBytes(), files) << "no file grew";
    EXPECT_EQ(ColumnRecords(*mA), 3u);
    otherTable.SetBlank(kValueAccess_ForAdd);
    EXPECT_NE(otherTable.AddRecord(), 0u);
    EXPECT_FALSE(otherTable.LockRecords(nullptr, kLockRead, 1));
    EXPECT_TRUE(otherTable.UnlockRecords(nullptr, 1));
  }
}

TEST_P(TableStorageTest, ReadOnlyQuestions) {
  EXPECT_FALSE(mStorage->get_IsReadOnly());
  EXPECT_THROW(mStorage->put_IsReadOnly(true), xFeatureError);
  mStorage->Close();
  EXPECT_THROW(mStorage->get_IsReadOnly(), xFeatureError) << "a closed table has no bitmap";
  mStorage->Open();
}

TEST_P(TableStorageTest, LifeCycleReachesTheColumns) {
  AddRecords(3);
  EXPECT_TRUE(ColumnOpen(*mA));
  mStorage->Close();
  EXPECT_FALSE(ColumnOpen(*mB));
  mStorage->ThrowOut();
  EXPECT_FALSE(mStorage->get_Exists());
  EXPECT_FALSE(ColumnExists(*mA));
  mStorage->Create();
  EXPECT_TRUE(mStorage->get_Exists());
  EXPECT_TRUE(ColumnOpen(*mB));
  EXPECT_EQ(ColumnRecords(*mA), 0u) << "the column's old file went with the table's";
  EXPECT_EQ(mStorage->get_RecordCount(), 0u);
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
  uint16_t fileKind;
  bool temporary;
  int slot;  // -1: no file
};

class FilePlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(FilePlacementTest, FileGoesToItsVolume) {
  test::UseKernelStrings();
  Placement const& row = GetParam();
  test::RealTable database(test::RealTable::kOnDisk);
  smart_ptr<I_Table> table =
      database.database().CreateTable(String(u"placed"), row.kind, kStorage_Default, 0);
  auto& storage = dynamic_cast<TableStorage_Separate&>(*dynamic_cast<Table&>(*table).get_TableStorage());
  ASSERT_EQ(storage.get_TableKind(), row.kind);
  smart_ptr<I_File> file = storage.MakeFile(row.fileKind, 1, kStorage_Default, false, row.temporary);
  if (row.slot < 0) {
    EXPECT_FALSE(file);
  } else {
    ASSERT_TRUE(file);
    auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->get_Volume()->get_Index(), row.slot);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FilePlacementTest,
    ::testing::Values(Placement{"column data", kTblPermanent, 3, false, 1},
                      Placement{"segments to BLOB volume", kTblPermanent, 7, false, 2},
                      Placement{"index to index volume", kTblPermanent, 5, false, 3},
                      Placement{"kind without file", kTblPermanent, 2, false, -1},
                      Placement{"segments of temporary table", kTblTemporary, 7, false, 4},
                      Placement{"index of temporary table", kTblTemporary, 5, false, 4},
                      Placement{"temporary file", kTblPermanent, 3, true, 4},
                      Placement{"record locks", kTblPermanent, 8, false, 4},
                      Placement{"system index", kTblSystem, 5, false, 3},
                      Placement{"system data", kTblSystem, 3, false, 0},
                      Placement{"system kind without file", kTblSystem, 11, false, -1}),
    [](::testing::TestParamInfo<Placement> const& row) { return test::CaseName(row.index, row.param.what); });

// A solid table of the database: its record buffer keeps whole records in
// the data file the storage attaches, and the storage itself keeps none.
TEST(TableStorageSolidTest, LifeCycleGoesToTheRecordStoreAndNoRecordsAreKept) {
  test::UseKernelStrings();
  test::RealTable database(test::RealTable::kOnDisk);
  smart_ptr<I_Table> made =
      database.database().CreateTable(String(u"solid"), kTblPermanent, kStorage_Default, kTableStorage_Solid);
  auto& table = dynamic_cast<Table&>(*made);
  auto& storage = dynamic_cast<TableStorage_Solid&>(*table.get_TableStorage());
  auto& record = dynamic_cast<Record_Solid&>(*table.get_Record());
  storage.ThrowOut();
  EXPECT_FALSE(storage.get_Exists());
  smart_ptr<Field_Imp> field(
      dynamic_cast<Field_Imp*>(table.CreateField(String(u"n"), kTypeLong, 0, nullptr).get()));
  ASSERT_TRUE(field);
  storage.AttachRecordFile(record, 8);
  I_Storage* store = storage.get_RecordStore().get();
  ASSERT_TRUE(store);
  storage.Create();
  EXPECT_TRUE(store->get_Exists());
  EXPECT_TRUE(ColumnOpen(*field)) << "the columns follow the table";
  EXPECT_TRUE(storage.get_IsOpen());
  EXPECT_EQ(record.get_BufferSize(), 8u);
  storage.Close();
  EXPECT_FALSE(store->get_IsOpen());
  EXPECT_FALSE(ColumnOpen(*field));
  EXPECT_EQ(storage.get_RecordCount(), 0u);
  EXPECT_EQ(storage.FindFreeRecordID(), 1u);
  EXPECT_FALSE(storage.get_RecordExists(1));
  EXPECT_THROW(storage.put_IsReadOnly(true), xFeatureError);
  storage.ThrowOut();
  EXPECT_FALSE(store->get_Exists());
  EXPECT_FALSE(ColumnExists(*field));
  storage.Create();
}

TEST(TableStorageRamTest, EveryKindGetsAFreshFileInMemory) {
  for (test::RealTable::Keep keep : {test::RealTable::kInMemory, test::RealTable::kNoDatabase}) {
    SCOPED_TRACE(keep == test::RealTable::kInMemory ? "database in memory" : "no database");
    test::RealTable table(keep);
    auto& storage = dynamic_cast<TableStorage_Separate&>(*table->get_TableStorage());
    for (uint16_t kind : {2, 3, 5, 7}) {
      smart_ptr<I_File> file = storage.MakeFile(kind, 0);
      ASSERT_TRUE(file) << "kind " << kind;
      EXPECT_TRUE(dynamic_cast<File_RAM*>(file.get())) << "kind " << kind;
    }
  }
}

}  // namespace
}  // namespace tqr
