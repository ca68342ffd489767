// A database of five files, in the machine's byte order or the other one,
// with one separate table whose columns are real column storages, and a
// field that answers for itself, its table and its database as the column
// storage asks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support/index_stand_in.h"
#include "support/kernel_strings.h"
#include "support/storage_checks.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/columns/fld_storage_master.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

// The kernel's strings and the standard value classes, as a started kernel
// has them; registering them again changes nothing.
inline void UseStandardValues() {
  UseKernelStrings();
  static bool const kValues = (internal::RegisterStandardValues(), true);
  (void)kValues;
}

class ColumnsHost final : public I_TableStorageHost {
 public:
  ColumnsHost(int32_t id, DbStorage* storage) : mId(id), mStorage(storage) {}
  int32_t get_TableID() const override { return mId; }
  DbStorage* get_DbStorage() const override { return mStorage; }
  uint32_t get_ColumnCount() const override { return static_cast<uint32_t>(mColumns.size()); }
  I_ColumnStorage* get_ColumnStorage(uint32_t field) override { return mColumns.at(field - 1); }
  void ReleaseRecordData(uint32_t, uint32_t) override {}

  int32_t mId;
  DbStorage* mStorage;
  std::vector<I_ColumnStorage*> mColumns;
};

// The owning field, its table and its database as the column storage sees them.
class FieldStandIn final : public I_FldStorageOwner {
 public:
  FieldStandIn(char const* name, uint16_t id, smart_ptr<I_Value> value, TableStorage_Separate* table)
      : mName(name), mId(id), mValue(std::move(value)), mTable(table) {}

  I_Field* get_FieldFace() override { return nullptr; }
  uint16_t get_ID() const override { return mId; }
  String const& get_Name() const override { return mName; }
  smart_ptr<I_Value> get_Value() const override { return mValue; }
  void OpenStorage(bool) override {
    mStorage->InitDataFile();
    if (mStorage->HasFlags(kFldNullable)) mStorage->InitNullMap();
    if (mStorage->HasFlags(kFldIndexed)) mStorage->InitIndex(false, 0);
  }
  void ReadValueInto(uint32_t recID, I_Value& value) override { mMaster->ReadColumnValue(recID, value); }
  bool get_IsEncrypted() const override { return mEncrypted; }
  bool get_IsKeyUsable() const override { return mKeyUsable; }
  void ApplyEncryptionToFile(I_File*) override { ++mEncryptionHandedOver; }
  void DetachFromUsed() override { ++mDetached; }
  String get_IndexName() const override { return mIndexName; }
  void put_IndexName(String const& name) override { mIndexName = name; }
  int32_t get_IndexKind() const override {
    return mStorage->HasFlags(kFldUnique) ? kIndexKind_Unique : kIndexKind_NonUnique;
  }
  I_IndexStyle* get_IndexStyle() const override { return nullptr; }
  I_Localizable* get_Localizable() const override { return nullptr; }
  uint32_t get_SegmentSize() const override { return mSegmentSize; }
  uint32_t get_RecordSegment(uint32_t recID) override {
    return recID < mSegments.size() ? mSegments[recID] : 0;
  }
  String get_TableName() const override { return String("T"); }
  int32_t get_TableID() const override { return mTable->get_Host()->get_TableID(); }
  uint32_t get_TableRecordCount() const override { return mTable->get_RecordCount(); }
  uint32_t get_TablePhysicalRecordCount() const override { return mTable->get_PhysicalRecordCount(); }
  smart_ptr<BitSet> SelectAllTableRecords() const override { return mTable->get_Records(); }
  bool get_TableIndexChanges() const override { return mIndexChanges; }
  uint32_t get_RecordFieldPosition() const override { return mId; }
  void RegisterIndex(I_Index* index) override { mRegistered.push_back(index); }
  void UnregisterIndex(I_Index* index) override { std::erase(mRegistered, index); }
  String MakeUniqueIndexName(String const& name) override {
    for (String const& taken : mTakenIndexNames)
      if (taken == name) return name + String("1");
    return name;
  }
  uint32_t get_NextTemporaryNumber() override { return ++mTemporaryNumber; }

  String mName;
  uint16_t mId;
  smart_ptr<I_Value> mValue;
  TableStorage_Separate* mTable;
  FldStorage* mStorage = nullptr;
  smart_ptr<I_FldStorageMaster> mMaster;
  bool mEncrypted = false;
  bool mKeyUsable = true;
  int mEncryptionHandedOver = 0;
  int mDetached = 0;
  String mIndexName;
  std::vector<String> mTakenIndexNames;
  std::vector<I_Index*> mRegistered;
  uint32_t mTemporaryNumber = 0;
  bool mIndexChanges = true;
  uint32_t mSegmentSize = 128;
  std::vector<uint32_t> mSegments;  // by record id, for the columns with a segment file
};

