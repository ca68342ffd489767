// The kernel-side face of a table: what fields, the database object and the
// storages ask of a table beyond the public interface. Tables answer it to
// QueryInterface; the kernel holds the global engine lock when calling it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "zkernel/faces/schema/i_record.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/storage/files/record_locks.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class FtsManager;
class I_DatabaseEx;
class I_FieldEx;
class Record_Imp;
class Statistics;
struct FtsManifestState;

// The table's field identifiers: a 16-bit counter that hands out its value
// and steps on. 0xFFFF is never handed out: from there on the counter
// answers 0, "no identifier", and stays.
class FieldIdCounter {
 public:
  static constexpr uint16_t kExhausted = 0xFFFF;

  explicit FieldIdCounter(uint16_t next = 1) : mNext(next) {}
  uint16_t Take() { return mNext == kExhausted ? 0 : mNext++; }
  // The value the next Take answers (or kExhausted); kept with the table's
  // definition so that identifiers are never reused.
  uint16_t get_Next() const { return mNext; }
  void put_Next(uint16_t next) { mNext = next; }

 private:
  uint16_t mNext;
};

class I_TableEx : public I_Table {
 public:
  static constexpr uint32_t kInterfaceId = kIID_TableEx;

  // Negative for a temporary table.
  virtual int32_t get_ID() const = 0;
  virtual bool get_IsTemporary() const = 0;
  virtual bool get_IsSystem() const = 0;
  // True for a table that shows records of another table.
  virtual bool get_IsIndirect() const = 0;
  // The owning database, no reference added; null for a table without one.
  virtual I_Database* get_DatabasePtr() const = 0;

  // The next field identifier (see FieldIdCounter): 0 once they are spent.
  virtual uint16_t TakeNextFieldID() = 0;
  // Enters a field into the table's list of fields (and so its record
  // buffer); a field already there stays where it is.
  virtual void RegisterField(smart_ptr<I_Field> field) = 0;
  virtual void UnregisterField(I_Field const* field) = 0;
  // The field at a user position from 1 (behind the system fields), no
  // reference added; null outside.
  virtual I_Field* get_FieldPtr(uint16_t position) const = 0;
  // Throws when the field may not change: when a compound index of the
  // table includes it (an index error, compound index exists).
  virtual void CheckFieldModification(I_Field const* field) const = 0;

  // The buffer the table's fields share; lives as long as the table.
  virtual Record_Imp* get_Record() const = 0;
  virtual smart_ptr<I_Storage> get_TableStorage() const = 0;
  virtual ETableStorageKind get_StorageKind() const = 0;
  virtual EStorageType get_StorageType() const = 0;
  // Set when the table was set up while its database was closed; a soft
  // close of the database leaves such tables open.
  virtual uint8_t get_StorageFlag() const = 0;
  virtual uint32_t get_RecordCount() const = 0;
  // The highest record id in use; 0 without records.
  virtual uint32_t get_PhysicalRecordCount() const = 0;
  virtual bool get_RecordExists(uint32_t record) const = 0;

  // The table's definition in its database's schema: 0 while not stored.
  virtual uint32_t get_SchemaID() const = 0;
  // The stored-structure flag of the table's schema-storage part, which a
  // field copies when it joins the table.
  virtual uint8_t get_StoredStructureFlag() const = 0;
  // A user type of the table's database by its id; null when absent.
  virtual smart_ptr<I_Type> get_TypeByID(uint32_t typeId) const = 0;
  // The client of that id is gone: the table drops what it kept for it.
  virtual void ForgetClient(uint32_t clientId) = 0;

  // The operations below came later than the first face. Their bodies answer
  // as a table without records, links or locks would; an operation that
  // must change or produce something throws xFeatureError, so that a table
  // which does not give it never reports a change it did not make.

