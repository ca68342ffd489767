// The data file of a solid table, attached to the table's solid record
// buffer through the table storage: records land whole at (n - 1) x record
// size and come back after the database is closed and opened again, in
// either byte order of the volumes; closing or deleting the file detaches
// the buffer; a file that does not hold whole records is refused.
#include "zkernel/storage/table_storage/solid_record_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "support/kernel_strings.h"
#include "support/real_table.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

constexpr uint32_t kRecordSize = 6;
constexpr uint32_t kDataCorrupted = 0x99501;

// A solid table "s" of a database of files on disk: its storage, its record
// buffer and the store that joins them. Parameter: the volumes keep the
// other byte order.
class SolidTable : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mDatabase.database().CreateTable(String(u"s"), kTblPermanent, kStorage_Default, kTableStorage_Solid);
    Attach();
  }
  void TearDown() override { Detach(); }
  // The table's record file, attached as the table's solid kind asks.
  void Attach() {
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(mDatabase.database().get_Table(String(u"s")).get()));
    ASSERT_TRUE(mTable);
    mRecord = smart_ptr<Record_Solid>(dynamic_cast<Record_Solid*>(mTable->get_Record()));
    mStorage =
        smart_ptr<TableStorage_Solid>(dynamic_cast<TableStorage_Solid*>(mTable->get_TableStorage().get()));
    ASSERT_TRUE(mRecord && mStorage) << "the table is no solid table";
    mStorage->AttachRecordFile(*mRecord, kRecordSize);
  }
  void Detach() {
    if (mStorage && mStorage->get_IsOpen()) mStorage->Close();
    mStorage = nullptr;
    mRecord = nullptr;
    mTable = nullptr;
  }
  // The database closed and opened again, with new table objects.
  void Reopen() {
    Detach();
    mDatabase.Reopen();
    Attach();
  }
  SolidRecordStore& Store() { return dynamic_cast<SolidRecordStore&>(*mStorage->get_RecordStore()); }

  void Store(uint32_t recID, std::array<uint8_t, kRecordSize> const& bytes) {
    mRecord->put_RecID(recID);
    std::copy(bytes.begin(), bytes.end(), mRecord->get_Buffer());
    mRecord->StoreNewRecord();
  }
  std::vector<uint8_t> Load(uint32_t recID) {
    mRecord->put_RecID(recID);
    mRecord->LoadRecord(nullptr);
    return {mRecord->get_Buffer(), mRecord->get_Buffer() + kRecordSize};
  }
  std::vector<uint8_t> FileBytes() {
    I_File* file = Store().get_File();
    std::vector<uint8_t> bytes(file->get_Length());
    EXPECT_EQ(file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())), bytes.size());
    return bytes;
  }

  test::RealTable mDatabase{GetParam() ? test::RealTable::kOnDiskSwapped : test::RealTable::kOnDisk};
  smart_ptr<Table> mTable;
  smart_ptr<Record_Solid> mRecord;
  smart_ptr<TableStorage_Solid> mStorage;
};

TEST_P(SolidTable, RecordsLieWholeInTheDataFileAndComeBackAfterReopening) {
  EXPECT_FALSE(mStorage->get_Exists());
  mStorage->Create();
  ASSERT_TRUE(mStorage->get_IsOpen());
  EXPECT_EQ(mRecord->get_DataFile().get(), Store().get_File());
  ASSERT_EQ(mRecord->get_BufferSize(), kRecordSize);
  EXPECT_EQ(Store().get_Size(), 0u) << "a new data file is empty";

  Store(2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  Store(1, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6});
  // Record n at (n - 1) x 6, its bytes as the fields gave them in either order.
  std::vector<uint8_t> const expected = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
                                         0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  EXPECT_EQ(FileBytes(), expected);
  EXPECT_EQ(Store().get_RecordCount(), 2u);
  mStorage->Flush();

  Reopen();
  EXPECT_TRUE(mStorage->get_Exists());
  EXPECT_FALSE(mStorage->get_IsOpen());
  EXPECT_FALSE(mRecord->get_DataFile()) << "attached before the table opened";
  mStorage->Open();
  EXPECT_EQ(FileBytes(), expected);
  EXPECT_EQ(Load(2), std::vector<uint8_t>(expected.begin() + 6, expected.end()));
  EXPECT_EQ(Load(1), std::vector<uint8_t>(expected.begin(), expected.begin() + 6));
  // The storage keeps no records of its own: they are the data file's.
  EXPECT_EQ(mStorage->get_RecordCount(), 0u);
  EXPECT_EQ(mStorage->get_Size(), 0u);
}

TEST_P(SolidTable, ClosingDetachesTheRecordBufferAndARecordPastTheEndIsAnError) {
  mStorage->Create();
  Store(1, {1, 2, 3, 4, 5, 6});
  EXPECT_THROW(Load(2), xInternalError) << "a record the file does not hold";
  mStorage->Close();
  EXPECT_FALSE(mStorage->get_IsOpen());
  EXPECT_TRUE(mStorage->get_Exists());
  EXPECT_FALSE(mRecord->get_DataFile());
  EXPECT_EQ(mRecord->get_BufferSize(), 0u);
  EXPECT_THROW(Load(1), xInternalError) << "a detached buffer read a record";
  mStorage->Open();
  EXPECT_EQ(Load(1), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_P(SolidTable, AFileOfPartRecordsIsRefusedAndLeftClosed) {
  mStorage->Create();
  Store(1, {1, 2, 3, 4, 5, 6});
  uint8_t const tail[2] = {9, 9};
  ASSERT_EQ(Store().get_File()->Write(tail, kRecordSize, 2), 2u);
  mStorage->Close();
  try {
    mStorage->Open();
    FAIL() << "a file of 8 bytes opened as records of 6";
  } catch (xInternalError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), kDataCorrupted);
  }
  EXPECT_FALSE(mStorage->get_IsOpen());
  EXPECT_FALSE(mRecord->get_DataFile());
}

TEST_P(SolidTable, ThrowingOutDeletesTheFileAndTheTableCanBeMadeAgain) {
  mStorage->Create();
  Store(3, {1, 2, 3, 4, 5, 6});
  mStorage->ThrowOut();
  EXPECT_FALSE(mStorage->get_Exists());
  EXPECT_FALSE(mRecord->get_DataFile());
  mStorage->Create();
  EXPECT_EQ(Store().get_Size(), 0u) << "the new file kept the old records";
  mStorage->DropFiles();
  EXPECT_FALSE(mStorage->get_Exists());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SolidTable, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return row.param ? "OtherOrder" : "MachineOrder";
                         });

TEST(SolidRecordStoreTest, RecordsOfNoBytesAreRefused) {
  test::UseKernelStrings();
  smart_ptr<Table> table(new Table(nullptr, String(u"s"), 3, kTableStorage_Solid));
  auto& storage = dynamic_cast<TableStorage_Solid&>(*table->get_TableStorage());
  EXPECT_THROW(storage.AttachRecordFile(dynamic_cast<Record_Solid&>(*table->get_Record()), 0),
               xInternalError);
  EXPECT_FALSE(storage.get_RecordStore());
}

}  // namespace
}  // namespace tqr
