// The table of the kernel: its name and id, its record buffer with the
// fields, the table storage its storage kind gives it, and the record
// operations every table kind shares. Tables that show records of another
// table (Table_Indirect) derive from it and replace the operations whose rows
// are not its own.
//
// The count of a table changes atomically; the last Release takes the
// engine lock before destruction begins and holds it to the end, so that a
// table never goes away under a thread that reads it under the lock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zkernel/indexes/i_index.h"
#include "zkernel/schema/schema_storable.h"
#include "zkernel/sorting/table_sorter.h"
#include "zkernel/storage/table_host.h"
#include "zkernel/tables/i_table_ex.h"
#include "zkernel/tables/record.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_DatabaseEx;
class I_FieldEx;

// The engine lock held from the last Release to the end of destruction: the
// first base of the table, so that it is destroyed last.
class TableDestructionLock {
 protected:
  TableDestructionLock() = default;
  ~TableDestructionLock() = default;
  void TakeForDestruction() const { mHeld.emplace(); }

 private:
  mutable std::optional<StGlobalEngineLock> mHeld;
};

class Table : private TableDestructionLock,
              public UnknownImpl<I_TableEx>,
              public I_SchemaStorable_Impl,
              public I_TableStorageHost,
              public noncopyable {
 public:
  // `database` may be null (a table of no database keeps its files in
  // memory); `storageKind` is one of ETableStorageKind. Join tables (5) get
  // no storage until one is handed to them (put_Storage).
  Table(I_DatabaseEx* database, String name, int32_t id, uint32_t storageKind);
  ~Table() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // ---- I_Table
  smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override;
  uint16_t get_FieldCount() const override;
  smart_ptr<I_Field> get_Field(uint16_t position) const override;
  const String& get_Name() const override { return mName; }
  void put_ForceRead(bool force) override { mForceRead = force; }
  bool get_ForceRead() const override { return mForceRead; }
  bool FirstRecord() override;
  bool NextRecord() override;
  void SetBlank(EValueAccess access) override;
  uint32_t AddRecord() override;

  // ---- I_TableEx
  int32_t get_ID() const override { return mId; }
  bool get_IsTemporary() const override { return mId < 0; }
  bool get_IsSystem() const override { return false; }
  bool get_IsIndirect() const override { return false; }
  I_Database* get_DatabasePtr() const override;
  uint16_t TakeNextFieldID() override { return mFieldIds.Take(); }
  void RegisterField(smart_ptr<I_Field> field) override;
  void UnregisterField(I_Field const* field) override;
  I_Field* get_FieldPtr(uint16_t position) const override;
  void CheckFieldModification(I_Field const* field) const override;
  // Names compare without regard to letter case.
  void CheckFieldNameIsUnique(const String& name) const override;
  Record_Imp* get_Record() const override { return mRecord.get(); }
  smart_ptr<I_Storage> get_TableStorage() const override { return mStorage; }
  ETableStorageKind get_StorageKind() const override { return mStorageKind; }
  EStorageType get_StorageType() const override { return mStorageType; }
  uint8_t get_StorageFlag() const override { return 0; }
  uint32_t get_RecordCount() const override;
  uint32_t get_PhysicalRecordCount() const override;
  bool get_RecordExists(uint32_t record) const override;
  uint32_t get_SchemaID() const override;
  uint8_t get_StoredStructureFlag() const override { return 0; }
  smart_ptr<I_Type> get_TypeByID(uint32_t) const override { return nullptr; }
  void ForgetClient(uint32_t) override {}

  // ---- I_TableStorageHost
  int32_t get_TableID() const override { return mId; }
  DbStorage* get_DbStorage() const override;
  uint32_t get_ColumnCount() const override { return get_FieldCount(); }
  I_ColumnStorage* get_ColumnStorage(uint32_t field) override;
  void ReleaseRecordData(uint32_t, uint32_t) override {}

  // ---- the table's own operations
  // The owning database; null for a table of none.
  I_DatabaseEx* get_DatabaseEx() const override { return mDatabase; }
  smart_ptr<I_Database> get_Database() const override;
  ArrayOfFields const* get_Fields() const override { return &mRecord->get_Fields(); }
  // The storage (a new reference) and its replacement.
  virtual smart_ptr<I_Storage> get_Storage() const { return mStorage; }
  virtual void put_Storage(smart_ptr<I_Storage> storage) { mStorage = std::move(storage); }
  // The name under which a query refers to the table: a stored table has none.
  virtual void put_Alias(String const&) {}
  virtual String get_Alias() const { return String(); }
  // True adds a table that depends on this one, false takes one away.
  virtual void RegisterDependent(bool add);
  uint32_t get_DependentCount() const { return mDependents; }
  // xTableError ERR_TABLE_RECORD_NOT_FOUND with the id and the table name
  // when the record does not exist.
  virtual void CheckRecordExists(uint32_t recID) const;

  // Navigation: the record id of the current record (0 when none) and the
  // moves; each loads the record it reaches.
  uint32_t get_RecID() const override { return mRecord->get_RecID(); }
  bool put_RecID(uint32_t recID) override;
  bool LastRecord() override;
  bool PrevRecord() override;
  // Loads the current record into the record buffer: every field reads its
  // value of the buffer's record id.
  virtual void LoadCurrentRecord();

  // Record changes, each by record id (0: the current record).
  virtual void DeleteRecord(uint32_t recID);
  virtual void UpdateRecord(uint32_t recID);
  void DeleteRecord() override { DeleteRecord(0); }
  void UpdateRecord() override { UpdateRecord(0); }
  // Null or empty: every record.
  virtual void DeleteAllRecords(smart_ptr<I_Set> set);
  virtual void UpdateAllRecords(smart_ptr<I_Set> set);
  void DeleteAllRecords() override { DeleteAllRecords(nullptr); }
  void UpdateAllRecords() override { UpdateAllRecords(nullptr); }
  void Truncate() override;
  // Every record, as record ids (in row order for tables that show rows).
  virtual smart_ptr<I_Set> SelectAllRecordIDs() const;
  // The same as a row set.
  smart_ptr<I_RowSet> SelectAllRecords() const override { return MakeNewRowSet(SelectAllRecordIDs()); }
  // The records of the set (all without one) ordered by the sort order. The
  // stored table keeps every record whatever `distinct` says: removing
  // duplicates is the business of the tables that show rows.
  virtual smart_ptr<ArraySet> Sort(smart_ptr<I_Set> set, smart_ptr<SortOrder> order, bool distinct);
  // Releases what the table keeps of its database.
  void OnDatabaseDestroy() override;

  // What the sorters read of the table's fields.
  smart_ptr<I_SortSources> get_SortSources();

  // Takes the field out of the table (its files stay with its storage).
  void DropField(smart_ptr<I_Field> field) override {
    RemoveFieldFromSchema(*field);
    UnregisterField(field.get());
  }

  // Calculated fields are computed when a record loads.
  void AddCalculatedField(smart_ptr<I_Field> field);
  std::vector<smart_ptr<I_Field>> const& get_CalculatedFields() const { return mCalculated; }
  void RemoveCalculatedField(I_Field const* field);

  // Compound indexes in their list order, positions from 1.
  uint32_t get_CompoundIndexCount() const { return static_cast<uint32_t>(mCompoundIndexes.size()); }
  smart_ptr<I_Index> get_CompoundIndex(uint32_t position) const;
  void AddCompoundIndex(smart_ptr<I_Index> index);
  void RemoveCompoundIndex(I_Index const* index);

  // ---- schema
  // The table's item in the database's schema (kind Table, below the
  // database's item): its ID, name, kind and structure, and its fields as
  // child items. A temporary table stores nothing and only counts a change.
  bool get_IsPersistent() const override { return !get_IsTemporary(); }
  // Writes one field's item below the table's (a field made after the table
  // was stored).
  void SaveFieldToSchema(I_Field& field);
  // Removes a field's item (the field leaves the table).
  void RemoveFieldFromSchema(I_Field& field);
  // The table made by the database for a stored item with its stored ID:
  // its definition and fields are read from the item, then its storage opens.
  static smart_ptr<Table> LoadFromItem(I_DatabaseEx* database, uint32_t schemaId, int32_t id);

 protected:
  void OnFinalRelease() const override { TakeForDestruction(); }
  void StoreDefinition() override;
  void LoadDefinition() override;
  // Throws xDBError ERR_DB_READ_ONLY when the storage is read-only.
  void CheckWritable() const;
  // The kernel-side face of field i (from 1); null for another class.
  I_FieldEx* FieldEx(uint16_t position) const;
  // Moves the record buffer to a record id and loads it; 0 clears it.
  bool SetCurrent(uint32_t recID);

  String mName;

 private:
  // Record-id walks of the storage kinds with records of their own.
  uint32_t StorageFirst();
  uint32_t StorageLast();
  uint32_t StorageNext();
  uint32_t StoragePrev();

  I_DatabaseEx* mDatabase;
  int32_t mId;
  ETableStorageKind mStorageKind;
  EStorageType mStorageType;
  FieldIdCounter mFieldIds;
  smart_ptr<Record_Imp> mRecord;
  smart_ptr<I_Storage> mStorage;
  std::vector<smart_ptr<I_Field>> mCalculated;
  std::vector<smart_ptr<I_Index>> mCompoundIndexes;
  smart_ptr<I_SortSources> mSortSources;
  uint32_t mDependents = 0;
  bool mForceRead = false;
};

}  // namespace tqr