  // Raises xTableError ERR_TABLE_RECORD_NOT_FOUND (the record id in
  // decimal, the table's name) when the record does not exist.
  void CheckRecordExists(uint32_t record) const {
    if (get_RecordExists(record)) return;
    String id;
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, id.setULLong(record).c_str(), get_Name().c_str());
  }

  // Navigation: the current record, 0 when none.
  virtual uint32_t get_RecID() const { return 0; }
  // Makes the record current and answers true; false leaves the current
  // record as it was.
  virtual bool put_RecID(uint32_t /*record*/) { return false; }
  virtual bool LastRecord() { return false; }
  virtual bool PrevRecord() { return false; }
  // Before the first record: no record is current.
  virtual bool get_BOF() const { return get_RecID() == 0; }
  // Moved past the last record.
  virtual bool get_EOF() const { return false; }

  virtual void put_Name(const String& /*name*/) { NotSupported_("put_Name"); }
  // The current record as an OID: the table id in the high 32 bits, the
  // record id in the low ones.
  virtual uint64_t get_OID() const {
    return (static_cast<uint64_t>(static_cast<uint32_t>(get_ID())) << 32) | get_RecID();
  }
  // Clears the current record and answers false.
  virtual bool put_OID(uint64_t /*oid*/) { return put_RecID(0); }
  // How many system fields (RecID, OID) stand before the user's: 0 to 2.
  virtual uint16_t get_SystemFieldCount() const { return 0; }
  // The record id the calling connection added last; 0 when none.
  virtual uint32_t get_LastAddedRecID() { return 0; }
  // The connection is gone: its last-added record id is forgotten.
  virtual void ForgetClientLastAdded(uint32_t /*connection*/) {}
  // No limit, whatever is put; no record buffer size, whatever is put.
  virtual uint32_t get_MaxRecordCount() const { return 0xFFFFFFFF; }
  virtual void put_MaxRecordCount(uint32_t /*count*/) {}
  virtual uint32_t get_RecordBufferSize() const { return 0; }
  virtual void put_RecordBufferSize(uint32_t /*size*/) {}
  // A table of the native engine.
  virtual bool get_IsNative() const { return false; }
  // Whether indirect tables are built over this one, and their count.
  virtual bool get_IsIndirectlyUsed() const { return false; }
  virtual void put_IndirectUse(bool /*add*/) {}
  // A new reference to the owning database; null without one.
  virtual smart_ptr<I_Database> get_Database() const { return {}; }
  // The owning database's kernel face, no reference added; null without one.
  virtual I_DatabaseEx* get_DatabaseEx() const { return nullptr; }
  // The database goes away before the table: the table forgets it.
  virtual void OnDatabaseDestroy() {}
  // Bytes the table's files hold.
  virtual uint64_t get_Size() const { return 0; }
  // The table's counters; null for a table that keeps none.
  virtual Statistics* get_Statistics() const { return nullptr; }

  // Fields by name (compared as the table's names compare) and by id; a new
  // reference, or null.
  virtual smart_ptr<I_Field> get_FieldByName(const String& /*name*/) const { return {}; }
  virtual smart_ptr<I_Field> GetFieldByID(uint16_t /*id*/) const { return {}; }
  // The same without a reference added, for callers that hold the engine
  // lock; a miss warns when the thread's warnings are on. FieldAt takes a
  // user position from 1.
  virtual I_Field* FindField(const String& /*name*/) const { return nullptr; }
  virtual I_Field* FieldAt(uint16_t position) const { return get_FieldPtr(position); }
  virtual I_Field* FindFieldByID(uint16_t /*id*/) const { return nullptr; }
  // A new field id (1, 2, ...); 0 once they are spent.
  virtual uint16_t MakeFieldID() { return TakeNextFieldID(); }
  // Raises xFieldError ERR_FIELD_NAME_NOT_UNIQUE when two field names are
  // equal under the case rule.
  virtual void CheckFieldNamesUnique(bool /*caseSensitive*/) const {}
  // The record buffer's list of fields, no reference added; null without one.
  virtual ArrayOfFields const* get_Fields() const { return nullptr; }
  virtual void DropField(smart_ptr<I_Field> /*field*/) { NotSupported_("DropField"); }
  // Raises xFieldError ERR_FIELD_NAME_NOT_UNIQUE (with the name) when a
  // field of the table bears the name.
  virtual void CheckFieldNameIsUnique(const String& /*name*/) const {}
  // Whether field names compare case-sensitively (by default they do not).
  virtual void put_FieldNamesCaseSensitive(bool /*sensitive*/) {}

  virtual uint32_t get_LinkCount() const { return 0; }
  virtual smart_ptr<I_Link> get_Link(uint32_t /*position*/) const { return {}; }
  virtual smart_ptr<I_Link> get_Link(const String& /*name*/) const { return {}; }
  // The links that join the table enter and leave its list through these;
  // a table that keeps no list of links passes them by. RenameLink comes
  // before the link takes its new name.
  virtual void AddLink(smart_ptr<I_Link> /*link*/) {}
  virtual void RemoveLink(I_Link* /*link*/) {}
  virtual void RenameLink(I_Link* /*link*/, const String& /*newName*/) {}
  virtual uint32_t get_KeyValueCount() const { return 0; }
  virtual smart_ptr<I_KeyValue> get_KeyValue(uint32_t /*position*/) const { return {}; }
  virtual smart_ptr<I_KeyValue> get_KeyValue(const String& /*name*/) const { return {}; }
  virtual smart_ptr<I_KeyValue> CreateKeyValue(const String& /*name*/) { NotSupported_("CreateKeyValue"); }
  virtual void DropKeyValue(smart_ptr<I_KeyValue> /*keyValue*/) { NotSupported_("DropKeyValue"); }

  // Record changes: the current record, or all of them.
  virtual void UpdateRecord() { NotSupported_("UpdateRecord"); }
  virtual void DeleteRecord() { NotSupported_("DeleteRecord"); }
  virtual void UpdateAllRecords() { NotSupported_("UpdateAllRecords"); }
  virtual void DeleteAllRecords() { NotSupported_("DeleteAllRecords"); }
  virtual void Truncate() { NotSupported_("Truncate"); }
  virtual void Flush() {}
  // A count that every add, delete and write of the table's stored records
  // moves on (never back): a reader that loaded a record under one count
  // still holds its stored values while the count stays. Writers beside the
  // table's own record paths (link rules, background tasks) move it through
  // NoteDataChange.
  virtual uint64_t get_DataChanges() const { return 0; }
  virtual void NoteDataChange() {}

  // Every record, or none, as a new row set; null when the table cannot say.
  virtual smart_ptr<I_RowSet> SelectAllRecords() const { return {}; }
  virtual smart_ptr<I_RowSet> SelectNoneRecords() const { return {}; }

  // Record locks for the connection `owner` (see RecordLocker). The lock
  // operations answer null when granted, else the record that was refused
  // after the call's own changes were undone.
  virtual std::unique_ptr<LockConflict> LockRecord(uint32_t /*record*/, ELockKind /*kind*/,
                                                   uint32_t /*owner*/) {
    NotSupported_("LockRecord");
  }
  virtual bool UnlockRecord(uint32_t /*record*/, uint32_t /*owner*/) { return true; }
  // With no set: every record of the table.
  virtual std::unique_ptr<LockConflict> LockRecords(I_Set const* /*set*/, ELockKind /*kind*/,
                                                    uint32_t /*owner*/) {
    NotSupported_("LockRecords");
  }
  virtual bool UnlockRecords(I_Set const* /*set*/, uint32_t /*owner*/) { return true; }
  // Whether no reader holds the record, so that it may be write-locked.
  virtual bool get_IsRecordFreeToLock(uint32_t /*record*/) { return true; }
  // The records of the set that stand in the way of such a lock, or null.
  virtual smart_ptr<I_Set> LockedRecords(I_Set const* /*set*/, ELockKind /*kind*/, uint32_t /*owner*/) {
    return {};
  }
  // The lock mode of the record (lock_word::Mode); 0 when free.
  virtual uint32_t get_RecordLockKind(uint32_t /*record*/) { return 0; }
  virtual bool get_HasRecordLocks() { return false; }

  // ---- triggers: the slots a table's record changes fire (see Table). A
  // table without slots holds no trigger and takes none.
  virtual smart_ptr<I_Trigger> get_Trigger(uint16_t /*event*/, TriggeredTime /*time*/,
                                           bool /*forEachRow*/) const {
    return {};
  }
  virtual uint32_t get_TriggerCount() const { return 0; }
  virtual void CheckTrigger(I_Trigger& /*trigger*/) const { NotSupported_("CheckTrigger"); }
  virtual void AddTrigger(smart_ptr<I_Trigger> /*trigger*/) { NotSupported_("AddTrigger"); }
  virtual void RemoveTrigger(I_Trigger* /*trigger*/) { NotSupported_("RemoveTrigger"); }
  virtual void EnableTriggers(bool /*on*/) {}

 private:
  [[noreturn]] void NotSupported_(const char* operation) const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, operation);
  }

  // ---- table diagnose
 public:
  // Whether the table's stored data is sound, with a report written to the
  // stream (none: no report). A table that keeps no data of its own is sound.
  virtual bool DiagnoseStream(I_OStream* /*stream*/, EVerboseLevel /*verbosity*/) { return true; }

  // ---- fields made with the table's key
  // CreateField's field as its kernel face, which the table's record holds;
  // null when it has none.
  virtual I_FieldEx* CreateFieldEx(String const& /*name*/, uint32_t /*typeCode*/, uint16_t /*flags*/,
                                   smart_ptr<I_PropertyContainer> /*options*/) {
    NotSupported_("CreateFieldEx");
  }
  // The field shares the table's key from now on (nothing for a field
  // without an encryption face).
  virtual void PassEncryptionToField(I_Field* /*field*/) {}

  // ---- full-text (zkernel/catalog/fulltext/fts_table_hooks.h). `keep` names the
  // manager doing the work, which a reset leaves in place. A table that
  // keeps no store of its own answers as below: no store state, no indexes
  // and no manager, and the cache and reset operations do nothing.
  // The state of the table's embedded full-text store, made on first use.
  virtual FtsManifestState* Fts_GetManifestState() { return nullptr; }
  // Whether the table's full-text catalog lists an index; cached.
  virtual bool Fts_HasIndexes() { return false; }
  // The table's own full-text manager, made on first use with its indexes.
  virtual std::shared_ptr<FtsManager> Fts_GetMaintenanceManager() {
    throw std::logic_error("Fts_GetMaintenanceManager not supported");
  }
  virtual bool Fts_HasMaintenanceManager() const { return false; }
  // A reset of the manager (as below), then the cached answer is unknown.
  virtual void Fts_InvalidateIndexCache(FtsManager const* /*keep*/) {}
  // A reset of the manager, then the cached answer is `value`.
  virtual void Fts_SetIndexCache(bool /*value*/, FtsManager const* /*keep*/) {}
  // The table's own manager, unless it is `keep`, is flushed (its errors
  // ignored) and let go.
  virtual void Fts_ResetMaintenanceManager(FtsManager const* /*keep*/) {}
  // The storage closes: the manager goes as in a reset, the store's files
  // close and its state is forgotten, to be read again on next use.
  virtual void Fts_ReleaseStore() {}
};

}  // namespace tqr
