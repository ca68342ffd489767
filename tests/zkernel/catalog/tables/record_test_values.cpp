// The record buffer moving values between its fields and the table's
// storage: loading a record, the saved values, storing and undoing a new
// record, whole records in one file, and the rows of a join.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record_scripted_field.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

using test::Log;
using test::ScriptedField;

class RecordValues : public ::testing::Test {
 protected:
  smart_ptr<ScriptedField> Add(char16_t const* name, uint32_t type = 0) {
    smart_ptr<ScriptedField> field(
        new ScriptedField(name, &mLog, static_cast<uint16_t>(mFields.size() + 1), type));
    mFields.push_back(field);
    mRecord->AddField(field);
    return field;
  }

  Log mLog;
  // The buffer's table, which keeps the force-read switch.
  smart_ptr<Table> mTable{new Table(nullptr, String(u"t"), 1, kTableStorage_Separate)};
  std::vector<smart_ptr<ScriptedField>> mFields;
  smart_ptr<Record_Imp> mRecord{new Record_Separate(mTable.get())};
};

TEST_F(RecordValues, LoadReadsEveryFieldOfTheCurrentRecordAndMarksItUnchanged) {
  Add(u"a");
  Add(u"b")->mDirty = true;
  mRecord->LoadRecord(nullptr);
  EXPECT_TRUE(mLog.empty()) << "no current record, nothing read";
  mRecord->put_RecID(7);
  mRecord->LoadRecord(nullptr);
  EXPECT_EQ(mLog, (Log{"read a 7", "clean a", "read b 7", "clean b"}));
  EXPECT_FALSE(mFields[1]->mDirty);
}

TEST_F(RecordValues, LoadOfAGivenListReadsOnlyThatList) {
  Add(u"a");
  Add(u"b");
  ArrayOfFields only;
  only.AddItem(smart_ptr<I_Field>(mFields[1]));
  mRecord->put_RecID(2);
  mRecord->LoadRecord(&only);
  EXPECT_EQ(mLog, (Log{"read b 2", "clean b"}));
}

TEST_F(RecordValues, AnUnreadableValueStopsTheLoadUnlessTheTableForcesReading) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    mLog.clear();
    mFields.clear();
    mRecord = smart_ptr<Record_Imp>(new Record_Separate(mTable.get()));
    mTable->put_ForceRead(force);
    Add(u"a");
    Add(u"b")->mFailRead = true;
    Add(u"c");
    mRecord->put_RecID(3);
    if (force) {
      EXPECT_NO_THROW(mRecord->LoadRecord(nullptr));
      EXPECT_EQ(mLog, (Log{"read a 3", "clean a", "read b 3", "blank b", "read c 3", "clean c"}));
    } else {
      EXPECT_THROW(mRecord->LoadRecord(nullptr), xException);
      EXPECT_EQ(mLog, (Log{"read a 3", "clean a", "read b 3"}));
    }
  }
}

TEST_F(RecordValues, OldValuesAreReadOnlyForUnchangedFields) {
  Add(u"a");
  Add(u"b")->mDirty = true;
  Add(u"c");
  mRecord->put_RecID(4);
  mRecord->LoadOldValues(nullptr);
  EXPECT_EQ(mLog, (Log{"saved a 4", "saved c 4"}));
}

// A calculated field writes nothing, but the new record is its record as
// stored: its mark from the blank record goes too.
TEST_F(RecordValues, StoreWritesTheFieldsBehindThePseudoFields) {
  Add(u"RecID", kRecIDType);
  Add(u"OID", kOIDType);
  Add(u"a")->mDirty = true;
  Add(u"calc")->mMethod = true;
  Add(u"b")->mDirty = true;
  mRecord->put_RecID(9);
  mRecord->StoreNewRecord();
  EXPECT_EQ(mLog, (Log{"write a 9", "clean a", "clean calc", "write b 9", "clean b"}));
}

TEST_F(RecordValues, AFailedStoreIsUndoneForTheFieldsNotYetWritten) {
  // Forced reading does not reach writes: the failure still leaves the store.
  mTable->put_ForceRead(true);
  Add(u"RecID", kRecIDType)->mDirty = true;
  Add(u"a")->mDirty = true;
  auto failing = Add(u"b");
  failing->mDirty = true;
  failing->mFailWrite = true;
  Add(u"c")->mDirty = true;
  mRecord->put_RecID(5);
  EXPECT_THROW(mRecord->StoreNewRecord(), xException);
  mLog.clear();
  mRecord->CancelNewRecord();
  EXPECT_EQ(mLog, (Log{"truncate b", "truncate c"}));
  EXPECT_TRUE(failing->mDirty);
}

// ---- whole records in one file

