// The column file and null map of a stored column byte for byte in both byte
// orders, reading and writing records through the typed masters, resizing
// with the table, and the column's files as one unit.
#include "zkernel/access/columns/fld_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "column_fixture.h"
#include "zkernel/access/columns/fld_storage_master.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Word(uint32_t value, bool swapped) {
  Bytes bytes(4);
  for (int i = 0; i < 4; ++i) bytes[swapped ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

class ColumnFileTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Swapped() const { return GetParam(); }
  void Write(Column& column, uint32_t recID, int64_t number, bool isNull = false) {
    column.Value().put_IsNull(false);
    column.Value().put_LLong(number);
    if (isNull) column.Value().put_IsNull(true);
    column.Master().WriteColumnValue(recID, column.Value());
  }
  int64_t Read(Column& column, uint32_t recID) {
    column.Master().ReadColumnValue(recID, column.Value());
    return column.Value().get_LLong();
  }

  ColumnsDb mDb{GetParam()};
};

TEST_P(ColumnFileTest, LongItemsLieAtTheirRecordInTheVolumeOrder) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeULong, false), 0);
  for (uint32_t i = 0; i < 3; ++i) mDb.AddRecord();
  Write(column, 1, 0x01020304);
  Write(column, 3, 0xA0B0C0D0);
  Write(column, 2, 0x11223344);
  Bytes expected;
  for (uint32_t word : {0x01020304u, 0x11223344u, 0xA0B0C0D0u}) {
    Bytes const item = Word(word, Swapped());
    expected.insert(expected.end(), item.begin(), item.end());
  }
  EXPECT_EQ(ColumnsDb::Bytes(column.Storage().get_DataFile()), expected);
  mDb.Reopen();
  EXPECT_EQ(Read(column, 3), 0xA0B0C0D0);
  EXPECT_EQ(Read(column, 1), 0x01020304);
}

TEST_P(ColumnFileTest, NullMapKeepsOneBitPerRecordLowestFirst) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  for (uint32_t recID = 1; recID <= 10; ++recID) {
    mDb.AddRecord();
    Write(column, recID, recID * 7, recID == 2 || recID == 9);
  }
  EXPECT_EQ(ColumnsDb::Bytes(column.Storage().get_NullMap()), (Bytes{0x02, 0x01}));
  mDb.Reopen();
  for (uint32_t recID = 1; recID <= 10; ++recID) {
    SCOPED_TRACE(recID);
    column.Master().ReadColumnValue(recID, column.Value());
    bool const isNull = recID == 2 || recID == 9;
    EXPECT_EQ(column.Value().get_IsNull(), isNull);
    if (!isNull) {
      EXPECT_EQ(column.Value().get_Long(), static_cast<int32_t>(recID * 7));
    }
  }
  smart_ptr<BitSet> nulls = column.Master().get_NullRecords();
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->get_MaxValue(), 10u);
  EXPECT_EQ(nulls->get_Count(), 2u);
  EXPECT_TRUE(nulls->Include(9));
}

struct TypedRow {
  char const* mName;
  uint32_t mType;
  char const* mText;
};

TEST_P(ColumnFileTest, ValuesOfEveryFixedWidthComeBackAfterReopening) {
  TypedRow const rows[] = {{"Byte", kTypeByte, "200"},          {"Short", kTypeShort, "-1234"},
                           {"ULong", kTypeULong, "4000000000"}, {"LLong", kTypeLLong, "-9000000000123"},
                           {"Float", kTypeFloat, "1.25"},       {"Double", kTypeDouble, "-2.5e+100"}};
  for (TypedRow const& row : rows) mDb.Add(row.mName, ColumnsDb::NewValue(row.mType, false), 0);
  mDb.AddRecord();
  mDb.AddRecord();
  for (Column& column : mDb.mColumns) {
    column.Value().put_String("0");
    column.Master().WriteColumnValue(1, column.Value());
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    Column& column = mDb.mColumns[i];
    column.Value().put_String(rows[i].mText);
    column.Master().WriteColumnValue(2, column.Value());
  }
  mDb.Reopen();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].mName);
    Column& column = mDb.mColumns[i];
    smart_ptr<I_Value> expected = column.Value().Clone(false);
    expected->put_String(rows[i].mText);
    column.Master().ReadColumnValue(2, column.Value());
    EXPECT_EQ(column.Value().Compare(*expected), 0) << column.Value().get_String().getBufferUtf8();
  }
}

