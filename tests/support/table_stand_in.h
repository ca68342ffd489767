// The least of a table that its storage, its fields and its database need:
// an id, the database storage, a record buffer, the field list with its id
// counter, records 1..mRecordCount less those in mDeleted, and columns that
// record what the table storage asks of them. A column can be told to fail
// when a record's data are released.
//
// The table is counted: make it with new and hold it in a smart_ptr when
// anything may take a reference; on the stack it must never be handed out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "zkernel/storage/table_host.h"
#include "zkernel/tables/i_table_ex.h"
#include "zkernel/tables/record.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::test {

class ColumnStandIn final : public UnknownImpl<I_ColumnStorage> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)}, {0, 0}};
    return kTable;
  }
  bool get_Exists() const override { return mCreated; }
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool) override {}
  uint64_t get_Size() const override { return uint64_t{mRecordCount} * 4; }
  void Create() override { mCreated = mOpen = true; }
  void Open() override { mOpen = true; }
  void Close() override { mOpen = false; }
  void Flush() override {}
  void ThrowOut() override { mCreated = mOpen = false; }
  void SetRecordCount(uint32_t count) override {
    mRecordCount = count;
    mCounts.push_back(count);
  }
  void ThrowOutFiles() override { mCreated = false; }

  bool mCreated = false;
  bool mOpen = false;
  uint32_t mRecordCount = 0;
  std::vector<uint32_t> mCounts;  // every SetRecordCount, in order
  std::vector<uint32_t> mReleased;
  bool mFailOnRelease = false;
};

class TableStandIn : public UnknownImpl<I_TableEx>, public I_TableStorageHost {
 public:
  TableStandIn(int32_t id, DbStorage* storage, uint32_t columns) : mId(id), mStorage(storage) {
    for (uint32_t i = 0; i < columns; ++i) mColumns.emplace_back(new ColumnStandIn());
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
                                            {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
                                            {0, 0}};
    return kTable;
  }

  // What the table storage asks.
  int32_t get_TableID() const override { return mId; }
  DbStorage* get_DbStorage() const override { return mStorage; }
  uint32_t get_ColumnCount() const override { return static_cast<uint32_t>(mColumns.size()); }
  I_ColumnStorage* get_ColumnStorage(uint32_t field) override { return mColumns.at(field - 1).get(); }
  void ReleaseRecordData(uint32_t field, uint32_t record) override {
    ColumnStandIn& column = *mColumns.at(field - 1);
    if (column.mFailOnRelease) throw std::runtime_error("column cannot release the record");
    column.mReleased.push_back(record);
  }
  ColumnStandIn& Column(uint32_t field) { return *mColumns.at(field - 1); }

  // The public face: fields come from outside (RegisterField).
  smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) override {
    throw std::logic_error("the stand-in table makes no fields");
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override { return get_FieldPtr(position); }
  const String& get_Name() const override { return mName; }
  void put_ForceRead(bool) override {}
  // Counted: a repair must leave its changes on disk.
  void Flush() override { ++mFlushes; }
  bool FirstRecord() override { return false; }
  bool NextRecord() override { return false; }
  void SetBlank(EValueAccess) override {}
  uint32_t AddRecord() override { return 0; }

  // The kernel-side face.
  int32_t get_ID() const override { return mId; }
  bool get_IsTemporary() const override { return mId < 0; }
  bool get_IsSystem() const override { return mSystem; }
  bool get_IsIndirect() const override { return mIndirect; }
  I_Database* get_DatabasePtr() const override { return mDatabase; }
  uint16_t TakeNextFieldID() override { return mFieldIds.Take(); }
  void RegisterField(smart_ptr<I_Field> field) override {
    for (auto const& known : mFields)
      if (known.get() == field.get()) return;
    mFields.push_back(std::move(field));
  }
  void UnregisterField(I_Field const* field) override {
    std::erase_if(mFields, [field](smart_ptr<I_Field> const& known) { return known.get() == field; });
  }
  I_Field* get_FieldPtr(uint16_t position) const override {
    return position >= 1 && position <= mFields.size() ? mFields[position - 1u].get() : nullptr;
  }
  void CheckFieldModification(I_Field const*) const override {}
  Record_Imp* get_Record() const override { return mRecord.get(); }
  smart_ptr<I_Storage> get_TableStorage() const override { return mTableStorage; }
  ETableStorageKind get_StorageKind() const override { return kTableStorage_Separate; }
  EStorageType get_StorageType() const override { return mStorageType; }
  uint8_t get_StorageFlag() const override { return mStorageFlag; }
  uint32_t get_RecordCount() const override {
    return mRecordCount -
           static_cast<uint32_t>(std::count_if(mDeleted.begin(), mDeleted.end(),
                                               [this](uint32_t r) { return r <= mRecordCount; }));
  }
  uint32_t get_PhysicalRecordCount() const override { return mRecordCount; }
  bool get_RecordExists(uint32_t record) const override {
    return record >= 1 && record <= mRecordCount &&
           std::find(mDeleted.begin(), mDeleted.end(), record) == mDeleted.end();
  }
  uint32_t get_SchemaID() const override { return 0; }
  uint8_t get_StoredStructureFlag() const override { return mStoredStructure; }
  smart_ptr<I_Type> get_TypeByID(uint32_t) const override { return nullptr; }
  void ForgetClient(uint32_t clientId) override { mForgottenClients.push_back(clientId); }

  String mName{u"T"};
  I_Database* mDatabase = nullptr;
  smart_ptr<I_Storage> mTableStorage;
  FieldIdCounter mFieldIds;
  uint32_t mRecordCount = 0;  // the physical count
  std::vector<uint32_t> mDeleted;
  EStorageType mStorageType = kStorage_Default;
  uint8_t mStorageFlag = 0;
  uint8_t mStoredStructure = 0;
  bool mSystem = false;
  bool mIndirect = false;
  std::vector<uint32_t> mForgottenClients;
  uint32_t mFlushes = 0;

 private:
  int32_t mId;
  DbStorage* mStorage;
  std::vector<smart_ptr<ColumnStandIn>> mColumns;
  std::vector<smart_ptr<I_Field>> mFields;
  smart_ptr<Record_Imp> mRecord{new Record_Separate(this)};
};

}  // namespace tqr::test