class SolidRecord : public RecordValues {
 protected:
  SolidRecord() {
    mSolid = new Record_Solid(mTable.get());
    mRecord = smart_ptr<Record_Imp>(mSolid);
    mFile->Create();
  }
  Record_Solid* mSolid;
  smart_ptr<I_File> mFile{new File_RAM()};
};

TEST_F(SolidRecord, RecordNLiesAtNMinusOneTimesTheRecordSize) {
  Add(u"RecID", kRecIDType);
  Add(u"a");
  mSolid->put_DataFile(mFile);
  mSolid->ResizeBuffer(4);
  uint8_t const bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  mFile->Write(bytes, 0, sizeof bytes);
  mRecord->put_RecID(2);
  mRecord->LoadRecord(nullptr);
  EXPECT_EQ(std::vector<uint8_t>(mSolid->get_Buffer(), mSolid->get_Buffer() + 4),
            (std::vector<uint8_t>{5, 6, 7, 8}));
  // The change marks are not touched.
  EXPECT_EQ(mLog, (Log{"read RecID 2", "read a 2"}));

  mLog.clear();
  mSolid->get_Buffer()[0] = 0xEE;
  mRecord->put_RecID(3);
  mRecord->StoreNewRecord();
  EXPECT_EQ(mLog, (Log{"write RecID 3", "write a 3"}));
  uint8_t back[4] = {};
  mFile->Read(back, 8, 4);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{0xEE, 6, 7, 8}));
}

TEST_F(SolidRecord, WithoutItsFileOrPastTheFileItFailsClearly) {
  Add(u"a");
  mRecord->put_RecID(1);
  EXPECT_THROW(mRecord->LoadRecord(nullptr), xException);
  EXPECT_THROW(mRecord->StoreNewRecord(), xException);
  mSolid->put_DataFile(mFile);
  mSolid->ResizeBuffer(4);
  uint8_t const bytes[] = {1, 2, 3, 4};
  mFile->Write(bytes, 0, sizeof bytes);
  mRecord->put_RecID(2);
  EXPECT_THROW(mRecord->LoadRecord(nullptr), xException);
  EXPECT_TRUE(mLog.empty());
}

// ---- join rows

class JoinRecord : public RecordValues {
 protected:
  JoinRecord() {
    mJoinRecord = new Record_Join(mTable.get());
    mRecord = smart_ptr<Record_Imp>(mJoinRecord);
    mStorage->AppendPair(10, 20);
    mStorage->AppendPair(11, 0);  // an outer row: no record of the right table
    mJoinRecord->put_JoinStorage(mStorage);
  }
  smart_ptr<ScriptedField> AddFrom(char16_t const* name, int32_t source) {
    auto field = Add(name);
    field->mJoinColumn = source;
    return field;
  }
  Record_Join* mJoinRecord;
  smart_ptr<TableStorage_Join_Array> mStorage{new TableStorage_Join_Array(2)};
};

TEST_F(JoinRecord, EachFieldReadsTheRecordItsTableHasInTheRow) {
  AddFrom(u"left", 1);
  AddFrom(u"right", 2);
  AddFrom(u"own", 0);
  mRecord->put_RecID(1);
  mRecord->LoadRecord(nullptr);
  EXPECT_EQ(mLog, (Log{"read left 10", "read right 20"}));
}

TEST_F(JoinRecord, AnOuterRowReadsTheMissingTableAsNullAndUnchanged) {
  AddFrom(u"left", 1);
  auto right = AddFrom(u"right", 2);
  right->mDirty = true;
  mRecord->put_RecID(2);
  mRecord->LoadRecord(nullptr);
  EXPECT_EQ(mLog, (Log{"read left 11", "null right", "clean right"}));
  EXPECT_FALSE(right->mDirty);
}

TEST_F(JoinRecord, CalculatedFieldsComputeForTheRowWhenTheyOwnTheirValues) {
  auto own = AddFrom(u"joined", 0);
  own->mMethod = true;
  auto owner = AddFrom(u"owner", 2);
  owner->mMethod = true;
  owner->mOwner = owner.get();
  // A clone shares another field's values: with no record it is NULL.
  auto clone = AddFrom(u"clone", 2);
  clone->mMethod = true;
  mRecord->put_RecID(2);
  mRecord->LoadRecord(nullptr);
  EXPECT_EQ(mLog, (Log{"read joined 2", "read owner 2", "null clone", "clean clone"}));
}

TEST_F(JoinRecord, ARowPastTheEndReadsEveryTableAsNull) {
  AddFrom(u"left", 1);
  mRecord->put_RecID(1);
  mRecord->put_RecID(3);
  EXPECT_EQ(mRecord->get_RecID(), 3u);
  mRecord->LoadRecord(nullptr);
  EXPECT_EQ(mLog, (Log{"null left", "clean left"}));
}

}  // namespace
}  // namespace tqr