TEST_P(ColumnFileTest, ResizingToNothingEmptiesTheDataFileAndTheNullMap) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  for (uint32_t i = 0; i < 5; ++i) mDb.AddRecord();
  column.Storage().SetRecordCount(0);
  EXPECT_EQ(column.Storage().get_DataFile()->get_Length(), 0u);
  EXPECT_EQ(column.Storage().get_NullMap()->get_Length(), 0u);
}

TEST_P(ColumnFileTest, ResizingToTheSameLengthLeavesTheNullMapAlone) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  for (uint32_t i = 0; i < 3; ++i) mDb.AddRecord();
  column.Storage().get_NullMap()->put_BitCount(40);
  column.Storage().SetRecordCount(3);
  EXPECT_EQ(column.Storage().get_NullMap()->get_Length(), 5u);
  column.Storage().SetRecordCount(2);
  EXPECT_EQ(column.Storage().get_NullMap()->get_Length(), 1u);
  EXPECT_EQ(column.Storage().get_DataFile()->get_Length(), 8u);
}

TEST_P(ColumnFileTest, GrowingMarksOnlyTheNewRecordsNull) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  mDb.AddRecord();
  Write(column, 1, 5);
  mDb.AddRecord();
  mDb.AddRecord();
  EXPECT_EQ(Read(column, 1), 5);
  EXPECT_FALSE(column.Value().get_IsNull());
  column.Master().ReadColumnValue(3, column.Value());
  EXPECT_TRUE(column.Value().get_IsNull());
}

TEST_P(ColumnFileTest, MakingAColumnNullableKeepsEveryRecordsValueAlsoPastTheLiveCount) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), 0);
  column.mField->mMaster = MakeFldStorageMaster(kTypeLong, true, false, &column.Storage());
  for (uint32_t recID = 1; recID <= 9; ++recID) {
    mDb.AddRecord();
    Write(column, recID, recID);
  }
  // Eight live records, nine ids: the ninth record's bit lies past the live count.
  mDb.mTable->DeleteRecordID(2);
  column.Storage().MakeNullable();
  ASSERT_TRUE(column.Storage().get_NullMap());
  ASSERT_EQ(mDb.AddRecord(), 2u);
  ASSERT_EQ(mDb.AddRecord(), 10u);
  for (uint32_t recID : {1u, 3u, 8u, 9u}) {
    SCOPED_TRACE(recID);
    EXPECT_EQ(Read(column, recID), recID);
    EXPECT_FALSE(column.Value().get_IsNull());
  }
  column.Master().ReadColumnValue(10, column.Value());
  EXPECT_TRUE(column.Value().get_IsNull());
}

TEST_P(ColumnFileTest, MakingAColumnNotNullableDeletesItsNullMap) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  mDb.AddRecord();
  column.Storage().MakeNotNullable();
  EXPECT_FALSE(column.Storage().get_NullMap());
  EXPECT_FALSE(column.Storage().HasFlags(kFldNullable));
  mDb.mTable->Close();
  EXPECT_FALSE(mDb.FileExists(kFileNullMap, 1));
  EXPECT_TRUE(mDb.FileExists(kFileColumn, 1));
}

TEST_P(ColumnFileTest, AStringAsLongAsItsItemIsReadWhole) {
  int32_t maxChars = 4;
  Column& column = mDb.Add("s", ColumnsDb::NewValue(kTypeString, false, &maxChars), 0);
  ASSERT_EQ(column.Value().get_StorageSize(), 8u);
  mDb.AddRecord();
  mDb.AddRecord();
  column.Value().put_String("abcd");
  column.Master().WriteColumnValue(1, column.Value());
  column.Value().put_String("xy");
  column.Master().WriteColumnValue(2, column.Value());
  Bytes const stored = ColumnsDb::Bytes(column.Storage().get_DataFile());
  ASSERT_EQ(stored.size(), 16u);
  // UTF-16 units in the machine's order, never swapped.
  EXPECT_EQ(stored[8 + 4], 0);
  EXPECT_EQ(stored[8 + 5], 0);
  column.Master().ReadColumnValue(1, column.Value());
  EXPECT_EQ(column.Value().get_String(), String("abcd"));
  column.Master().ReadColumnValue(2, column.Value());
  EXPECT_EQ(column.Value().get_String(), String("xy"));
}

