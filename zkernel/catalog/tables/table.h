// The table of the kernel: its name and id, its record buffer with the
// fields, the table storage its storage kind gives it, and the record
// operations every table kind shares. Tables that show records of another
// table (Table_Indirect) derive from it and replace the operations whose rows
// are not its own.
//
// A table of any kind but a result table shows two system fields first,
// "RecID" then "OID"; the positions the public operations take and give count
// the user's fields only (user position p is record position p + system
// field count). The table is also a consumer and a provider of dependencies,
// an encryptable object below its database and a localizable object whose
// parent is its database.
//
// The count of a table changes atomically; the last Release takes the
// engine lock before destruction begins and holds it to the end, so that a
// table never goes away under a thread that reads it under the lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/sorting/table_sorter.h"
#include "zkernel/base/context/rec_id_value.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/constraints/named_constraints.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/names/hash_map.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/storage/table_storage/table_host.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class ConstraintNames;
class Field_Imp;
class FtsTableSide;
class I_DatabaseEx;
class I_FieldEx;
class I_FldStorage;
class I_LinkEx;
class Index_Imp;
class I_SchemaStorable_Impl;
class Node_Explain;
class Schema_OnSysTables;
class TableStorage_Imp;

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
              public UnknownJoined<UnknownImpl<I_TableEx, I_Constrainable>, Consumer_Imp, Goods_Imp,
                                   Encryptable_Imp, ForeignPlugin_imp>,
              public Localizable_Imp,
              public I_SchemaStorable_Impl,
              public I_TableStorageHost,
              public noncopyable {
 public:
  // Consumer and goods kind of tables.
  static constexpr int32_t kObjectKind = 1;
  // The most records a table may hold: no limit.
  static constexpr uint32_t kMaxRecordCount = 0xFFFFFFFF;

  // `database` may be null (a table of no database keeps its files in
  // memory); `storageKind` is one of ETableStorageKind. Join tables (5) get
  // no storage until one is handed to them (put_Storage). A negative id
  // makes a temporary table.
  Table(I_DatabaseEx* database, String name, int32_t id, uint32_t storageKind);
  // The same with the table kind given: a result table (kTblResultTable)
  // gets no system fields. `storageType` places the files (memory or the
  // database's volumes); the default is the database's own kind.
  Table(I_DatabaseEx* database, String name, int32_t id, uint32_t storageKind, ETableKind kind,
        EStorageType storageType = kStorage_Default);
  ~Table() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // One count for every face, the locale part's too.
  uint32_t AddRef() const override { return CountingBase::AddRef(); }
  uint32_t Release() const override { return CountingBase::Release(); }
  void* QueryInterface(uint32_t id) const override { return CountingBase::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return CountingBase::get_RefsCount(); }

  // ---- I_Table
  smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override;
  // User fields only: the system fields are not counted.
  uint16_t get_FieldCount() const override;
  // By user position from 1.
  smart_ptr<I_Field> get_Field(uint16_t position) const override;
  const String& get_Name() const override { return mName; }
  void put_ForceRead(bool force) override { mForceRead = force; }
  bool get_ForceRead() const override { return mForceRead; }
  uint64_t get_DataChanges() const override { return mDataChanges; }
  void NoteDataChange() override { ++mDataChanges; }
  bool FirstRecord() override;
  bool NextRecord() override;
  void SetBlank(EValueAccess access) override;
  uint32_t AddRecord() override;

  // ---- I_TableEx
  int32_t get_ID() const override { return mId; }
  // Kinds 1 and 3; without a storage, a negative id.
  bool get_IsTemporary() const override;
  bool get_IsSystem() const override { return mKind == kTblSystem; }
  bool get_IsIndirect() const override { return false; }
  I_Database* get_DatabasePtr() const override;
  uint16_t TakeNextFieldID() override { return MakeFieldID(); }
  void RegisterField(smart_ptr<I_Field> field) override;
  void UnregisterField(I_Field const* field) override;
  // By user position; no warning for a miss.
  I_Field* get_FieldPtr(uint16_t position) const override;
  void CheckFieldModification(I_Field const* field) const override;
  // Names compare as the record buffer's name index compares them (without
  // regard to letter case unless the database's identifiers are
  // case-sensitive); the system fields count too.
  void CheckFieldNameIsUnique(const String& name) const override;
  Record_Imp* get_Record() const override { return mRecord.get(); }
  smart_ptr<I_Storage> get_TableStorage() const override { return mStorage; }
  ETableStorageKind get_StorageKind() const override { return mStorageKind; }
  // A table asked for in memory is one, wherever its files lie.
  EStorageType get_StorageType() const override { return mAskedInMemory ? kStorage_RAM : mStorageType; }
  // A table asked for in memory in a database on disk keeps its files in
  // the temporary volume: only this tells it from a temporary table.
  bool get_AskedInMemory() const { return mAskedInMemory; }
  void MarkAskedInMemory() { mAskedInMemory = true; }
  uint8_t get_StorageFlag() const override { return 0; }
  uint32_t get_RecordCount() const override;
  uint32_t get_PhysicalRecordCount() const override;
  bool get_RecordExists(uint32_t record) const override;
  uint32_t get_SchemaID() const override;
  uint8_t get_StoredStructureFlag() const override { return 0; }
  smart_ptr<I_Type> get_TypeByID(uint32_t typeId) const override;
  void ForgetClient(uint32_t clientId) override { ForgetClientLastAdded(clientId); }
  uint64_t get_Size() const override;
  Statistics* get_Statistics() const override { return &mStatistics; }
  smart_ptr<I_Field> get_FieldByName(const String& name) const override;
  smart_ptr<I_Field> GetFieldByID(uint16_t id) const override;
  void put_FieldNamesCaseSensitive(bool sensitive) override { put_IdentsCaseSensitive(sensitive); }
  void put_Name(const String& name) override;
  bool get_BOF() const override;
  bool get_EOF() const override;
  uint16_t get_SystemFieldCount() const override { return mSystemFieldCount; }
  uint32_t get_LastAddedRecID() override;
  void ForgetClientLastAdded(uint32_t connection) override;
  uint32_t get_MaxRecordCount() const override { return kMaxRecordCount; }
  void put_MaxRecordCount(uint32_t) override {}
  uint32_t get_RecordBufferSize() const override { return 0; }
  void put_RecordBufferSize(uint32_t) override {}
  uint64_t get_OID() const override;
  bool put_OID(uint64_t oid) override;
  bool get_IsNative() const override { return true; }
  bool get_IsIndirectlyUsed() const override { return mDependents != 0; }
  void put_IndirectUse(bool add) override { RegisterDependent(add); }
  I_Field* FindField(const String& name) const override;
  I_Field* FieldAt(uint16_t position) const override;
  I_Field* FindFieldByID(uint16_t id) const override;
  uint16_t MakeFieldID() override { return mFieldIds.Take(); }
  void CheckFieldNamesUnique(bool caseSensitive) const override;

  // ---- the table's kind and description
  ETableKind get_TableKind() const { return mKind; }
  // "table '<name>'".
  String get_ConsumerName() const override;
  String get_Description() const override { return get_ConsumerName(); }
  int32_t get_ConsumerKind() const override { return kObjectKind; }
  int32_t get_ObjectKind() const override { return kObjectKind; }
  // The case rule of the field names (and, through the links' code, of
  // the link names).
  void put_IdentsCaseSensitive(bool sensitive);

  // ---- I_TableStorageHost
  int32_t get_TableID() const override { return mId; }
  DbStorage* get_DbStorage() const override;
  uint32_t get_ColumnCount() const override { return get_FieldCount(); }
  I_ColumnStorage* get_ColumnStorage(uint32_t field) override;
  // The fields free what the record keeps outside its columns (chains of
  // large values); deleting makes the record current first.
  void ReleaseRecordData(uint32_t field, uint32_t record) override;

  // ---- the table's own operations
  // The owning database; null for a table of none.
  I_DatabaseEx* get_DatabaseEx() const override { return mDatabase; }
  smart_ptr<I_Database> get_Database() const override;
  ArrayOfFields const* get_Fields() const override { return &mRecord->get_Fields(); }
  // The storage (a new reference) and its replacement.
  virtual smart_ptr<I_Storage> get_Storage() const { return mStorage; }
  virtual void put_Storage(smart_ptr<I_Storage> storage) { mStorage = std::move(storage); }
  // The label under which a query refers to the table (its alias): a stored
  // table keeps none and ignores one given.
  virtual void put_Label(String const&) {}
  virtual String get_Label() const { return String(); }
  // True adds a table that depends on this one, false takes one away.
  virtual void RegisterDependent(bool add);
  uint32_t get_DependentCount() const { return mDependents; }
  // A result table over this one that its last run left, kept for the next
  // query of the same columns (Table_Indirect::Park). It holds no reference
  // to this table and is no dependent of it: it goes with the table, with
  // its database, or when the next one takes its place.
  smart_ptr<Table> TakeSpareResult() { return std::move(mSpareResult); }
  void put_SpareResult(smart_ptr<Table> spare) { mSpareResult = std::move(spare); }
  // xTableError ERR_TABLE_RECORD_NOT_FOUND with the id and the table name
  // when the record does not exist.
  virtual void CheckRecordExists(uint32_t recID) const;
  // The preconditions of every change of data, in this order: xOSFileError
  // ERR_OS_FILE_NOT_OPEN (the database's name) when the storage is not open,
  // xDBError ERR_DB_READ_ONLY when it is read-only, then the encryption key
  // of the calling client.
  void ThrowIfStorageNotOpen() const;
  void ThrowIfReadOnly() const;
  void CheckChangePreconditions() const;
  // Calls the function with every user field in order, the table held
  // meanwhile; what the function throws for one field does not stop the walk.
  void ForEachField(std::function<void(I_Field*)> const& function);
  // Makes the calling connection's last-added holder the current one.
  REC_ID_Value& SelectClientLastAdded() { return mLastAdded.SwitchToCaller(); }
  // The calling connection's last added record ids that the next added
  // record replaces (the database's only when the table is a user's). A
  // statement that fails puts them back, as it adds no record.
  LastAddedRecIDs get_LastAddedRecIDs();
  // Under the engine lock the caller holds.
  void put_LastAddedRecIDs(LastAddedRecIDs ids);

  // Navigation: the record id of the current record (0 when none) and the
  // moves; each loads the record it reaches.
  uint32_t get_RecID() const override { return mRecord->get_RecID(); }
  bool put_RecID(uint32_t recID) override;
  bool LastRecord() override;
  bool PrevRecord() override;
  // Loads the current record into the record buffer (after the encryption
  // key check): every field of the list (null: all) reads its value of the
  // buffer's record id.
  virtual void LoadCurrentRecord();
  void LoadCurrentRecord(ArrayOfFields const* fields);
  // The moves without the lock, loading only the fields of the list (null:
  // all).
  bool FirstRecordFields(ArrayOfFields const* fields);
  bool LastRecordFields(ArrayOfFields const* fields);
  bool NextRecordFields(ArrayOfFields const* fields);
  bool PrevRecordFields(ArrayOfFields const* fields);
  bool put_RecIDFields(uint32_t recID, ArrayOfFields const* fields);

  // Record changes, each by record id (0: the current record).
  virtual void DeleteRecord(uint32_t recID);
  virtual void UpdateRecord(uint32_t recID);
  // The work of AddRecord without the lock and the checks of the
  // preconditions: constraints, links, the new record id, the values, the
  // indexes, the record lock, the last-added record id.
  uint32_t AddRecordNoTriggers();
  // Stores the buffer as a new record with no checks and no index upkeep
  // (for callers that rebuild the indexes afterwards).
  uint32_t AddRecordBare();
  // The undo of a failed statement, which puts records back as they were:
  // neither runs a trigger, a constraint or a link rule, since the values
  // are the ones the records held before. PutBackRecord stores the buffer
  // as the record of a deleted id, with its keys; false when the id is in
  // use. WriteBackRecord writes the fields marked changed into an existing
  // record (0: the current one), with its keys; nothing for a missing one.
  bool PutBackRecord(uint32_t recID);
  void WriteBackRecord(uint32_t recID);
  // Writes one changed field of the current record (the other fields'
  // change marks are left alone). A changed plain field must have been
  // prepared for update (xFieldError ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE);
  // one whose value equals its old value only loses its change mark.
  void UpdateFieldOfCurrentRecord(I_Field* field, bool skipChecks, bool skipCalculated, bool skipIndexes);
  // Deletes one record (0: the current one) after the checks of its
  // constraints and links; answers the record that became current.
  uint32_t DeleteOneRecord(uint32_t recID);
  // Deletes one record without the checks; answers the record that became
  // current, 0 when the record did not exist.
  uint32_t DeleteRecordNoTriggers(uint32_t recID);
  // Deletes the records that exist among `records` for a caller that
  // listed, with each, every record a link's rule would take with it or
  // refuse for it (the schema's records with their dependents): no link is
  // asked, no trigger fires. A table with delete triggers is refused.
  void DeleteRecordsWithTheirDependents(std::span<uint32_t const> records);
  void DeleteRecord() override { DeleteRecord(0); }
  void UpdateRecord() override { UpdateRecord(0); }
  // Null: every record; an empty set: none. UpdateAllRecords writes the
  // fields marked changed into every record of the set, and the set loses
  // the ids of records that do not exist.
  virtual void DeleteAllRecords(smart_ptr<I_Set> set);
  virtual void UpdateAllRecords(smart_ptr<I_Set> set);
  // The same, for a caller that marked `changed` alone and knows them (the
  // fields marked changed, none calculated, each once): no walk over every
  // field looks for the marks.
  void UpdateAllRecordsOf(smart_ptr<I_Set> set, std::vector<I_FieldEx*> const& changed);
  // Every field of the record buffer loses its changed mark.
  void ClearChangeMarks();
  void DeleteAllRecords() override { DeleteAllRecords(nullptr); }
  // A result table without records keeps its files in the place `type`
  // names from now on (kStorage_RAM in memory, kStorage_Default where the
  // database keeps its files): a query copied afresh into it may need the
  // other place than its last copy did.
  void MoveEmptyResultTo(EStorageType type);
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
  // By one field, in the direction given.
  smart_ptr<ArraySet> SortByField(smart_ptr<I_Set> set, I_Field* field, bool ascending);
  // The number of calculated fields.
  uint32_t get_MethodFieldCount() const { return static_cast<uint32_t>(mCalculated.size()); }
  // Releases what the table keeps of its database.
  void OnDatabaseDestroy() override;

  // ---- full-text (table_full_text.cpp): the store state, the cached
  // answer and the own manager live in the table's FtsTableSide.
  FtsManifestState* Fts_GetManifestState() override;
  bool Fts_HasIndexes() override;
  std::shared_ptr<FtsManager> Fts_GetMaintenanceManager() override;
  bool Fts_HasMaintenanceManager() const override;
  void Fts_InvalidateIndexCache(FtsManager const* keep) override;
  void Fts_SetIndexCache(bool value, FtsManager const* keep) override;
  void Fts_ResetMaintenanceManager(FtsManager const* keep) override;
  void Fts_ReleaseStore() override;

  // ---- fields
  // Types 28 and 29 make the system fields; every other field is a user
  // field appended behind the others.

  // What the sorters read of the table's fields and compound indexes: the
  // fields' stored values and indexes (a new object for each sort).
  smart_ptr<I_SortSources> get_SortSources();

  // The ids a set holds, ascending and each once; none for a null set.
  static std::vector<uint32_t> IDsOf(smart_ptr<I_Set> const& set);

  // Refuses the system fields, fields read by calculated fields and fields
  // that a primary key, a restricting unique constraint or a compound index
  // holds (all checked before anything changes); then the field's other
  // constraints go, its files are thrown out and it leaves the record.
  void DropField(smart_ptr<I_Field> field) override;
  // Whether DropFieldKeepingOld can give the field back: not the table's
  // last field, nor a pointer, nor one that a foreign key reads or a key
  // that links depend on holds, whose links are the database's.
  bool DropComesBack(I_Field const& field) const;
  // As DropField, but a field that comes back waits aside as a waiting
  // conversion's old column does (same aside ids), its files under the
  // aside id, with its place, constraints, full-text indexes and encryption
  // entry kept: FinishConversion throws it out, TakeBackConversion gives it
  // back whole in its place. Any other field is dropped for good.
  void DropFieldKeepingOld(smart_ptr<I_Field> field);
  // The field that stands in `field`'s place afterwards: made of the new type
  // with the old values converted (every value NULL when either type is an
  // object pointer while gOnChangeTypeZeroedObjectPtr holds). Null for no
  // field; `field` itself for the system types. With kConvertKeepsForeignKeys
  // among the flags, foreign keys of links on values stay.
  // `checkConverted`, when given, sees the new field with the converted
  // values standing in the old one's place while the old field, its values
  // and its constraints are all still there: a throw from it leaves the
  // table as it was and passes on.
  static constexpr uint16_t kConvertKeepsForeignKeys = 0x0100;
  smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t typeCode, uint16_t flags,
                                  smart_ptr<I_PropertyContainer> properties,
                                  std::function<void(I_Field& converted)> const& checkConverted = {});
  // As ConvertField, but the old column's files wait aside once the
  // converted column stands in its place, so that a failure of what follows
  // (the rest of a statement, the flush that commits it) can still take the
  // conversion back: FinishConversion throws the old files out,
  // TakeBackConversion puts the old column back as it was. Several
  // conversions of the table may wait so, each old column under an aside id
  // of its own (counted down from Field_Imp::kConvertAsideFieldID, above
  // every field id the table hands out); when none is left, the waiting ones
  // are finished first.
  smart_ptr<I_Field> ConvertFieldKeepingOld(
      smart_ptr<I_Field> field, uint32_t typeCode, uint16_t flags, smart_ptr<I_PropertyContainer> properties,
      std::function<void(I_Field& converted)> const& checkConverted = {});
  // Finishes every waiting conversion (and kept drop).
  void FinishConversion();
  // Takes back the newest waiting conversion or kept drop. Throws nothing: what cannot be
  // put back leaves the database refusing commits until it is opened again,
  // and its rollback journal then gives back the state before.
  void TakeBackConversion();
  // Whether a calculated field other than `field` reads it (only indexed
  // ones with `onlyIndexed`).
  bool IsFieldUsedByMethods(I_Field const* field, bool onlyIndexed) const;
  // The indexes over these calculated fields, their own and the compound
  // ones that hold them, are made again from the fields' values.
  void ReindexFormulaKeys(std::vector<I_Field*> const& calculated);
  // A unique key over a calculated field that follows the converted one
  // (`following`) is tried on the formula's values over the converted column
  // while the old one still stands: a repeat throws xConstraintError
  // ERR_CONSTRAINT_UNIQUE_VIOLATION with the table as it was.
  void CheckFormulaKeysOverConverted(I_Field& field, Field_Imp& converted,
                                     std::vector<I_Field*> const& following);
  // xConstraintError ERR_CONSTRAINT_UNIQUE_VIOLATION under the key's name
  // when two records without a NULL part give the key equal values.
  void ThrowIfKeyRepeats(String const& name, std::vector<I_Field*> const& key);

  // Calculated fields are computed when a record loads.
  void AddCalculatedField(smart_ptr<I_Field> field);
  std::vector<smart_ptr<I_Field>> const& get_CalculatedFields() const { return mCalculated; }
  void RemoveCalculatedField(I_Field const* field);

  // ---- constraints
  // The constraint face. Positions count from 1 in the list, which is kept
  // in kind order (a primary key first, equal kinds in the order of adding).
  uint16_t get_ConstraintCount() const override { return static_cast<uint16_t>(mConstraints.size()); }
  I_Constraint* get_ConstraintAt(uint16_t position) const override;
  I_Constraint* get_ConstraintByName(String const& name) const override;
  // While suspended, AddConstraint still checks the name but lists nothing,
  // and RegisterConstraint stores nothing.
  void put_SuspendConstraints(bool suspend) override { mConstraintRegistration = !suspend; }
  void AddConstraint(smart_ptr<I_Constraint> constraint) override;
  // ERR_CONSTRAINT_NOT_FOUND when the constraint is not the table's.
  void RemoveConstraint(I_Constraint* constraint) override;
  // The drop of the table removes its constraints in two steps: first each
  // but the plain indexes of one field, as RemoveConstraint does (a key
  // another table refers to refuses); then, once nothing can refuse the
  // drop any more, those indexes, writing nothing into the items of the
  // fields, which go with the table's item right after.
  void RemoveConstraintsButPlainIndexes();
  void RemovePlainIndexesOfGoingTable();
  void ConstraintRenamed() override { mConstraints.NamesChanged(); }
  // A listed constraint checks the records already there (a refusal takes
  // it out of the table again) and is stored in the schema.
  void RegisterConstraint(smart_ptr<I_Constraint> constraint);
  void DropConstraint(String const& name);
  // Brings the matrix up to date after constraints were added while the
  // schema was loaded.
  void UpdateConstraintMatrix();
  // When set, constraints added while the schema loads enter the matrix at once.
  void put_ConstraintMatrixAlwaysCurrent(bool current) { mMatrixAlwaysCurrent = current; }

  // The first constraint when it is a primary key, else null.
  I_Constraint* get_PrimaryKey() const;
  bool get_IsConstraintNameFree(String const& name) const override;
  // Makes a table-level constraint through the constraint factory and
  // registers it; null for a kind that makes none.
  smart_ptr<I_Constraint> CreateTableConstraint(String const& name, EConstraintKind kind, bool temporary,
                                                smart_ptr<const I_PropertyContainer> properties);
  // Whether some constraint reads the field at the position.
  bool get_FieldHasConstraints(uint16_t position) const;
  // The first non-zero answer of the constraints' Prepare, in list order.
  int32_t QueryConstraints();

  // The constraints' checks of the record changes, before anything is
  // written: on add the current values; on update the constraints that
  // read a field marked changed (recID 0: the current record), which then
  // run their referential actions; on delete every constraint. The links'
  // own checks are separate steps of the record changes.
  virtual void CheckConstraintsOnAdd();
  virtual void CheckConstraintsOnUpdate(uint32_t recID);
  virtual void CheckConstraintsOnDelete(uint32_t recID);
  // A field whose definition says NOT NULL where its storage keeps every
  // value nullable (texts and binaries kept in segments) tells its table,
  // whose record changes then refuse its NULL before anything is written.
  void NoteDeclaredNotNull() { mHasDeclaredNotNull = true; }
  // The constraints, then every link of the table (ERR_LINK_RESTRICT_VIOLATION
  // when one refuses), for a caller without a link step of its own.
  void CheckRecordDeletable(uint32_t recID);
  // Before a field is dropped: ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION when a
  // primary key reads it, ERR_CONSTRAINT_RESTRICT_VIOLATION when a unique
  // constraint that links depend on does; changes nothing.
  virtual void CheckFieldConstraintsAllowDrop(I_Field const* field) const;
  // Removes every constraint that reads the field.
  virtual void RemoveConstraintsOfField(I_Field const* field);
  // The same before a field is converted to another type: a unique
  // constraint that links depend on refuses (ERR_CONSTRAINT_RESTRICT_VIOLATION),
  // and so does a foreign key unless foreign keys are kept; changes nothing.
  virtual void CheckFieldConstraintsAllowConvert(I_Field const* field, bool keepForeignKeys) const;
  // Removes the constraints that read the converted field, its foreign keys
  // too unless they are kept.
  virtual void RemoveConstraintsOfConvertedField(I_Field const* field, bool keepForeignKeys);
  // A constraint that a conversion is about to remove, whether the schema
  // holds an item of it, and the name of the index of a key or an index
  // constraint, which the field forgets as its index goes.
  struct ConvertedFieldConstraint {
    smart_ptr<I_Constraint> mConstraint;
    bool mStored = false;
    String mIndexName;
  };
  // What RemoveConstraintsOfConvertedField removes, in list order.
  std::vector<ConvertedFieldConstraint> ConstraintsOfConvertedField(I_Field const* field,
                                                                    bool keepForeignKeys) const;
  // Puts back, over the old field that stayed, those of the constraints that
  // are no longer listed: their keys and indexes hold again and the stored
  // ones are stored again.
  void RestoreConstraintsOfConvertedField(std::vector<ConvertedFieldConstraint> const& constraints);

  // A new field entered the record: the matrix gets room for it.
  void AddFieldToConstraintMatrix() { RebuildConstraintMatrix(); }
  // The constraints that read any of the fields (positions), and the fields
  // that any of the constraints read; null for none.
  smart_ptr<BitSet> ConstraintsOfFields(BitSet const& fields) const;
  smart_ptr<BitSet> FieldsOfConstraints(BitSet const& constraints) const;
  // Makes a stored constraint again while the schema is loaded (an existing
  // one of that name is answered as it is); null for a foreign key, which
  // comes back with its link, and for a key whose field is gone.
  smart_ptr<I_Constraint> LoadConstraint(int32_t itemID, String const& name);
  // The stored checks that did not compile while the schema loaded, made
  // again once the database's stored functions are typed (the tables load
  // before them); one that fails again is skipped with the load's warning.
  void LoadDeferredChecks();

  // ---- indexes
  // With IndexChanges off only unique field indexes follow the record
  // changes; the others are thrown out and rebuilt when it is switched on.
  bool get_IndexChanges() const { return mIndexChanges; }
  void put_IndexChanges(bool on);
  // Indexed fields and full-text indexes (compound indexes are not counted).
  uint32_t get_IndexCount() const;
  // Bytes of the compound indexes, of the fields' indexes and of the
  // full-text indexes' files.
  uint64_t get_IndexesSize() const;

  // Compound indexes in their list order, positions from 1.
  uint32_t get_CompoundIndexCount() const { return static_cast<uint32_t>(mCompoundIndexes.size()); }
  // The table's own compound indexes, listed before the transient ones.
  uint32_t get_OwnCompoundIndexCount() const {
    return static_cast<uint32_t>(mCompoundIndexes.size() - mTransientIndexFiles.size());
  }
  smart_ptr<I_Index> get_CompoundIndex(uint32_t position) const;
  // The first whose first field is the field; null when none.
  smart_ptr<I_Index> get_CompoundIndexByFirstField(I_Field const* field) const;
  // Makes, lists and stores a compound index over the fields, in their
  // order, with the constraint that owns it (unique for a unique index),
  // which fills it from the records. An unnamed index takes the name its
  // constraint would be given.
  smart_ptr<I_Index> CreateCompoundIndex(String const& name, std::vector<I_Field*> const& fields,
                                         bool unique);
  // A compound index that lives only while one object uses it (the index of
  // a temporary link): made and filled as CreateCompoundIndex makes one, but
  // owned by a temporary constraint and kept nowhere in the schema. It stays
  // listed after the table's own compound indexes, whose files follow their
  // positions; its file does not, so that no index is moved or built again
  // when one of these goes.
  smart_ptr<I_Index> CreateTransientCompoundIndex(String const& name, std::vector<I_Field*> const& fields);
  // Appends an index made elsewhere to the table's own ones.
  void AddCompoundIndex(smart_ptr<I_Index> index);
  // Drops the index through the constraint that owns it (which takes the
  // index out); an index not in the list is ignored.
  void DropCompoundIndex(I_Index const* index);
  // Closes and throws out the index and takes it out of the table, the
  // database and the schema; an index not in the list is ignored.
  void RemoveCompoundIndex(I_Index const* index);
  // Closes every compound index and forgets them and the constraints that
  // own them; their files stay.
  void DropCompoundIndexes();
  // ERR_CONSTRAINT_NAME_NOT_UNIQUE for an empty name or one in use.
  void CheckCompoundIndexName(String const& name) const;
  // ERR_COMPOUND_INDEX_EXISTS, naming the index, when a compound index
  // contains the field.
  virtual void CheckFieldNotInCompoundIndex(I_Field const* field) const;
  // Rebuilt from the records, each in place in the list.
  void ReindexCompoundIndexes();
  void ReindexCompoundIndex(I_Index const* index);
  // The index files are thrown out; the indexes stay listed, empty and
  // invalid until rebuilt.
  void ThrowOutCompoundIndexes();
  void ThrowOutCompoundIndex(I_Index const* index);
  // Makes a stored compound index again (opened, or made anew and filled
  // when its file cannot be opened).
  smart_ptr<I_Index> LoadCompoundIndex(int32_t itemID);

  // The keys of a record change. On update the fields marked changed move
  // from their old values (loaded before the change) to their current ones,
  // before their marks are cleared: `write` stores the new values between
  // the two. The old keys computed from the record (of calculated fields,
  // and compound keys) go before it, so that they are computed from the old
  // values; without `write` the values are already written, which only
  // suits keys without calculated parts. A failure puts back the keys of
  // this change (and the old values `write` replaced) and passes on, so
  // that the record change can be undone with its indexes as they were.
  virtual void UpdateIndexesOnAdd(uint32_t recID);
  virtual void UpdateIndexesOnUpdate(uint32_t recID, std::function<void()> const& write);
  // Whether the field takes part in an index of the table.
  bool FieldMovesKeys(I_Field& field) const;
  // Whether writing these fields, with the calculated fields the write
  // computes again, moves a key of an index; a write that moves none needs
  // no index upkeep.
  virtual bool WriteMovesKeys(std::vector<I_FieldEx*> const& written) const;
  void UpdateIndexesOnUpdate(uint32_t recID) { UpdateIndexesOnUpdate(recID, nullptr); }
  virtual void UpdateIndexesOnDelete(uint32_t recID);
  // Which values the keys are made of: the fields' current ones, or the
  // values they held before the change.
  enum class EKeyValues { kCurrent, kOld };
  // The keys of the fields (positions; null: all fields) and of the
  // compound indexes that contain them; all or nothing as above.
  void AddRecordToIndexes(uint32_t recID, BitSet const* fields, EKeyValues values);
  void DeleteRecordFromIndexes(uint32_t recID, BitSet const* fields, EKeyValues values);
  // The keys of a record of a table without compound indexes, taken out of
  // the indexes of the fields named alone: the other fields have none.
  void DeleteRecordFromFieldIndexes(uint32_t recID, std::span<I_Field* const> keys);
  // Whole-table selections and maintenance.
  smart_ptr<I_RowSet> SelectNoneRecords() const override;
  // The table's records that are not in the set; every record without one.
  smart_ptr<I_RowSet> InvertSelection(smart_ptr<I_Set> const& set) const;
  void Compact();
  void Defragment();
  // Rebuilds the field and compound indexes. With the database closed, or
  // without a database, nothing happens; without the key of an encrypted table the indexes are
  // thrown out for a later rebuild. A warning says which.
  void Reindex();
  void Repair() { RepairTable(false); }
  // Brings the record count in line with the records there and has every
  // field repair its data, when the database's storage passes its check.
  void RepairTable(bool skip);
  // ERR_INTERNAL_ERROR when the schema lists more fields than the table has,
  // or a field of the table has no schema item.
  void CheckFieldsAgainstSchema(uint16_t schemaFieldCount) const;

  // The keys of the records (their stored values) leave every compound index.
  // Not undone on failure: the caller reindexes.
  void DeleteRecordsFromCompoundIndexes(I_Set const& records);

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
  // Refuses, as damage, a column grown to a record count that the table's
  // header takes past its bitmap's bits (TableStorage_Separate).
  void ThrowIfCountPastBits() const;

 protected:
  void OnFinalRelease() const override { TakeForDestruction(); }
  void StoreDefinition() override;
  void LoadDefinition() override;
  // Rewrites the stored name of a table that has its item already.
  void StoreName(String const& name);

  // ---- record-change steps of the link code, which the record changes
  // call in their fixed order.
  // Every link of the table, in list order, may refuse an added or changed
  // record, or the deletion of a record (xLinkError
  // ERR_LINK_RESTRICT_VIOLATION with the link's name); then the links
  // cascade, clear or keep the linked records by their rules.
  virtual void CheckLinksOnAdd();
  virtual void CheckLinksOnUpdate(uint32_t recID);
  virtual void CheckLinksOnDelete(uint32_t recID);
  virtual void DeleteLinkedRecordsOf(uint32_t recID);
  virtual void UpdateLinkedRecordsOf(uint32_t recID);
  virtual void DeleteAllLinkedRecordsOf();
  // The storage's next record id after a deletion of `recID`, with the
  // record marked deleted. A storage that cannot mark it keeps the record
  // whole (its count and existence bit) and throws.
  virtual uint32_t MarkRecordDeleted(uint32_t recID);

  // Throws xDBError ERR_DB_READ_ONLY when the storage is read-only.
  void CheckWritable() const;
  // The kernel-side face of field i (from 1); null for another class.
  I_FieldEx* FieldEx(uint16_t position) const;
  // Whether a user field of the buffer holds a value not yet written.
  bool HasDirtyField() const;
  // Moves the record buffer to a record id and loads it (the fields of the
  // list; null: all); 0 clears it.
  bool SetCurrent(uint32_t recID, ArrayOfFields const* fields = nullptr);

  String mName;

 private:
  // The parents of the locale and encryption parts: the database's faces.
  void InitLocale();
  // A field the table lets go no longer follows its locale.
  void ReleaseFieldLocale(I_Field const* field);
  // Makes the storage and the record buffer of the structure (when missing)
  // and, unless the kind is kTblResultTable, the system fields.
  void InitStorage(uint32_t storageKind);
  // The kernel faces of the stored fields marked changed, in field order;
  // empty when none is marked. `positions`, when given, takes their user
  // positions in the same walk.
  std::vector<I_FieldEx*> ChangedFields(BitSet* positions = nullptr) const;
  // Writes the changed fields' values into record recID with their index
  // keys; the saved values must hold the old ones.
  void WriteChangedValues(uint32_t recID, std::vector<I_FieldEx*> const& changed);
  // With `withLinkedRecords` false the links' deletion rules are left out
  // (they ran for the whole table before). `known`: the caller found the
  // record there, and nothing since can have taken it; it is not asked again.
  uint32_t DeleteRecordNoTriggers(uint32_t recID, bool withLinkedRecords, bool known = false);
  // put_RecIDFields for a record the caller knows is there.
  bool LoadExistingRecord(uint32_t recID, ArrayOfFields const* fields);
  // The key fields a deletion loads, listed anew by each deletion and
  // emptied after its load; the list keeps its block between deletions.
  ArrayOfFields mDeletionKeys{0};
  // The key fields of the record a deletion takes out of the indexes, when
  // it found them (the table's fields, held by its record): empty, the
  // removal walks every field.
  std::span<I_Field* const> mDeletionKeyFields;
  // The keys that the records of DeleteRecordsWithTheirDependents leave,
  // by index, while it runs: they go together once the records are gone,
  // where one by one each key's search started again.
  struct DeletionKeys {
    struct OfIndex {
      I_Index* index;
      I_FieldEx* field;
      // A key of a signed whole type waits as its number; a null or a
      // ULLONG as a value.
      std::vector<I_Index::WholeKey> whole;
      std::vector<I_Index::RecordKey> keys;
    };
    std::vector<OfIndex> indexes;
    // Which fields give keys is asked at the first record: the batch's
    // records share one table whose fields and indexes stay as they are
    // until the keys go. Unbatched, every record's keys go at once.
    bool decided = false;
    bool batched = false;
    // Each field that gives a key, with the place of its index in `indexes`.
    std::vector<std::pair<I_FieldEx*, size_t>> keyed;
    // The record whose keys were taken last, 0 when none.
    uint32_t last = 0;
    // The keys of the record taken last go back out of the batch.
    void DropLast();
  };
  DeletionKeys* mDeletionBatch = nullptr;
  // Takes the record's keys into the batch: false, nothing taken, where one
  // of them must go at once.
  bool BatchDeletionKeys(uint32_t recID);
  // Lists in the batch the fields whose keys wait and their indexes: false,
  // nothing listed, where one key must go at once.
  bool ListBatchedIndexes(DeletionKeys& batch);
  // Removes the batched keys, which leave the batch.
  void RemoveBatchedKeys(DeletionKeys& batch);
  // While a change journal is current, each change of a record notes how
  // to take it back (faces/schema/change_journal.h): the record added, the
  // record about to go, the fields about to be written with their stored
  // values.
  void NoteAddedRecord(uint32_t recID);
  void NoteGoingRecord(uint32_t recID);
  void NoteWrittenValues(uint32_t recID, std::vector<I_FieldEx*> const& fields);
  // AddRecordBare at the id given (0: a free one).
  uint32_t AddRecordBareAt(uint32_t recID);
  // Clears the new record's lock word and adds its keys to the indexes;
  // when that fails the record goes again and the error goes on.
  void IndexAddedRecord(uint32_t recID);
  // Writes the changed fields of an existing record.
  void UpdateRecordCore(uint32_t recID, std::vector<I_FieldEx*> const& changed);
  // What the check of a whole set found once for all its records: the
  // positions of the changed fields and the constraints over them (null:
  // none).
  struct CheckedSetKeys {
    BitSet mPositions;
    smart_ptr<BitSet> mAffected;
  };
  // The same with the row-level update triggers around the write. A record
  // alone (no `checkedSet`) is checked after its before-trigger ran (the
  // constraints and the links may refuse it, then their follow-up runs); a
  // record of a checked set gets only the follow-up of its keys and links.
  // `given` is the caller's list of changed fields, which a before-trigger
  // may lengthen for this record.
  void UpdateRecordCore(uint32_t recID, std::vector<I_FieldEx*> const& given,
                        CheckedSetKeys const* checkedSet);
  // Tests every record of the set for deletability before any goes.
  void CheckRecordsDeletable(std::vector<uint32_t> const& records);
  // Every record id of the set (all records without one), ascending.
  std::vector<uint32_t> RecordIDsOf(smart_ptr<I_Set> const& set) const;
  // The values of every record move from `source` to `target`, converted.
  // On a failure the target's files go and the error passes.
  void MoveFieldData(Field_Imp& target, I_Field& source);
  // Takes out the column and the link a refused conversion made.
  void DiscardConvertedField(Field_Imp& target);
  // The converted column takes the field id `id` and the names of its files,
  // and its item replaces the old field's stored one; the old files stand
  // aside meanwhile. A failure puts the old field's files, index and item
  // back and passes on; the caller takes out the converted column.
  void SwitchToConvertedColumn(I_Field& source, Field_Imp& target, uint16_t id, uint16_t asideID);
  // The aside id of the next conversion that waits, once those that can no
  // longer get one are finished.
  uint16_t TakeAsideFieldID();
  // Puts back what the switch did, each step tried whatever failed before
  // it: whether all of it was put back.
  bool PutBackSwitchedColumn(I_Field& source, Field_Imp& target, uint16_t id, bool oldIndexGone,
                             bool targetRenamed, bool schemaChanged);
  // DropField's refusals, all before anything changes, then its warning to
  // the statements that read the table.
  void CheckFieldDroppable(I_Field& field);
  // What a conversion changed once the converted column took the old one's
  // place, for taking it back; for a kept drop (no converted column), what
  // the drop changed.
  struct SwitchedColumn {
    smart_ptr<I_Field> mOld{};
    smart_ptr<I_Field> mConverted{};
    uint16_t mID = 0;
    bool mKeepForeignKeys = false;
    std::vector<ConvertedFieldConstraint> mDropped{};
    bool mWasUnique = false;
    bool mWasIndexed = false;
    // The calculated fields that follow the old one, and the table's list
    // of calculated fields before.
    std::vector<I_Field*> mFollowing{};
    std::vector<smart_ptr<I_Field>> mCalculatedBefore{};
    // Whether the old column had files (set aside), and a stored item; of a
    // drop, whether its files went aside and its item may have gone.
    bool mOldFiles = false;
    bool mStored = false;
    // Whether the record holds the converted column; of a drop, whether the
    // field may have left the record.
    bool mReplaced = false;
    // The table's full-text indexes when some were dropped with the old
    // column's texts.
    std::vector<FtsCatalog::Definition> mFullText{};
    // The dropped field's place in the record.
    uint16_t mPosition = 0;
  };
  // Undoes a kept drop, each step tried whatever failed before it: whether
  // all of it was undone.
  bool PutBackDroppedColumn(SwitchedColumn& dropped);
  // The old field's flags come back with the constraints put back.
  void RestoreFlagsOfConvertedField(SwitchedColumn const& switched);
  // Undoes the conversion, last change first, each step tried whatever
  // failed before it: whether all of it was undone.
  bool PutBackConvertedColumn(SwitchedColumn& switched);
  void FinishNewestConversion();
  // Files under `asideID` that an earlier conversion could not remove.
  void ThrowOutAsideColumnFiles(uint16_t asideID);
  // Whether a stored column of the table has its data file in the volume.
  bool HasColumnFiles() const;
  // Whether the table's records live in files of the database's volumes.
  bool KeepsFilesInVolumes() const;
  // The files of the field a conversion replaced go, last of all.
  void ThrowOutReplacedColumn(I_Field& source);
  // Runs `check` with `converted` in `field`'s place, then puts `field` back;
  // a refusal also takes out the converted column.
  void CheckConvertedInPlace(I_Field& field, Field_Imp& converted,
                             std::function<void(I_Field& converted)> const& check);
  // A field whose creation was refused after it joined the table leaves
  // again with all it made: its link (when `linked`), its stored item,
  // its files and index, its place among the encrypted children and in the
  // record.
  void AbandonField(I_Field& field, bool linked);
  // The files of a field made on a table whose files exist; equal values
  // of a unique field refuse it as its unique constraint would.
  void CreateStorageOfNewField(I_FieldEx& field, I_FldStorage& storage);
  // Record-id walks of the storage kinds with records of their own.
  uint32_t StorageFirst();
  uint32_t StorageLast();
  uint32_t StorageNext();
  uint32_t StoragePrev();

  I_DatabaseEx* mDatabase;
  int32_t mId;
  ETableKind mKind;
  ETableStorageKind mStorageKind;
  EStorageType mStorageType;
  bool mAskedInMemory = false;
  FieldIdCounter mFieldIds;
  smart_ptr<Record_Imp> mRecord;
  smart_ptr<I_Storage> mStorage;
  std::vector<smart_ptr<I_Field>> mCalculated;
  // The conversions whose old columns' files wait aside
  // (ConvertFieldKeepingOld), oldest first.
  std::vector<SwitchedColumn> mSwitchedColumns;
  // Whether a field ever told NoteDeclaredNotNull: only then are the
  // record's values looked at for it.
  bool mHasDeclaredNotNull = false;
  // ERR_CONSTRAINT_NOT_NULL_VIOLATION for a declared NOT NULL field whose
  // current value is NULL: every field (null `changed`) or those given.
  void RefuseDeclaredNulls(std::vector<I_FieldEx*> const* changed) const;
  smart_ptr<Table> mSpareResult;
  uint32_t mDependents = 0;
  // Moved on under the engine lock, as every record change is made.
  uint64_t mDataChanges = 0;
  bool mForceRead = false;
  uint16_t mSystemFieldCount = 0;
  ConnectionRecIDs mLastAdded;
  mutable Table_Statistics mStatistics;
  // Made on first use; goes first when the table does.
  std::unique_ptr<FtsTableSide> mFullText;
  FtsTableSide& FullText();

  // ---- constraints
  void CheckConstraintName(I_Constraint& constraint) const;
  // Lists the constraint as an open lists it: after those of lower kinds;
  // among its kind, a stored one before those of the fields' flags, and
  // those in the order of their fields.
  void InsertInListOrder(smart_ptr<I_Constraint> const& constraint);
  bool ListsBefore(I_Constraint const& added, I_Constraint const& listed) const;
  void DropConstraintAt(uint16_t position, smart_ptr<I_Constraint> constraint);
  void RemoveConstraintAt(uint16_t position, I_Constraint& constraint);
  // A foreign key serves its field's index, which takes no index constraint
  // of its own while the key stands: the open lets go of the one its fields'
  // flags made before the key came back, and an index that stays after its
  // key goes gets one then, as the next open gives it.
  void LeaveIndexToForeignKey(I_Constraint const& key);
  void KeepIndexOfGoneKey(I_Constraint const& key);
  // A stored one-field key or index constraint of an always indexed field
  // takes the place of the constraint its flags made, as the open has it;
  // the flags' one comes back when a key goes (KeepIndexOfGoneKey).
  void LeaveFlagIndexToOwnConstraint(I_Constraint const& added);
  // Takes an index constraint that no record stores out of the list alone.
  void UnlistIndexConstraint(smart_ptr<I_Constraint> gone);
  // The constraints that stored items brought back, each kind in the order
  // of their items: the order the session made them in.
  void ListLoadedConstraintsInItemOrder();
  // Reorders the constraints that `takes` picks by `before`, each into the
  // place one of them had; the others stay where they are.
  void SortConstraintsInTheirPlaces(
      std::function<bool(I_Constraint const&)> const& takes,
      std::function<bool(I_Constraint const&, I_Constraint const&)> const& before);
  // Marks the matrix to be made again where it is next read: a table of many
  // columns, each adding a constraint, would otherwise make it once per
  // column over every constraint so far.
  void RebuildConstraintMatrix() const { mMatrixStale = true; }
  void BuildConstraintMatrix() const;
  // Makes the matrix again when it was marked so, or made for other fields
  // (one was created or dropped).
  void KeepMatrixOfCurrentFields() const;
  // Whether a field marked changed has a constraint: most changes write
  // none, and then need no set of the changed positions.
  bool DirtyFieldsHaveConstraints() const;
  bool get_IsSchemaLoading() const;
  // The table's schema-storage part; null for a table that keeps none.
  I_SchemaStorable_Impl* SchemaPart() const;

  NamedConstraints mConstraints;
  bool mConstraintRegistration = true;
  // While a field's flag constraint is named: its name need only be free in
  // the table, as in the open that makes it again.
  mutable bool mNamingFlagConstraint = false;
  bool mMatrixAlwaysCurrent = false;
  // The constraint/field matrix, by position from 1 (entry 0 unused): the
  // constraints that read each field, and the fields each constraint reads.
  mutable std::vector<smart_ptr<BitSet>> mConstraintsOfField;
  mutable std::vector<smart_ptr<BitSet>> mFieldsOfConstraint;
  // The fields the matrix was made for, in record order.
  mutable std::vector<I_Field const*> mMatrixFields;
  // Those of them that a constraint reads: asked on every change of a record.
  mutable std::vector<I_Field const*> mConstrainedFields;
  mutable bool mMatrixStale = false;

  // ---- indexes
  class IndexChangeLog;
  // Most fields have no index: the face asks its flags itself, without the
  // lock and the counted copies that the table's own questions would take.
  void AddRecordToIndex(uint32_t recID, EKeyValues values, Record_Imp::UserField const& field,
                        IndexChangeLog& log);
  void DeleteRecordFromIndex(uint32_t recID, EKeyValues values, uint16_t position, IndexChangeLog& log);
  void DeleteRecordFromIndex(uint32_t recID, EKeyValues values, I_Field* field, IndexChangeLog& log);
  void ChangeCompoundKeys(uint32_t recID, EKeyValues values, bool add, IndexChangeLog& log);
  // The keys of the fields' own indexes (marking the compound indexes that
  // contain them), then with MoveKeys also those of the compound indexes.
  void MoveFieldKeys(uint32_t recID, BitSet const* fields, EKeyValues values, bool add, IndexChangeLog& log);
  void MoveKeys(uint32_t recID, BitSet const* fields, EKeyValues values, bool add, IndexChangeLog& log);
  void MarkCompoundIndexesOfField(uint16_t position);
  uint32_t CompoundIndexPosition(I_Index const* index) const;
  void FillCompoundIndex(I_Index& index);
  // Makes the index's file anew and fills it from the records; the file
  // carries the build mark until the fill is on disk, so a crash part way
  // leaves an index known to need this again, never one that looks whole.
  void BuildCompoundIndex(Index_Imp& index);
  // A new compound index over the table's compound index file of that
  // number, neither created nor opened; a transient one's schema part keeps
  // nothing.
  smart_ptr<Index_Imp> MakeCompoundIndexAt(uint32_t filePosition, String const& name,
                                           std::vector<I_Field*> const& fields, bool unique, int32_t id,
                                           bool transient = false);
  smart_ptr<I_Index> MakeListedCompoundIndex(String const& name, std::vector<I_Field*> const& fields,
                                             bool unique, bool transient);
  // A file number that no transient index uses, counted down from the
  // highest, clear of the own indexes' numbers, which count up from 1 (in
  // the temporary volume too, for a temporary table or a read-only file).
  uint16_t FreeTransientIndexFile() const;
  // Throws out the transient index files of the table that a process which
  // ended before dropping its indexes left in the volume: the ones above
  // every number the schema's indexes may take.
  void GiveBackLeftTransientIndexFiles(TableStorage_Imp& storage);
  // Rebuilds the index listed at the position in the file of that position;
  // an index whose file went already leaves nothing to throw out.
  void MoveCompoundIndexTo(uint32_t position, bool throwOutOld = true);
  // Moves a new, stored compound index from the end of the list to the rank
  // of its item among the others' items; the index as listed afterwards.
  smart_ptr<I_Index> PlaceAtItemRank(smart_ptr<I_Index> const& index);
  // Makes the constraint that owns the listed index and adds it; a
  // registered one is also checked against the records and stored.
  void MakeOwningConstraint(smart_ptr<I_Index> const& index, String const& name, bool unique, bool temporary,
                            bool registered);
  bool get_FieldTakesPartInIndexes(I_Field const& field) const;

  bool mIndexChanges = true;
  std::vector<smart_ptr<I_Index>> mCompoundIndexes;
  // The file numbers of the transient compound indexes, which follow the
  // own ones in mCompoundIndexes in this order.
  std::vector<uint16_t> mTransientIndexFiles;
  // The compound index items the schema held when the table loaded.
  uint32_t mStoredCompoundIndexes = 0;
  bool mLeftTransientFilesChecked = false;
  // The compound indexes the current record change touches, by position.
  std::vector<bool> mAffectedCompoundIndexes;
  // ---- links
  // The links that the table takes part in, in the order they joined
  // (positions from 1), and their names in a map that compares them as the
  // database's identifiers compare. The table holds each link; a link holds
  // the table only as a back-pointer.
 public:
  uint32_t get_LinkCount() const override;
  smart_ptr<I_Link> get_Link(uint32_t position) const override;
  smart_ptr<I_Link> get_Link(const String& name) const override;
  // Refuses a link that does not join the table (xLinkError
  // ERR_LINK_WRONG_TABLE); a link already listed stays where it is.
  void AddLink(smart_ptr<I_Link> link) override;
  void RemoveLink(I_Link* link) override;
  void RenameLink(I_Link* link, const String& newName) override;
  // After the schema is read: the links joined in stored order, and a
  // record's deletion must walk them as the session that made them did.
  void PutLinksInMakingOrder();
  // After the links are read: the foreign keys, listed as their links came,
  // are checked in the order the session made them.
  void PutForeignKeysInMakingOrder();
  // The table goes: from the last link to the first, the database drops
  // the binary links and the links on values, and the ObjectPtr links that
  // point at the table from another table lose their target.
  virtual void DropLinks();
  // Whether link names compare case-sensitively; the map is rebuilt.
  void put_LinkNamesCaseSensitive(bool sensitive);
  // What a change of record `recID` asks of the links, in list order; the
  // caller holds the engine lock. The checks throw xLinkError
  // ERR_LINK_RESTRICT_VIOLATION naming the first link that refuses. After
  // each link's deletion rule the record is made current again when the
  // link's cascade moved the table away from it.
  void CheckLinksAllowDeletion(uint32_t recID);
  void CheckLinksAllowUpdate(uint32_t recID);
  void DeleteLinkedRecordsOfLinks(uint32_t recID);
  void UpdateLinkedRecordsOfLinks(uint32_t recID);
  // Before every record of the table goes.
  void DeleteAllLinkedRecordsOfLinks();

 private:
  // A listed link with its kernel face, cast once as it joins the list:
  // every record change walks the list, and the cast would cost more than
  // the walk.
  struct ListedLink {
    smart_ptr<I_Link> link;
    I_LinkEx* face;
  };
  std::vector<ListedLink> mLinks;
  std::unique_ptr<HashMap> mLinkNames;
  // ---- end of links

  // ---- key-value stores of the table (table_key_values.h): kept in
  // creation order; a record's pairs go with the record.
 public:
  uint32_t get_KeyValueCount() const override;
  smart_ptr<I_KeyValue> get_KeyValue(uint32_t position) const override;
  // Names compare without regard to case.
  smart_ptr<I_KeyValue> get_KeyValue(const String& name) const override;
  smart_ptr<I_KeyValue> GetKeyValueByID(int32_t id) const;
  smart_ptr<I_KeyValue> CreateKeyValue(const String& name) override;
  // Attributes: 2 compressed, 4 temporary (only and always for a temporary
  // table), 8 in memory.
  smart_ptr<I_KeyValue> CreateKeyValue(const String& name, uint64_t attributes);
  void DropKeyValue(smart_ptr<I_KeyValue> keyValue) override;
  // Every store, the last first.
  void DropKeyValues();
  int32_t MakeKeyValueID(bool temporary);
  // Removes the pairs of the record from every store.
  void DeleteRecordKeyValues(uint32_t recID);
  // Makes the stores stored below the table's schema item again.
  void LoadKeyValues();
  // Closes every store (the database closes; the table stays).
  void CloseKeyValues();

 private:
  OwnedKeyValues mKeyValues{"table", "."};
  // ---- diagnose
 public:
  // Checks that the header counts, the fields, the links and the field,
  // compound and full-text indexes agree with the stored data (the
  // constraints too at VeryHigh); true when no problem was found. A result
  // table is not checked. The report goes to the stream, or to a text file
  // at the location (a path the caller may write to); without either the
  // checks still decide the result. Failures of a step are reported and
  // make the result false, never an exception.
  bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel verbosity);
  bool DiagnoseStream(I_OStream* stream, EVerboseLevel verbosity) override;
  bool DiagnoseWithExplain(smart_ptr<I_Location> location, EVerboseLevel verbosity, Node_Explain* explain);
  bool DiagnoseStreamWithExplain(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain);
  // The single checks, without a report.
  bool DiagnoseTableHeader() { return DiagnoseTableHeader(nullptr); }
  bool DiagnoseLinks() { return DiagnoseLinks(nullptr, kVerbose_None); }
  bool DiagnoseIndexes() { return DiagnoseIndexes(nullptr, kVerbose_None, nullptr); }
  // One index of the table's full-text definitions (as its catalog lists
  // them): no later definition covers byte for byte the same fields, the
  // installed engine accepts its analyzer policy (without an engine this
  // passes), every field exists and holds text, and its files are found
  // while the table has records; framed in the report by a header and a
  // verdict and in the EXPLAIN tree by a "Table.FtsIndex" entry below
  // `explain`. Every check runs; the answer is whether all passed.
  bool DiagnoseFtsIndex(std::vector<FtsCatalog::Definition> const& definitions, size_t position,
                        I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain);

 private:
  bool DiagnoseTableHeader(I_OStream* stream);
  bool DiagnoseLinks(I_OStream* stream, EVerboseLevel verbosity);
  bool DiagnoseIndexes(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain);
  // The field index at the user position; false also ends the walk over
  // the fields (`stop`) where the report cannot say more.
  bool DiagnoseFieldIndex(uint16_t position, I_OStream* stream, EVerboseLevel verbosity, bool& stop,
                          Node_Explain* explain);
  bool DiagnoseCompoundIndexes(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain);
  bool DiagnoseFtsIndexes(I_OStream* stream, EVerboseLevel verbosity, Node_Explain* explain);
  // ---- reloading constraints and compound indexes at open
 private:
  // The stored constraint and compound-index items below the table's item,
  // after its fields and storage; a foreign key comes back with its link.
  void LoadConstraintItems(Schema_OnSysTables const& store, uint32_t item);
  void LoadCompoundIndexItems(Schema_OnSysTables const& store, uint32_t item);
  // A loaded constraint takes its stored item and the user's properties.
  void AdoptConstraintItem(I_Constraint* constraint, int32_t itemID);
  // Check items (id, name) waiting for LoadDeferredChecks.
  std::vector<std::pair<int32_t, String>> mDeferredChecks;
  // ---- triggers, set-wise update, truncation and record locks
 public:
  // Twelve trigger slots, one per event (insert, update, delete), time
  // (before, after) and level (row, statement). The slot of one event bit;
  // null for any other event, for another time, or when empty.
  smart_ptr<I_Trigger> get_Trigger(uint16_t event, TriggeredTime time, bool forEachRow) const override;
  // The occupied slots, 0 to 12.
  uint32_t get_TriggerCount() const override;
  // Whether any slot is occupied: asked around every record change, most of
  // them on tables without triggers.
  bool get_HasAnyTrigger() const { return mOccupiedSlots != 0; }
  // Refuses, before any slot changes, a trigger the table cannot take: an
  // unknown or instead-of time (ERR_TRIGGER_TIME), a slot of its level
  // already taken (ERR_TRIGGER_EXISTS), an event other than insert, update
  // and delete (ERR_TRIGGER_ACTION).
  void CheckTrigger(I_Trigger& trigger) const override;
  // Fills the trigger's slots and records it as used by the table.
  void AddTrigger(smart_ptr<I_Trigger> trigger) override;
  // Empties the slots of the trigger's events, time and level (whatever
  // they hold) and forgets it as used.
  void RemoveTrigger(I_Trigger* trigger) override;
  // put_IsActive on the trigger of every occupied slot, once per slot.
  void EnableTriggers(bool on) override;
  // Stores the trigger (set) or nothing in the slots of its events, time
  // and level; other times touch nothing.
  void PutTriggerSlots(smart_ptr<I_Trigger> const& trigger, bool set);
  // The row-level insert triggers around AddRecordNoTriggers, and UpdateRecord
  // without its statement-level triggers; the caller holds the lock.
  uint32_t AddRecordWithRowTriggers();
  void UpdateRecordWithRowTriggers(uint32_t recID);
  // The table's storage, then the database's, are flushed.
  void Flush() override;

  // Record locks, by connection id (`owner`). A write lock needs an owner:
  // owner 0 is refused with xInternalError ERR_INTERNAL_INVALID_PARAMETER,
  // and so is an owner when every owner slot of the lock words is taken.
  // A refused lock answers the conflict and leaves the locks as they were.
  std::unique_ptr<LockConflict> LockRecord(uint32_t recID, ELockKind kind, uint32_t owner) override;
  bool UnlockRecord(uint32_t recID, uint32_t owner) override;
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(I_Set const* set, uint32_t owner) override;
  bool get_IsRecordFreeToLock(uint32_t recID) override;
  smart_ptr<I_Set> LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  uint32_t get_RecordLockKind(uint32_t recID) override;
  bool get_HasRecordLocks() override;

 protected:
  // Fires the slot of the event, time and level; nothing when it is empty.
  void FireTrigger(uint16_t event, TriggeredTime time, bool forEachRow, uint32_t recID);
  bool get_HasTrigger(uint16_t event, TriggeredTime time, bool forEachRow) const;

 private:
  void CheckAllRecordsUpdatable(std::span<uint32_t const> records, BitSet const& changed,
                                BitSet const& affected);
  void FollowUpCheckedSetUpdate(uint32_t recID, CheckedSetKeys const& keys);
  // Fires the row-level update trigger of the time for the record, the
  // fields its body reads made ready first.
  void FireRowUpdateTrigger(TriggeredTime time, uint32_t recID, std::vector<I_FieldEx*> const& changed);
  // Fires a row-level trigger; a BEFORE one of an insert or update refuses
  // every change of this table while it runs (CheckChangePreconditions).
  void FireRowTrigger(I_Trigger& trigger, TriggeredTime time, uint16_t event, uint32_t recID, bool recompile);
  // Fires a trigger before a change whose body may change this table (one
  // of a statement, or a row's before its deletion): the caller's current
  // record comes back after it as the caller left it, a record to update
  // as it is stored now with the caller's changes.
  void FireKeepingCurrentRecord(I_Trigger& trigger, uint16_t event, uint32_t recID, bool recompile);
  // Fires a trigger that follows a change, when the caller's current record
  // is a stored one: a body that changed this table, or loaded other
  // records into the buffer, leaves that record current as it is stored
  // now, read again.
  void FireOverStoredRecord(I_Trigger& trigger, uint32_t recID, bool recompile);
  // The fields a prepared row-level trigger reads as NEW hold the record's
  // stored values, those it reads as OLD keep them as their old values;
  // the fields in `changed` keep both as the change made them. Once the
  // change is `written`, the calculated fields keep the old values read
  // before the write (KeepOldCalculatedValues).
  void ReadyFieldsForRowTrigger(I_Trigger const& trigger, uint32_t recID,
                                std::vector<I_FieldEx*> const& changed, bool written);
  // Before a write that a row-level after-update trigger follows.
  void KeepOldCalculatedValues(uint32_t recID, std::vector<I_FieldEx*> const& changed);
  // Makes the record current before its row delete triggers fire, its
  // stored values loaded as current and as old values.
  void LoadGoingRecord(uint32_t recID);
  // Tells the table's full-text indexes of one record's change; a table
  // known to have none returns at once (defined inline where the record
  // changes are made).
  void TellFullText(uint32_t recID, uint8_t change);
  void TellFullTextIndexes(uint32_t recID, uint8_t change);
  // The lock words, made (all free) on first need when `make`; null for a
  // table whose storage keeps no lock file.
  RecordLocker* Locker(bool make);
  // Owner 0 and owners without a slot cannot hold a write lock.
  static void CheckLockOwner(ELockKind kind, uint32_t owner);
  // The lock file keeps no word past the physical record count.
  void TrimLockWords();

  static constexpr size_t kTriggerSlotCount = 12;
  std::array<smart_ptr<I_Trigger>, kTriggerSlotCount> mTriggerSlots;
  // The slots that hold a trigger: asked by every change of a record.
  uint32_t mOccupiedSlots = 0;
  // The BEFORE INSERT or UPDATE row trigger running now: the record buffer
  // holds the row it is preparing, which a change of this table from its
  // body would overwrite. Null when none runs.
  I_Trigger* mPreparingRow = nullptr;
  std::unique_ptr<RecordLocker> mLocker;
  // ---- end of triggers, set-wise update, truncation and record locks

  // ---- the table's key: its fields' files follow it; fields made with it
 public:
  void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
  void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  uint32_t get_EncryptionAttributeRow(uint32_t which) const override;
  I_FieldEx* CreateFieldEx(String const& name, uint32_t typeCode, uint16_t flags,
                           smart_ptr<I_PropertyContainer> options) override;
  void PassEncryptionToField(I_Field* field) override;
  // Whether the database's volumes hold their data in the other byte order.
  bool get_NeedSwap() const override;

 protected:
  void CommitKeyChange() override;

 private:
  // A temporary table, or one in memory, keeps its bytes clear whatever key it shares.
  bool get_KeepsBytesClear() const;

  // ---- the constraints of the fields' flags
 public:
  // At open: each field whose Unique or Indexed flag no loaded constraint
  // stands for yet gets its flag constraint again.
  void CreateFlagConstraintsOfFields();
  // After a rename of the table or of a field: the flag constraints take
  // the names, and the places, that the next open gives them.
  void RenameConstraintsOfFieldFlags();

  // ---- selection with EXPLAIN, dumps and text exchange (table_exchange.cpp)
 public:
  // InvertSelection, with an entry of kind "Table" added to the tree when one
  // is given: the table's name, the times, "InvertSelection" and the count.
  smart_ptr<I_RowSet> InvertSelectionExplained(smart_ptr<I_Set> const& set, Node_Explain* explain) const;
  // Through the database's DumpTable and LoadTableDump; a table of no
  // database refuses. The load runs with the triggers silent.
  void Dump(smart_ptr<I_Location> location, uint8_t format, EDumpData content, bool formatFlag,
            OS_Type lineEnds, char const* encoding);
  void LoadDump(smart_ptr<I_Location> location, uint8_t format, char const* encoding);
  // The records through the exporter of the format (zkernel/maintenance/exchange); the number written.
  uint32_t Export(uint32_t format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> properties);
  // Delimited text into the table, with the triggers silent and the result's
  // lists installed for the warnings; the location must exist. At most
  // `maxRecords` records (0: no limit). The caller's properties stay as given.
  smart_ptr<ImportResult> Import(uint16_t options, uint32_t format, smart_ptr<I_Location> location,
                                 smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords);
  uint32_t Import(uint32_t format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> properties,
                  uint32_t maxRecords);

 private:
  // Each trigger of the slots once.
  std::vector<smart_ptr<I_Trigger>> TriggersOfSlots() const;

  // ---- the static flag and the locale of the calculated fields
 public:
  // Made while its database was not open (declared in code before the
  // open), or marked so by the loader; a table of no database is static.
  bool get_IsStatic() const { return mIsStatic; }
  void put_IsStatic(bool isStatic) { mIsStatic = isStatic; }

 protected:
  // The calculated fields compile their formulas again under the new
  // locale and collation settings.
  void OnLocaleChanged() override;
  bool get_IsDeclaredStatic() const override { return mIsStatic; }

 private:
  bool mIsStatic = true;

  // ---- constraint names held in the database's register
 private:
  // Null for a table of no database.
  ConstraintNames* DatabaseConstraintNames() const;
  // The table holds the name, also beside other tables that do: the name
  // of a flag constraint, or of a schema stored before names were unique in
  // the whole database, stays taken while any of them carries it.
  void HoldConstraintName(String const& name);
  void ReleaseConstraintName(String const& name);

  // ---- record locks through the formulas of calculated fields
 public:
  // As LockRecords and UnlockRecords, after the records that the compiled
  // formulas of the calculated fields read in other tables (through links
  // and pointers): a conflict there is the answer, and this table's records
  // are then not locked. The unlock answers false when any part did.
  std::unique_ptr<LockConflict> LockRecordsWithCalculated(I_Set const* set, ELockKind kind, uint32_t owner);
  bool UnlockRecordsWithCalculated(I_Set const* set, uint32_t owner);
  std::unique_ptr<LockConflict> LockRecordsOfCalculatedFields(I_Set const* set, ELockKind kind,
                                                              uint32_t owner);
  bool UnlockRecordsOfCalculatedFields(I_Set const* set, uint32_t owner);
};

}  // namespace tqr