// One column of the table: its field, storage and master.
struct Column {
  std::unique_ptr<FieldStandIn> mField;
  smart_ptr<FldStorage> mStorage;

  FldStorage& Storage() const { return *mStorage; }
  I_FldStorageMaster& Master() const { return *mField->mMaster; }
  I_Value& Value() const { return *mField->mValue; }
};

class ColumnsDb {
 public:
  explicit ColumnsDb(bool swapped) {
    UseStandardValues();
    mDb = std::make_unique<DbStorage>(mFolder / "db.zdb", kDsc_Dat_Blb_Ind);
    mDb->put_SegmentSize(4096);
    mDb->put_SwappedByteOrder(swapped);
    mDb->Create();
    mHost = std::make_unique<ColumnsHost>(7, mDb.get());
    mTable = smart_ptr<TableStorage_Separate>(
        new TableStorage_Separate(mHost.get(), kTblPermanent, kStorage_Default));
    mTable->Create();
  }
  ~ColumnsDb() {
    for (Column& column : mColumns) column.mStorage->put_Field(nullptr);
    if (mTable->get_IsOpen()) mTable->Close();
    mColumns.clear();
    mTable = nullptr;
    mDb->Close();
  }
  ColumnsDb(ColumnsDb const&) = delete;
  ColumnsDb& operator=(ColumnsDb const&) = delete;

  static smart_ptr<I_Value> NewValue(uint32_t type, bool nullable, void* arg1 = nullptr) {
    return smart_ptr<I_Value>(
        internal::CreateValue(type, nullable ? internal::kValueNullable : uint16_t{0}, arg1, nullptr));
  }

  // A column made and created as a new column of the table.
  template <class Storage = FldStorage>
  Column& Add(char const* name, smart_ptr<I_Value> value, uint16_t flags) {
    Column column;
    uint16_t const id = static_cast<uint16_t>(mColumns.size() + 1);
    column.mField = std::make_unique<FieldStandIn>(name, id, value, mTable.get());
    column.mStorage = smart_ptr<FldStorage>(new Storage(column.mField.get(), mTable.get(), flags));
    column.mField->mStorage = column.mStorage.get();
    column.mField->mMaster = MakeFldStorageMaster(value->get_Type(), (flags & kFldNullable) != 0,
                                                  (flags & kFldMethod) != 0, column.mStorage.get());
    column.mStorage->Create();
    mColumns.push_back(std::move(column));
    mHost->mColumns.push_back(mColumns.back().mStorage.get());
    return mColumns.back();
  }

  // A new record at the end; every column grows to it.
  uint32_t AddRecord() {
    uint32_t const recID = mTable->FindFreeRecordID();
    mTable->AddRecordID(recID);
    for (Column& column : mColumns)
      if (!(column.Storage().get_Flags() & kFldMethod))
        column.Storage().SetRecordCount(mTable->get_PhysicalRecordCount());
    return recID;
  }

  // Closes and opens the table with its columns.
  void Reopen() {
    mTable->Close();
    mTable->Open();
  }

  // The bytes of an open file as stored.
  static std::vector<uint8_t> Bytes(I_LogicalFile* file) {
    if (!file) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
    bytes.resize(file->Read(reinterpret_cast<char*>(bytes.data()), 0, static_cast<uint32_t>(bytes.size())));
    return bytes;
  }
  // Whether a file of the table exists (ask with the columns closed).
  bool FileExists(uint16_t kind, uint16_t fieldId, bool temporary = false) {
    smart_ptr<I_File> file = mTable->MakeFile(kind, fieldId, kStorage_Default, false, temporary);
    return file && file->get_Exists();
  }

  TempFolder mFolder;
  std::unique_ptr<DbStorage> mDb;
  std::unique_ptr<ColumnsHost> mHost;
  smart_ptr<TableStorage_Separate> mTable;
  std::deque<Column> mColumns;  // references stay valid as columns are added
};

}  // namespace tqr::test

namespace tqr::test {

// A calculated column's method: record r computes r x mFactor.
class MethodStandIn final : public UnknownImpl<I_Method> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
    return kTable;
  }
  void CalculateValue(uint32_t recID, I_Value& value) override {
    value.put_IsNull(false);
    value.put_LLong(int64_t{recID} * mFactor);
  }
  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  String const& get_Text() const override { return mText; }
  void put_Text(String const& text) override { mText = text; }
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override { return kDeterministic_Immutable; }
  String get_DeterministicNodeText(int32_t) const override { return String(); }
  bool get_IsDirty() const override { return false; }
  void Recalculate() override {}
  void AttachToField(I_Field*) override {}

  int64_t mFactor = 10;
  bool mEvaluating = false;
  String mText;
};

}  // namespace tqr::test