TEST_P(ColumnFileTest, FixedBinaryItemsKeepTheirLengthInFrontInTheVolumeOrder) {
  uint32_t length = 6;
  Column& column = mDb.Add("fb", ColumnsDb::NewValue(kTypeFixedBinary, true, &length), kFldNullable);
  ASSERT_EQ(column.Value().get_StorageSize(), 8u);
  mDb.AddRecord();
  column.Value().put_String("abc");
  column.Master().WriteColumnValue(1, column.Value());
  Bytes const stored = ColumnsDb::Bytes(column.Storage().get_DataFile());
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_EQ(stored[Swapped() ? 1 : 0], column.Value().get_Length());
  EXPECT_EQ(stored[Swapped() ? 0 : 1], 0);
  smart_ptr<I_Value> written = column.Value().Clone(true);
  column.Value().put_IsNull(true);
  column.Master().ReadColumnValue(1, column.Value());
  EXPECT_EQ(column.Value().Compare(*written), 0);
}

TEST_P(ColumnFileTest, AFixedBinaryLengthPastItsItemIsAnInternalErrorNamingFieldAndRecord) {
  uint32_t length = 6;
  Column& column = mDb.Add("fb", ColumnsDb::NewValue(kTypeFixedBinary, false, &length), 0);
  mDb.AddRecord();
  mDb.AddRecord();
  column.Storage().get_DataFile()->Write_ushort(8, 7);
  try {
    column.Master().ReadColumnValue(2, column.Value());
    FAIL() << "a length of S - 1 was read";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INTERNAL_FIELD_WRONG_LENGTH);
    EXPECT_EQ(error.get_Param(2), String("fb"));
    EXPECT_EQ(error.get_Param(3), String("2"));
    EXPECT_EQ(error.get_Param(4), String("7"));
  }
}

TEST_P(ColumnFileTest, EncryptedItemsAreSizedByWholeCipherBlocksAlsoPastOnePage) {
  uint32_t length = 4098;
  Column& column = mDb.Add("fb", ColumnsDb::NewValue(kTypeFixedBinary, false, &length), 0);
  ASSERT_EQ(column.Value().get_StorageSize(), 4100u);
  column.mField->mEncrypted = true;
  column.Storage().SetRecordCount(2);
  EXPECT_EQ(column.Storage().get_DataFile()->get_Length(), 2u * 8200u);
}

// Records added at the end one by one, each grown for the write that gives
// its item; between the third and the fourth the column changes as its table
// would change it. The data file holds whole items of the size the column has
// then, and every record reads back.
TEST_P(ColumnFileTest, RecordsGrownForTheirWritesFollowEveryChangeOfTheColumn) {
  struct Case {
    char const* mName;
    void (*mChange)(ColumnsDb& db, Column& column);
    uint32_t mItemSize;
  };
  Case const cases[] = {
      {"nothing", [](ColumnsDb&, Column&) {}, 4},
      {"a record that came to nothing regrown away",
       [](ColumnsDb& db, Column& column) {
         db.mTable->AddRecordID(db.mTable->FindFreeRecordID());
         column.Storage().GrowForWrittenRecord(4, false);
         db.mTable->DeleteRecordID(4);
         db.mTable->put_PhysicalRecordCount(3);
         column.Storage().SetRecordCount(3);
       },
       4},
      {"reopened", [](ColumnsDb& db, Column&) { db.Reopen(); }, 4},
      {"encrypted", [](ColumnsDb&, Column& column) { column.mField->mEncrypted = true; }, 8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    ColumnsDb db(GetParam());
    Column& column = db.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
    auto add = [&](uint32_t recID) {
      db.mTable->AddRecordID(db.mTable->FindFreeRecordID());
      ASSERT_EQ(db.mTable->get_PhysicalRecordCount(), recID);
      bool const isNull = recID % 3 == 0;
      column.Storage().GrowForWrittenRecord(recID, isNull);
      Write(column, recID, recID * 11, isNull);
    };
    for (uint32_t recID = 1; recID <= 3; ++recID) add(recID);
    c.mChange(db, column);
    for (uint32_t recID = 4; recID <= 10; ++recID) add(recID);
    EXPECT_EQ(column.Storage().get_DataFile()->get_Length(), 10u * c.mItemSize);
    EXPECT_EQ(column.Storage().get_NullMap()->get_Length(), 2u);
    // The items before a change of size are the column conversion's to rewrite.
    for (uint32_t recID = c.mItemSize == 4 ? 1 : 4; recID <= 10; ++recID) {
      SCOPED_TRACE(recID);
      column.Master().ReadColumnValue(recID, column.Value());
      EXPECT_EQ(column.Value().get_IsNull(), recID % 3 == 0);
      if (recID % 3 != 0) {
        EXPECT_EQ(column.Value().get_Long(), static_cast<int32_t>(recID * 11));
      }
    }
  }
}

TEST_P(ColumnFileTest, ACalculatedColumnHasNoFileAndComputesItsValues) {
  Column& column = mDb.Add("c", ColumnsDb::NewValue(kTypeLLong, false), kFldMethod);
  column.Storage().put_Method(smart_ptr<I_Method>(new MethodStandIn()));
  mDb.AddRecord();
  mDb.AddRecord();
  EXPECT_FALSE(column.Storage().get_DataFile());
  EXPECT_FALSE(column.Storage().get_Exists());
  EXPECT_EQ(column.Storage().get_Size(), 0u);
  EXPECT_EQ(Read(column, 2), 20);
  mDb.mTable->Close();
  EXPECT_FALSE(mDb.FileExists(kFileColumn, 1));
}

TEST_P(ColumnFileTest, SizeCountsTheDataFileAndTheNullMap) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  for (uint32_t i = 0; i < 100; ++i) mDb.AddRecord();
  EXPECT_TRUE(column.Storage().get_Exists());
  EXPECT_EQ(column.Storage().get_Size(),
            column.Storage().get_DataFile()->get_Size() + column.Storage().get_NullMap()->get_Size());
  EXPECT_GT(column.Storage().get_NullMap()->get_Size(), 0u);
}

