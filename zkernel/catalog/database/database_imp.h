// The database object: the root of a native database. It owns the database
// storage, works through the kernel's four page caches or four of its own,
// keeps every collection of schema objects with their name maps, the
// identifier counters, the settings and the per-client state. The public
// operations (those of I_Database) take the global engine lock for their
// whole run; the kernel-side ones expect the caller to hold it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "zkernel/base/context/rec_id_value.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_collection.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/dt_format.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

class I_LinkEx;
class Node_Explain;
class Table;
class ZBlob;
class ZObjectPtr;
struct FormatSteps;

// The engine lock held from the last Release to the end of destruction: the
// first base of the database, so that it goes last.
class DatabaseDestructionLock {
 protected:
  DatabaseDestructionLock() = default;
  ~DatabaseDestructionLock() = default;
  void TakeForDestruction() const { mHeld.emplace(); }

 private:
  mutable std::optional<StGlobalEngineLock> mHeld;
};

// Counting is left to Database.
class Database_imp : private DatabaseDestructionLock,
                     public I_DatabaseEx,
                     public Localizable_Imp,
                     public Encryptable_Imp,
                     public I_SchemaStorable_Impl,
                     public ForeignPlugin_imp,
                     public noncopyable,
                     public I_DatabaseStorageOwner,
                     public I_SchemaLoadingState {
 public:
  // Next-identifier counters: permanent ones count up from 1, temporary
  // ones down from -1.
  enum ECounter : uint32_t {
    kIndStyle,
    kIndex,
    kIndexTmp,
    kKeyValue,
    kKeyValueTmp,
    kLink,
    kLinkTmp,
    kTable,
    kTableTmp,
    kTrigger,
    kType,
    kView,
    kSequence,
    kSequenceTmp,
    kProcedure,
    kUDF_Aggr,
    kCounterCount
  };

  Database_imp(EStorageType storageType, bool privateCaches);
  ~Database_imp() override;

  // I_Database.
  smart_ptr<I_Type> CreateType(const String& name, uint32_t kind) override;
  void DropType(smart_ptr<I_Type> type) override;
  bool get_IsOpen() const override;
  void Close() override;
  bool get_IsRemote() const override { return mIsRemote; }
  const String& get_Name() const override;
  smart_ptr<I_Location> get_Location() const override;
  DTFormat* get_DTFormat() const override;
  uint32_t get_TypeCount() const override;
  smart_ptr<I_Type> get_Type(uint32_t position) const override;
  smart_ptr<I_Type> get_Type(const String& name) const override;
  const ArrayOfTables* get_Tables() const override { return mTables.get_Array(); }
  const ArrayOfLinks* get_Links() const override { return mLinks.get_Array(); }
  const ArrayOfKeyValues* get_KeyValues() const override { return mKeyValues.get_Array(); }
  const ArrayOfIndexStyles* get_IndexStyles() const override { return mIndexStyles.get_Array(); }
  smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                 uint32_t tableClass) override;
  void DropTable(smart_ptr<I_Table> table) override;

  bool get_Exists() const override;
  void ThrowOut() override;
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) override;
  void put_Location(smart_ptr<I_Location> location) override;
  DbMode get_Mode() const override;
  void put_Mode(DbMode mode) override;
  uint32_t get_SegmentSize() const override;
  void put_SegmentSize(uint32_t size) override;
  uint64_t get_Size() const override;
  bool get_BigEndian() const override;
  void put_BigEndian(bool bigEndian) override;
  void SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) override;

  uint32_t get_IndexCount() const override;
  uint32_t get_TableCount() const override;
  smart_ptr<I_Table> get_Table(uint32_t position) const override;
  smart_ptr<I_Table> get_Table(const String& name) const override;
  smart_ptr<I_Table> GetTableByID(int32_t id) const override;
  uint32_t get_LinkCount() const override;
  smart_ptr<I_Link> get_Link(uint32_t position) const override;
  smart_ptr<I_Link> get_Link(const String& name) const override;
  smart_ptr<I_Link> GetLinkByID(int32_t id) const override;
  uint32_t get_KeyValueCount() const override;
  smart_ptr<I_KeyValue> get_KeyValue(uint32_t position) const override;
  smart_ptr<I_KeyValue> get_KeyValue(const String& name) const override;
  smart_ptr<I_KeyValue> GetKeyValueByID(int32_t id) const override;
  smart_ptr<I_Type> GetTypeByID(int32_t id) const override;

  EDateFormat get_DateFormat() const override;
  void put_DateFormat(EDateFormat format) override;
  char16_t get_DateSep() const override;
  void put_DateSep(char16_t separator) override;
  char16_t get_TimeSep() const override;
  void put_TimeSep(char16_t separator) override;
  uint16_t get_CenturyBound() const override;
  void put_CenturyBound(uint16_t bound) override;
  int32_t get_Century1() const override;
  void put_Century1(int32_t century) override;
  int32_t get_Century2() const override;
  void put_Century2(int32_t century) override;
  DTFormat get_DateTimeFormat() const override;
  uint16_t get_SchemaVersion() const override;
  void put_SchemaVersion(uint16_t version) override;
  smart_ptr<I_Value> CreateValue(uint32_t typeCode, uint16_t flags, I_Field* field) const override;
  uint32_t get_LastInserted_RecID() const override;
  smart_ptr<DatabaseAnchor> get_Anchor() const override { return mAnchor; }

  // I_DatabaseEx.
  void Create() override;
  void CreateUnlessExists() override;
  void Open() override;
  void Flush() override;

  smart_ptr<I_Location> get_JournalFolder() const override;
  void put_JournalFolder(smart_ptr<I_Location> folder) override;
  bool get_Journaled() const override;
  void put_Journaled(bool journaled) override;
  bool get_RolledBack() const override { return mRolledBack != 0; }
  bool CheckRollback() const override;

  using I_DatabaseEx::LoadDump;
  void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint32_t kind,
                char const* encoding) override;
  void CloneDB(smart_ptr<I_Location> target, bool flag) override;
  void CloneDB(smart_ptr<I_Database> target, bool flag) override;
  void DumpWithDataFile(smart_ptr<I_Location> dump, smart_ptr<I_Location> data, uint32_t kind,
                        uint32_t content, int32_t inlineMaximum, bool externalizeStrings,
                        char const* encoding) override;
  void LoadDumpInPlace(smart_ptr<I_Location> database, smart_ptr<I_Location> dump, uint32_t kind,
                       char const* encoding) override;
  void Compact() override;
  void Defragment() override;
  // Passes the flag to every trigger of the database (each trigger's
  // put_IsActive); a dump load switches them off while it runs.
  void EnableTriggers(bool on);

  smart_ptr<I_Link> CreateLink(String const& name, uint32_t kind, smart_ptr<PropertyContainer> properties,
                               bool temporary, uint32_t extra) override;
  void DropLink(smart_ptr<I_Link> link) override;

  void CheckDatabaseTrigger(I_Trigger const& trigger) const override;
  void RegisterDatabaseTrigger(smart_ptr<I_Trigger> trigger) override;
  void UnregisterDatabaseTrigger(I_Trigger const& trigger) override;
  smart_ptr<I_Trigger> get_DatabaseTrigger(uint16_t event) const override;
  smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_Link> link, String const& text,
                                     bool enabled, TriggeredTime time, uint16_t events) override;
  smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_View> view, bool forEachRow,
                                     String const& text, bool enabled, TriggeredTime time,
                                     uint16_t events) override;
  smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_Table> table, bool forEachRow,
                                     String const& text, bool enabled, TriggeredTime time,
                                     uint16_t events) override;
  smart_ptr<I_Trigger> CreateTrigger(String const& name, bool forEachRow, String const& text, bool enabled,
                                     TriggeredTime time, uint16_t events) override;
  void DropTrigger(smart_ptr<I_Trigger> trigger) override;

  // What a trigger hangs on: one of the three objects, or none for the
  // database's own triggers.
  struct TriggerOwner {
    TriggeringObjectType mKind = kTriggeringObject_Database;
    smart_ptr<I_Table> mTable;
    smart_ptr<I_View> mView;
    smart_ptr<I_Link> mLink;
  };
  // The trigger attaches itself to the owner; while the database is open it
  // is listed and, unless the owner is temporary, stored. A failure after
  // the attach takes the trigger back out.
  void RegisterTrigger(smart_ptr<I_Trigger> const& trigger, TriggerOwner const& owner);

  // Files of the database made from now on come from the factory (disk
  // files when empty): a program keeping its files elsewhere, or a test
  // that crashes its disk. With a renamer a create makes them under working
  // names first, as it does on disk.
  void put_FileFactory(DbStorage::FileFactory factory, DbStorage::FileRenamer renamer = {});

  int32_t GetNextIndStyleID(bool temporary) override;
  int32_t GetNextIndexID(bool temporary) override { return Step_(temporary ? kIndexTmp : kIndex); }
  int32_t GetNextKeyValueID(bool temporary) override { return Step_(temporary ? kKeyValueTmp : kKeyValue); }
  int32_t GetNextLinkID(bool temporary) override { return Step_(temporary ? kLinkTmp : kLink); }
  int32_t GetNextTableID(bool temporary) override { return Step_(temporary ? kTableTmp : kTable); }
  int32_t PeekNextTableID(bool temporary) const override {
    return temporary ? NextTemporaryID_(kTableTmp) : mNextIds[kTable];
  }
  int32_t GetNextTriggerID() override { return Step_(kTrigger); }
  int32_t GetNextTypeID() override { return Step_(kType); }
  int32_t GetNextViewID() override { return Step_(kView); }
  int32_t GetNextSequenceID(bool temporary) override { return Step_(temporary ? kSequenceTmp : kSequence); }
  int32_t GetNextProcedureID() override { return Step_(kProcedure); }
  int32_t GetNextUDF_AggrID() override { return Step_(kUDF_Aggr); }

  void AddTable(smart_ptr<I_Table> table, bool special) override;
  void RemoveTable(I_Table* table) override;
  void AddTableName(I_Table* table) override;
  void AddKeyValue(smart_ptr<I_KeyValue> keyValue) override { mKeyValues.Add(keyValue); }
  void RemoveKeyValue(I_KeyValue* keyValue) override { mKeyValues.Remove(keyValue); }
  void AddLink(smart_ptr<I_Link> link) override { mLinks.Add(link); }
  void RemoveLink(I_Link* link) override { mLinks.Remove(link); }
  void AddIndex(smart_ptr<I_Index> index) override { mIndexes.Append(index); }
  void RemoveIndex(I_Index* index) override;
  void AddSequence(smart_ptr<Sequence> sequence) override { mSequences.Add(sequence); }
  void AddProcedure(smart_ptr<I_StoredProcedure> procedure) override { mProcedures.Add(procedure); }
  void AddTrigger(smart_ptr<I_Trigger> trigger) override { mTriggers.Add(trigger); }
  void AddType(smart_ptr<I_Type> type) override;
  void AddView(smart_ptr<I_View> view) override { mViews.Add(view); }
  void AddUDF_Aggr(smart_ptr<I_UDF_Aggr> aggregate) override { mAggregates.Add(aggregate); }

  void RenameUDF_Aggr(I_UDF_Aggr* aggregate, const String& newName) override;
  void RenameView(I_View* view, const String& newName) override;
  void RenameType(I_Type* type, const String& newName) override;
  void RenameTable(I_Table* table, const String& newName) override;
  void RenameProcedure(I_StoredProcedure* procedure, const String& newName) override;
  void RenameSequence(Sequence* sequence, const String& newName) override;
  void RenameLink(I_Link* link, const String& newName) override;

  uint32_t get_SequenceCount() const override { return mSequences.size(); }
  smart_ptr<Sequence> get_Sequence(uint32_t position) const override;
  smart_ptr<Sequence> get_Sequence(const String& name) const override;
  smart_ptr<Sequence> GetSequenceByID(int32_t id) const override;
  uint32_t get_ProcedureCount() const override { return mProcedures.size(); }
  smart_ptr<I_StoredProcedure> get_Procedure(uint32_t position) const override;
  smart_ptr<I_StoredProcedure> get_Procedure(const String& name) const override;
  smart_ptr<I_StoredProcedure> GetProcedureByID(int32_t id) const override;
  uint32_t get_TriggerCount() const override { return mTriggers.size(); }
  smart_ptr<I_Trigger> get_Trigger(uint32_t position) const override;
  smart_ptr<I_Trigger> get_Trigger(const String& name) const override;
  smart_ptr<I_Trigger> GetTriggerByID(int32_t id) const override;
  uint32_t get_ViewCount() const override { return mViews.size(); }
  smart_ptr<I_View> get_View(uint32_t position) const override;
  smart_ptr<I_View> get_View(const String& name) const override;
  smart_ptr<I_View> GetViewByID(int32_t id) const override;
  uint32_t get_UDF_AggrCount() const override { return mAggregates.size(); }
  smart_ptr<I_UDF_Aggr> get_UDF_Aggr(uint32_t position) const override;
  smart_ptr<I_UDF_Aggr> get_UDF_Aggr(const String& name) const override;
  smart_ptr<I_UDF_Aggr> GetUDF_AggrByID(int32_t id) const override;
  I_Table* FindTable(const String& name) const override;
  I_Table* FindTable(uint32_t position) const override;
  smart_ptr<I_Index> get_Index(const String& name) const override;
  smart_ptr<I_Index> get_Index(uint32_t position) const override;
  uint32_t get_IndexStyleCount() const override;
  smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t position) const override;
  smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override;
  smart_ptr<I_IndexStyle> get_IndexStyle(int32_t id) const override;
  smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override;
  void DropIndexStyle(smart_ptr<I_IndexStyle> style) override;

  smart_ptr<I_Table> CreateTableObject(const String& name, ETableKind kind, EStorageType storage,
                                       uint32_t structure) override;
  smart_ptr<I_Table> NewTableObject() override;
  smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storage,
                                     uint32_t structure) override;
  smart_ptr<I_Link> CreateLinkOfKind(const String& name, uint32_t kind,
                                     smart_ptr<PropertyContainer> properties, uint32_t option,
                                     bool temporary) override;
  smart_ptr<I_KeyValue> CreateKeyValueImpl(const String& name, smart_ptr<I_Unknown> keyStructure,
                                           uint32_t attributes) override;
  smart_ptr<I_KeyValue> CreateKeyValueWithKey(const String& name, const String& keyStructure,
                                              uint64_t attributes) override;
  smart_ptr<I_KeyValue> CreateKeyValueWithKey(const String& name,
                                              smart_ptr<ArrayOfSimples<uint32_t>> keyStructure,
                                              uint64_t attributes) override;
  void DropKeyValue(smart_ptr<I_KeyValue> keyValue) override;
  void FireLogOn(uint32_t argument) override;
  void FireLogOff(uint32_t argument) override;
  void Repair() override;
  void ThrowIfReadOnly() const override { ThrowIfReadOnly_(); }

  smart_ptr<ArrayOfTables> get_TablesPtr() const override { return mTables.get_ArrayPtr(); }
  smart_ptr<ArrayOfTables> get_SpecialTablesPtr() const override { return mSpecialTables.get_ArrayPtr(); }
  const ArrayOfViews* get_Views() const override { return mViews.get_Array(); }
  const ArrayOfIndexes* get_Indexes() const override { return mIndexes.get_Array(); }
  uint32_t get_BuiltInTypeCount() const override { return mBuiltInTypeCount; }

  bool get_IdentsCaseSensitive() const override { return mIdentsCaseSensitive != 0; }
  void put_IdentsCaseSensitive(bool sensitive) override;
  void CheckNamesForCaseSensitivity(bool sensitive) const override;
  char16_t get_KeyDelimiter() const override { return mKeyDelimiter; }
  void put_KeyDelimiter(char16_t delimiter) override;
  bool get_ReindexMTFlag() const override { return mReindexMTFlag != 0; }
  void put_ReindexMTFlag(bool flag) override { mReindexMTFlag = flag ? 1 : 0; }
  bool get_DiagnoseMTFlag() const override { return mDiagnoseMTFlag != 0; }
  void put_DiagnoseMTFlag(bool flag) override { mDiagnoseMTFlag = flag ? 1 : 0; }

  smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
  void InstallSchemaBeforeStorage() override;
  uint64_t get_SchemaChangesCounter(bool live) const override;
  Statistics* get_Statistics() const override { return mStatistics.get(); }
  DbStorage* get_Storage() const override { return mStorage.get(); }

  // What the storage asks of its database.
  Cache* get_StorageCache(GlobalCacheKind kind) const override;
  void FlushSchemaObjects() override;
  void CloseSchemaObjects(bool all) override;
  // Forgets every schema object and setting; nothing while the database is open.
  void Reset() override;
  Cache* get_Cache(int32_t kind) const override;
  std::pair<uint32_t, uint32_t> get_CounterPair() const override { return mCounterPair; }
  const String& get_ID() const override { return mID; }
  bool get_IsDestroying() const override { return mDestroying != 0; }

  void put_LastInserted_RecID(uint32_t recordId) override;
  void OnClientDestroy(uint32_t clientId) override;

  bool get_PrivateCaches() const { return mPrivateCaches != 0; }
  uint32_t get_ResultTableCount() const { return mResultTableCount; }
  void EnterHeldResultTable(I_TableEx* table) override;
  void LeaveHeldResultTable(I_TableEx* table) override;
  // The held result tables not gone yet.
  uint32_t get_HeldResultTableCount() const { return static_cast<uint32_t>(mHeldResultTables.size()); }
  EStorageType get_StorageType() const { return mStorageType; }

  // The database's own settings, not what a server connection sees.
  DTFormat const& get_OwnDateTimeFormat() const { return mDateTimeFormat; }
  // The settings this caller reads or writes: a server connection's own copy
  // when its client handler keeps one, else the database's.
  DTFormat& GetDateTimeSettings(bool forWrite) const { return EffectiveFormat_(forWrite); }

  // The schema loader suspends the database's schema writing while it reads.
  bool get_IsLoadingSchema() const override { return get_OwnSchemaWriteSuspended(); }

  // Puts a counter where a test wants it, such as near its end.
  void put_NextID(ECounter counter, int32_t next) { mNextIds[counter] = next; }

 protected:
  // Called by Database when the last reference goes.
  void LockForDestruction() const { TakeForDestruction(); }

 private:
  // Database properties kept in the schema.
  static constexpr uint32_t kIdentsCaseSensitiveProperty = 46;
  static constexpr uint32_t kKeyDelimiterProperty = 57;
  static constexpr uint32_t kDbIdProperty = 55;
  static constexpr uint32_t kDateFormatProperty = 24;
  static constexpr uint32_t kDateSepProperty = 25;
  static constexpr uint32_t kTimeSepProperty = 26;
  static constexpr uint32_t kDateCentury1Property = 27;
  static constexpr uint32_t kDateCentury2Property = 28;
  static constexpr uint32_t kDateBoundProperty = 29;

  // The database's own date and time settings, to and from the schema.
  void SaveDateTimeFormat_();
  void LoadDateTimeFormat_();

  int32_t Step_(ECounter counter);
  // What a temporary counter hands out next: once it has started again at -1,
  // the first ID from its place on that a live object of its kind does not hold.
  int32_t NextTemporaryID_(ECounter counter) const {
    return mTemporaryWrapped[counter] ? FirstUnheldTemporaryID_(counter) : mNextIds[counter];
  }
  int32_t FirstUnheldTemporaryID_(ECounter counter) const;
  // The temporary IDs the live objects of the counter's kind hold, sorted.
  std::vector<int32_t> HeldTemporaryIDs_(ECounter counter) const;
  // The counter as the schema last stored it.
  [[gnu::noinline]] uint64_t StoredSchemaChangesCounter_() const;
  // The date-time format this caller reads or writes.
  DTFormat& EffectiveFormat_(bool forWrite) const;
  // Empties every collection and name map and starts the counters afresh.
  void Reset_();
  void MakeStorage_();
  smart_ptr<I_Schema> MakeSchema_();
  // Makes the stored user tables and continues the table IDs above theirs.
  void LoadStoredTables_();
  void DetachSchema_();
  void MakeCaches_();
  void RemoveTable_(I_Table* table);
  void MakeBuiltInTypes_();
  // Tells the storage where its files and its journal go.
  void ConfigureStorage_();
  // Throws ERR_DB_READ_ONLY when the description volume is open and read-only.
  void ThrowIfReadOnly_() const;
  // The client's full name of a '#' table.
  String ClientTableName_(String const& name) const;
  String UnusedTableName_(ETableKind kind);
  // A table whose files or item could not be made whole: what was made of
  // them goes, and so does the table.
  void AbandonCreatedTable_(I_Table& table, I_Storage* files);
  void AbandonCreatedKeyValue_(I_KeyValue& store, I_Storage* files, String const& name);
  bool NameIsTaken_(String const& name) const;
  // The storage type an object asked for with `requested` gets in this database.
  EStorageType EffectiveStorageType_(EStorageType requested) const;
  // The new case rule reaches the name maps and every table.
  void ApplyIdentsCaseSensitive_(bool sensitive);
  // The body of the four CreateTrigger.
  smart_ptr<I_Trigger> CreateTrigger_(String const& name, TriggerOwner const& owner, bool forEachRow,
                                      String const& text, bool enabled, TriggeredTime time, uint16_t events);
  bool IsTemporaryOwner_(TriggerOwner const& owner) const;
  // Each trigger of the list once, by DropTrigger.
  void DropTriggers_(std::vector<smart_ptr<I_Trigger>> const& triggers);
  // The closing forgets the stored triggers, which the next open loads
  // again: their owners that outlive it let them go too.
  void ForgetStoredTriggers_();

  // A missing object, logged when the warnings mode is on.
  void Warn_(char const* category, String const& text) const;
  void WarnPosition_(char const* category, char const* kind, uint32_t position) const;
  void WarnName_(char const* category, char const* kind, String const& name) const;
  void WarnId_(char const* category, char const* kind, int32_t id) const;

  // The caches of its own outlive every member below: tables a failed
  // create left open hold their pages until the collections let them go.
  // Kind 4 goes first, kind 1 last.
  std::array<std::unique_ptr<Cache>, 4> mOwnCaches;
  smart_ptr<DbStorage> mStorage;
  smart_ptr<I_Location> mGivenLocation;
  String mID;
  mutable DTFormat mDateTimeFormat;
  std::array<int32_t, kCounterCount> mNextIds{};
  // Temporary counters run through many IDs in a long session: one that
  // reached its end has started again at -1.
  std::array<bool, kCounterCount> mTemporaryWrapped{};

  NameMap mTableNames;
  NameMap mLinkNames;
  NameMap mViewNames;
  NameMap mTriggerNames;
  NameMap mTypeNames;
  NameMap mProcedureNames;
  NameMap mSequenceNames;
  NameMap mKeyValueNames;
  NameMap mAggregateNames;
  SchemaCollection<I_Table> mSpecialTables;
  SchemaCollection<I_Table> mTables;
  SchemaCollection<I_Link> mLinks;
  SchemaCollection<I_View> mViews;
  SchemaCollection<I_Trigger> mTriggers;
  SchemaCollection<I_Type> mTypes;
  SchemaCollection<I_StoredProcedure> mProcedures;
  SchemaCollection<I_Index> mIndexes;
  SchemaCollection<I_IndexStyle> mIndexStyles;
  SchemaCollection<Sequence> mSequences;
  SchemaCollection<I_KeyValue> mKeyValues;
  SchemaCollection<I_UDF_Aggr> mAggregates;

  uint32_t mResultTableCount = 0;
  // Result tables look like temporary ones: the database tells them apart.
  std::set<I_Table const*> mResultTables;
  // Result tables their holders keep (EnterHeldResultTable), not counted.
  std::set<I_TableEx*> mHeldResultTables;
  uint32_t mBuiltInTypeCount = 0;
  uint8_t mDestroying = 0;
  // The storage's flush, asked by Flush, flushes the system tables too.
  bool mSystemTablesInFlush = false;
  std::pair<uint32_t, uint32_t> mCounterPair{0, 0};
  std::unique_ptr<Db_Statistics> mStatistics;
  bool mIsRemote = false;

  // The last inserted record id of each client connection, switched as the
  // tables switch theirs.
  mutable ConnectionRecIDs mLastInserted;

  uint8_t mIdentsCaseSensitive = 0;
  char16_t mKeyDelimiter = u'.';
  uint8_t mReindexMTFlag = 1;
  uint8_t mDiagnoseMTFlag = 1;

  uint8_t mPrivateCaches;
  std::array<Cache*, 4> mCaches{};
  uint8_t mWasUsed = 0;
  // The schema was installed before the storage existed: Create keeps it.
  uint8_t mSchemaBeforeStorage = 0;
  uint8_t mRolledBack = 0;
  // The cached answer of get_IsMonitored.
  static constexpr int32_t kMonitoredUnknown = 0;
  static constexpr int32_t kMonitoredYes = 1;
  static constexpr int32_t kMonitoredNo = 2;
  int32_t mMonitoredState = kMonitoredUnknown;
  smart_ptr<I_Location> mJournalFolder;
  // DB_StartUp, DB_Shutdown, DB_LogOn, DB_LogOff.
  std::array<smart_ptr<I_Trigger>, 4> mDatabaseTriggers;
  DbStorage::FileFactory mFileFactory;
  DbStorage::FileRenamer mFileRenamer;

  EStorageType mStorageType;
  smart_ptr<I_Schema> mSchema;
  // The live counter of the schema MakeSchema_ last made, read on every
  // statement's checks without a call; null while there is no schema.
  uint64_t const* mLiveSchemaChanges = nullptr;
  mutable String mName;

  // Sequences, stored procedures and views.
 public:
  smart_ptr<Sequence> CreateSequence(String const& name, bool autoDropped, bool temporary, int64_t minimum,
                                     int64_t maximum, int64_t increment, bool cycled, int64_t start) override;
  void DropSequence(Sequence* sequence) override;
  smart_ptr<I_StoredProcedure> CreateStoredProcedure(String const& name, String const& text,
                                                     smart_ptr<I_SqlNode> compiled,
                                                     SP_Language language) override;
  void DropStoredProcedure(I_StoredProcedure* procedure) override;
  smart_ptr<I_View> CreateView(String const& name, String const& text, bool temporary) override;
  void DropView(I_View* view) override;

 private:
  // Makes the stored sequences, procedures and views and continues their IDs above theirs.
  void LoadStoredSchemaObjects_();
  // Makes the database's own stored key-value stores and continues their IDs.
  void LoadStoredKeyValues_();
  // ---- open with rollback, reindex, diagnose, static model and upgrade
 public:
  // Rebuilds the indexes of every system table, then of every user table,
  // and flushes; a closed database only warns. Takes the engine lock.
  void Reindex();
  // The storage, then every table, link and key-value store; without a
  // stream the first failure ends it. ERR_OS_FILE_NOT_OPEN when closed.
  bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level);
  // The same into a text file at the location (created, or opened and
  // written from its start), which passes the caller path check first; with
  // no location, as Diagnose without a stream.
  bool DiagnoseToFile(smart_ptr<I_Location> location, EVerboseLevel level);
  // Whether tables or links were declared in code before the last open:
  // stored objects missing among them are then reported.
  bool get_IsStatic() const { return mIsStatic != 0; }

 private:
  void ReindexTables_();
  bool DoDiagnose_(smart_ptr<I_OStream> const& stream, EVerboseLevel level);
  // Closes the schema store and the storage of an open that failed.
  void AbandonOpen_();
  // The storage's files, the system tables and the first schema records.
  void Create_(bool replacing);
  void CreateFilesAndSchema_(bool replacing);
  // Closes the storage of a create that failed and deletes what it made.
  void AbandonCreate_();
  // The version check, the schema and the conversion of an older file.
  void LoadSchemaAndUpgrade_();
  // The stored schema below the database's own item, in its fixed order.
  void LoadStoredProperties_();
  void LoadStoredLinks_();
  void PutLinksInMakingOrder_();
  void LoadStoredTriggers_();
  // Once the whole schema is loaded: prepares every stored procedure (the
  // SQL layer's preparation hook) and compiles every trigger, so that what
  // their bodies use knows them. One that fails is logged and left to its
  // first call or firing.
  void PrepareStoredBodies_();
  smart_ptr<I_Link> CreateLinkFromSchema_(uint32_t item, String const& name);
  // The pointer field whose link the item stores; null for another kind.
  ZObjectPtr* PointerOfItem_(uint32_t item, String const& name);
  // Logs that a stored object was missing among the static declarations.
  void WarnStaticModel_(String const& name) const;
  // A new database gives the tables and links declared before it its files
  // and its schema.
  void CreateStaticObjectsStorage_();
  // Every segment file of every table's fields and of every key-value
  // store takes the current layout (database_upgrade.cpp).
  void RelinkSegmentFiles_();

  uint8_t mIsStatic = 1;
  // User types, index styles and user-defined aggregates.
 public:
  // The name checked (CheckUDF_AggrName) and the database not read-only
  // before the aggregate is made with the next aggregate ID, listed and,
  // while the database is open, stored. Takes the engine lock.
  smart_ptr<I_UDF_Aggr> CreateUDF_Aggr(String const& name, String const& text,
                                       smart_ptr<UDF_Aggr_Description> description);
  // Null or an aggregate not listed does nothing; its users are told it goes.
  void DropUDF_Aggr(smart_ptr<I_UDF_Aggr> aggregate);

 private:
  // Before the tables: fields name their types and index styles.
  void LoadStoredTypesStylesAndAggregates_();
  // ---- encryption, query statistics and table dumps
 public:
  // The data key: before Open it is only installed (and checked against the
  // stored example at open); on an open database it must match that example.
  void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
  // Both structure encryptor and decryptor are set.
  bool get_IsStructureEncrypted() const override;
  // On an open database the key must be the one the schema is in.
  void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
  void EncryptStructure(smart_ptr<EncryptionKey> key) override;
  void DecryptStructure(smart_ptr<EncryptionKey> key) override;
  // Refuses a closed (xFeatureError) or read-only database and a wrong old
  // key before anything is rewritten; the rewrite of the system tables and
  // the header run in one journal run, so a crash leaves one key or the other.
  void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey,
                                    smart_ptr<EncryptionKey> newKey) override;
  void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
  smart_ptr<I_Encryptor> get_StructureEncryptor() const override;
  smart_ptr<I_Encryptor> get_StructureDecryptor() const override;
  void PutStructureEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  // The database item's row of "IsEncrypted" (0) and "EncryptedExample" (1); 0 otherwise.
  uint32_t get_EncryptionAttributeRow(uint32_t which) const override;
  // Open path: after the storage opened, before the schema is read. The
  // header's key check against the structure key; the schema store takes the pair.
  void CheckStructureKey();
  // Open path: after the database's own properties are read. The stored
  // "IsEncrypted" and "EncryptedExample" against the data key.
  void VerifyDataKey();

  // The statistics table "__QueryStatistic__" (one row per query text).
  void CreateStatisticsTable();
  bool HasStatisticsTable() const;
  void RecordQueryStatistics(String const& queryText, uint64_t microseconds) override;

  void DumpTable(smart_ptr<I_Table> table, smart_ptr<I_Location> location, uint8_t format, EDumpData content,
                 bool formatFlag, OS_Type lineEnds, char const* encoding) override;
  void LoadTableDump(smart_ptr<I_Table> table, smart_ptr<I_Location> location, uint8_t format,
                     char const* encoding) override;

 private:
  // Closed: xFeatureError; read-only: xDBError.
  void ThrowIfStructureUnchangeable_() const;
  // Rewrites the system tables under the pair and records it in the header,
  // in one journal run; on a failure the old pair is put back.
  void RewriteStructure_(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
  // The header's flag and check text for the current pair; the schema store takes the pair.
  void PublishStructurePair_();
  // A key refused at open: the opening keys are forgotten (the open closes
  // the storage when the error reaches it).
  void GiveUpOpen_();

  smart_ptr<I_Encryptor> mStructureEncryptor;
  smart_ptr<I_Encryptor> mStructureDecryptor;
  // The data key given before Open: installed only once the stored example
  // accepts it, and dropped by the open either way.
  smart_ptr<I_Encryptor> mOpeningEncryptor;
  smart_ptr<I_Encryptor> mOpeningDecryptor;

  // Function catalogue: CREATE FUNCTION and the database's stored functions.
 public:
  FuncMap& get_Functions() override { return mFuncMap; }
  FuncMap& get_AggregateFunctions() override { return mAggrFuncMap; }
  bool AddAggregateFunction(String const& name, FuncCreator creator, FuncInfo const& description) override;
  String AggregateRegistryKey(String const& name) const override;

  CursorList& get_CursorList() override { return mCursorList; }
  std::vector<String> get_ExtensionNames() const override;
  smart_ptr<I_Unknown> get_Extension(String const& name) const override;
  void AddExtension(String const& name, smart_ptr<I_Unknown> record) override;
  void AddReusableTree(smart_ptr<I_ReusableTree> object) override;
  void ResetReusableTrees() override;

 private:
  // Close step: the database's functions go, and its aggregates leave the
  // process-wide map as well.
  void ForgetFunctions_();
  static uint64_t NextRegistryNumber_();

  FuncMap mFuncMap;
  FuncMap mAggrFuncMap;
  // Tells this object's entries in the process-wide aggregate map apart.
  uint64_t const mRegistryNumber = NextRegistryNumber_();
  CursorList mCursorList;
  ExtensionMap mExtensions;
  std::vector<smart_ptr<I_ReusableTree>> mReusableTrees;

  // What the values of this database's fields name it by; emptied first
  // thing when the database goes.
  smart_ptr<DatabaseAnchor> mAnchor{new DatabaseAnchor(this)};

  // ---- rewriting the tables when the data key changes
 protected:
  void CommitKeyChange() override;

  // ---- diagnose with EXPLAIN entries, and of the user tables through a task
 public:
  // As Diagnose and DiagnoseToFile, with the database's entry and those of
  // its objects added below `explain` (which may be null).
  bool DiagnoseToStream(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* explain);
  bool DiagnoseToFile(smart_ptr<I_Location> location, EVerboseLevel level, Node_Explain* explain);

 private:
  bool DoDiagnose(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* explain);
  // The user tables checked in parallel by one database task; false when
  // the task's monitor holds an error.
  bool DiagnoseUserTablesByTask_();

  // ---- key-value stores at close, open and compaction; parallel reindex;
  // release of the objects the stored schema made
 public:
  // Called by the destructor: lets go of the links and user tables that
  // are not static (not declared in code while the database was closed),
  // telling each such table that its database goes.
  void ReleaseDynamicObjects();
  void CutOffHeldResultTables_();

 private:
  // The stores of the database, then those of its tables and its links.
  std::vector<smart_ptr<I_KeyValue>> AllKeyValues_() const;
  // Closes every store; the database's temporary stores go with their files.
  void CloseKeyValues_();
  // The rest of Close once a store failed: nothing more is committed, and
  // the storage closes taking the session's changes back.
  void CloseAfterFailedStores_();
  void FlushKeyValues_();
  void CompactKeyValues_();
  // The body of LoadDump, run while the triggers are off.
  void LoadDumpWithTriggersOff_(smart_ptr<I_Location> const& dump, smart_ptr<I_Location> const& database,
                                uint32_t kind, char const* encoding);
  // Runs the work on every native table, then on every link's kernel face.
  void ForEachTableAndLink_(std::function<void(Table&)> const& onTable,
                            std::function<void(I_LinkEx&)> const& onLink);
  // The fields of the user tables reindexed on the task manager's threads.
  void ReindexUserTablesInParallel_();

  // ---- the database's own localizable settings
 public:
  // Text stored as UTF-16 is byte-swapped when the main volume keeps the
  // other byte order.
  bool get_NeedSwap() const override;

 protected:
  bool get_IsDeclaredStatic() const override { return mIsStatic != 0; }

  // ---- query statistics switch; a structure key given before Create
 public:
  // Whether the statistics table is there in its exact form.
  bool get_IsMonitored() const;
  // Makes the statistics table afresh (on) or drops it (off); a table of
  // that name in another form is left alone with a warning. A closed
  // database only warns. Either way the monitored state is determined anew.
  void put_IsMonitored(bool monitored);
  // get_IsMonitored, asked once per open or change of the switch.
  bool get_IsMonitoredCached();
  // Whether get_IsMonitoredCached has found the database unmonitored; inline,
  // since every statement run asks before it reads the clock and after it.
  bool get_IsKnownUnmonitored() const {
    StGlobalEngineLock lock;
    return mMonitoredState == kMonitoredNo;
  }

 protected:
  // A structure key set before Create enciphers the new schema from its first page.
  void OnDatabaseNew() override;

  // ---- constraint names, unique in the whole database
 public:
  ConstraintNames* get_ConstraintNames() override { return &mConstraintNames; }

 private:
  ConstraintNames mConstraintNames;

  // ---- conversion of the files of the formats before 593 (database_upgrade.cpp)
 private:
  // The long-text column of "sysItem"; null without a schema on system tables.
  ZBlob* SchemaTextColumn_() const;
  // Before the schema is read: what it needs to be read in its older layout.
  void PrepareOlderSchema_(FormatSteps const& steps);
  // After the schema is read: checks every column, then converts those kept
  // in an older layout and the binary links' older indexes.
  void ConvertOlderFormat_(FormatSteps const& steps, uint16_t version);
  // Before the segment chains are rewritten: a column whose key is not
  // known at open (a table's or a field's own key) cannot have its chains
  // read, so the file is refused as it is.
  void CheckSegmentKeys_();

  // ---- a data key given before Create
 private:
  // The new database is encrypted under the key given before Create: it
  // becomes the key's root and records the key's example in its own item.
  void TakeDataKeyForNewDatabase_();
};

}  // namespace tqr