TEST_P(ColumnFileTest, ThrowingOutDeletesEveryFileOfTheColumn) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  mDb.AddRecord();
  column.Storage().ThrowOut();
  EXPECT_EQ(column.mField->mDetached, 1);
  mDb.mTable->Close();
  EXPECT_FALSE(mDb.FileExists(kFileColumn, 1));
  EXPECT_FALSE(mDb.FileExists(kFileNullMap, 1));
}

TEST_P(ColumnFileTest, RekeyedFilesAnswerToTheFieldsNewId) {
  Column& column = mDb.Add("n", ColumnsDb::NewValue(kTypeLong, true), kFldNullable);
  mDb.AddRecord();
  Write(column, 1, 77);
  column.mField->mId = 9;
  column.Storage().RekeyDataFile();
  column.Storage().RekeyNullMap();
  EXPECT_EQ(Read(column, 1), 77);
  mDb.mTable->Close();
  EXPECT_FALSE(mDb.FileExists(kFileColumn, 1));
  EXPECT_TRUE(mDb.FileExists(kFileColumn, 9));
  EXPECT_TRUE(mDb.FileExists(kFileNullMap, 9));
}

TEST_P(ColumnFileTest, AStorageTakesOverAnothersFiles) {
  Column& source = mDb.Add("a", ColumnsDb::NewValue(kTypeLong, false), 0);
  mDb.AddRecord();
  Write(source, 1, 31);
  FieldStandIn field("b", 5, ColumnsDb::NewValue(kTypeLong, false), mDb.mTable.get());
  smart_ptr<FldStorage> storage(new FldStorage(&field, mDb.mTable.get(), 0));
  field.mStorage = storage.get();
  field.mMaster = MakeFldStorageMaster(kTypeLong, false, false, storage.get());
  storage->AdoptFiles(source.Storage());
  EXPECT_EQ(storage->get_DataFile(), source.Storage().get_DataFile());
  field.mMaster->ReadColumnValue(1, *field.mValue);
  EXPECT_EQ(field.mValue->get_Long(), 31);
  storage->Close();
  source.Storage().Close();
  EXPECT_TRUE(mDb.FileExists(kFileColumn, 5));
  storage->put_Field(nullptr);
}

TEST_P(ColumnFileTest, ReadOnlyStateIsTheDataFilesAndCannotBeSetPerColumn) {
  FieldStandIn field("x", 3, ColumnsDb::NewValue(kTypeLong, false), mDb.mTable.get());
  smart_ptr<FldStorage> storage(new FldStorage(&field, mDb.mTable.get(), 0));
  EXPECT_EQ(ErrorOf([&] { (void)storage->get_IsReadOnly(); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(ErrorOf([&] { storage->put_IsReadOnly(true); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_TRUE(storage->get_IsOpen());
  EXPECT_NE(storage->QueryInterface(I_FldStorage::kInterfaceId), nullptr);
}

TEST_P(ColumnFileTest, BooleanColumnsKeepOneBitPerRecord) {
  Column& column = mDb.Add<FldStorage_Bool>("b", ColumnsDb::NewValue(kTypeBoolean, false), kFldIndexed);
  for (uint32_t i = 0; i < 9; ++i) mDb.AddRecord();
  auto& storage = static_cast<FldStorage_Bool&>(column.Storage());
  ASSERT_TRUE(storage.get_Bits());
  storage.get_Bits()->put_Bit(1, true);
  storage.get_Bits()->put_Bit(9, true);
  EXPECT_EQ(ColumnsDb::Bytes(storage.get_DataFile()), (Bytes{0x01, 0x01, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(storage.get_Index(false));
  EXPECT_EQ(column.mField->mIndexName, String("T_b_idx"));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ColumnFileTest, ::testing::Bool(), OrderName);

// A data file that only notes where items are read and written.
class OffsetFile final : public LogicalFile_Imp {
 public:
  OffsetFile() : LogicalFile_Imp(smart_ptr<I_File>(new File_RAM()), 1) {}
  uint32_t Read(char*, uint64_t offset, uint32_t count) override {
    mOffsets.push_back(offset);
    return count;
  }
  uint32_t Write(char const*, uint64_t offset, uint32_t count) override {
    mOffsets.push_back(offset);
    return count;
  }
  std::vector<uint64_t> mOffsets;
};

class OffsetStorage final : public FldStorage {
 public:
  using FldStorage::FldStorage;
  void Use(smart_ptr<I_LogicalFile> file) { mDataFile = std::move(file); }
};

TEST(ColumnItemOffsets, RecordsUpToTheLastIdFindTheirItemsAndIdZeroIsRefused) {
  UseStandardValues();
  smart_ptr<I_Value> value = ColumnsDb::NewValue(kTypeLLong, false);
  smart_ptr<OffsetStorage> storage(new OffsetStorage(nullptr, nullptr, 0));
  smart_ptr<OffsetFile> file(new OffsetFile());
  storage->Use(smart_ptr<I_LogicalFile>(file.get()));
  smart_ptr<I_FldStorageMaster> master = MakeFldStorageMaster(kTypeLLong, false, false, storage.get());
  master->WriteColumnValue(0xFFFFFFFF, *value);
  master->ReadColumnValue(0x80000001, *value);
  EXPECT_EQ(file->mOffsets, (std::vector<uint64_t>{uint64_t{0xFFFFFFFE} * 8, uint64_t{0x80000000} * 8}));
  EXPECT_EQ(ErrorOf([&] { master->ReadColumnValue(0, *value); }), ERR_FIELD_ERROR);
  EXPECT_EQ(ErrorOf([&] { master->WriteColumnValue(0, *value); }), ERR_FIELD_ERROR);
}

// ---------------------------------------------------------------------------

struct MasterRow {
  char const* mName;
  uint32_t mType;
  bool mNullable;
  bool mCalculated;
  bool mMade;
  bool mNullMap;
};

class StorageMasterFactoryTest : public ::testing::TestWithParam<MasterRow> {};

TEST_P(StorageMasterFactoryTest, ChoosesTheAccessorByTypeNullabilityAndCalculation) {
  MasterRow const& row = GetParam();
  smart_ptr<FldStorage> storage(new FldStorage(nullptr, nullptr, 0));
  smart_ptr<I_FldStorageMaster> master =
      MakeFldStorageMaster(row.mType, row.mNullable, row.mCalculated, storage.get());
  ASSERT_EQ(static_cast<bool>(master), row.mMade);
  if (!master) return;
  EXPECT_EQ(static_cast<bool>(master->get_NullRecords()), row.mNullMap);
  EXPECT_NE(master->QueryInterface(I_FldStorageMaster::kInterfaceId), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Types, StorageMasterFactoryTest,
    ::testing::Values(MasterRow{"LongNullable", kTypeLong, true, false, true, true},
                      MasterRow{"LongNotNull", kTypeLong, false, false, true, false},
                      MasterRow{"StringNullable", kTypeString, true, false, true, true},
                      MasterRow{"FixedBinaryNotNull", kTypeFixedBinary, false, false, true, false},
                      MasterRow{"BlobNullableWithoutNullMap", kTypeBLOB, true, false, true, false},
                      MasterRow{"JsonNullableWithoutNullMap", kTypeJSON, true, false, true, false},
                      MasterRow{"ObjectsPtrNullable", kTypeObjectsPtr, true, false, false, false},
                      MasterRow{"ObjectsPtrNotNull", kTypeObjectsPtr, false, false, true, false},
                      MasterRow{"JsonbNotNull", kTypeJSONB, false, false, false, false},
                      MasterRow{"DecimalNotNull", kTypeDecimal, false, false, false, false},
                      MasterRow{"CalculatedText", kTypeText, false, true, true, false},
                      MasterRow{"CalculatedBlob", kTypeBLOB, true, true, false, false},
                      MasterRow{"CalculatedRecID", kTypeRecID, false, true, true, false}),
    [](::testing::TestParamInfo<MasterRow> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace tqr::test
