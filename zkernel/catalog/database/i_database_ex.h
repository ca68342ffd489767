// The kernel's own face of a database: identifiers for new schema objects,
// registration and look-up of every kind of schema object, and the parts the
// rest of the kernel works through. Its operations expect the caller to hold
// the global engine lock; look-ups return a new reference or null and never
// throw for a missing object.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database_attachments.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class Cache;
class ConstraintNames;
class DbStorage;
class I_Schema;
class Statistics;
class I_Field;
class I_TableEx;
class PropertyContainer;

using ArrayOfViews = ArrayOfSmartPtrs<smart_ptr<I_View>>;
using ArrayOfIndexes = ArrayOfSmartPtrs<smart_ptr<I_Index>>;

class I_DatabaseEx : public I_Database {
 public:
  static constexpr uint32_t kInterfaceId = 451;
  using I_Database::get_Type;

  // Life cycle (least forms: the storage and the schema store).
  virtual void Create() = 0;
  // As Create, for a database the caller found missing: one that another
  // process has made under the name meanwhile is kept, and the create fails
  // with xDBError ERR_DATABASE_ALREADY_EXISTS, leaving no file of its own.
  virtual void CreateUnlessExists() = 0;
  virtual void Open() = 0;
  virtual void Flush() = 0;

  // The rollback journal; these take the engine lock themselves. The folder
  // is where the next journal file goes (beside the database when null); it
  // must be an existing folder on disk.
  virtual smart_ptr<I_Location> get_JournalFolder() const = 0;
  virtual void put_JournalFolder(smart_ptr<I_Location> folder) = 0;
  virtual bool get_Journaled() const = 0;
  // Ignored, with a warning, while the database is closed.
  virtual void put_Journaled(bool journaled) = 0;
  // Whether the last open played an interrupted run back from the journal.
  virtual bool get_RolledBack() const = 0;
  // On a closed database: whether its journal holds an interrupted run.
  virtual bool CheckRollback() const = 0;

  // Dumps and clones, through the installed engines; each location named by
  // the caller passes the caller path check first.
  using I_Database::LoadDump;
  virtual void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint32_t kind,
                        char const* encoding) = 0;
  virtual void CloneDB(smart_ptr<I_Location> target, bool flag) = 0;
  virtual void CloneDB(smart_ptr<I_Database> target, bool flag) = 0;
  // A dump of the kind and content with a second location beside it (the
  // SQL dump's data file, with its inline maximum and externalize flag),
  // and the load of the dump at the second location into this database,
  // with no result. The SQL database serves the SQL kind; the others go to
  // the database's Dump and LoadDump (the first location of the load then
  // being the new database's location).
  virtual void DumpWithDataFile(smart_ptr<I_Location> dump, smart_ptr<I_Location> data, uint32_t kind,
                                uint32_t content, int32_t inlineMaximum, bool externalizeStrings,
                                char const* encoding) = 0;
  virtual void LoadDumpInPlace(smart_ptr<I_Location> database, smart_ptr<I_Location> dump, uint32_t kind,
                               char const* encoding) = 0;

  // Links made through the link factory (CreateLinkOfKind) after the name,
  // the properties and the read-only state are checked, and dropped with
  // their storage and triggers; these take the engine lock themselves.
  virtual smart_ptr<I_Link> CreateLink(String const& name, uint32_t kind,
                                       smart_ptr<PropertyContainer> properties, bool temporary,
                                       uint32_t extra) = 0;
  virtual void DropLink(smart_ptr<I_Link> link) = 0;

  // Database-level triggers: one slot each for start-up, shutdown, log-on
  // and log-off. The check refuses a time or an event a database trigger
  // cannot have and an event whose slot is taken.
  virtual void CheckDatabaseTrigger(I_Trigger const& trigger) const = 0;
  virtual void RegisterDatabaseTrigger(smart_ptr<I_Trigger> trigger) = 0;
  virtual void UnregisterDatabaseTrigger(I_Trigger const& trigger) = 0;
  // The trigger of one event bit (0x08, 0x10, 0x20 or 0x40), or null.
  virtual smart_ptr<I_Trigger> get_DatabaseTrigger(uint16_t event) const = 0;

  // Triggers. The name is checked (ERR_TRIGGER_BAD_NAME), the database must
  // be writable, the name free (ERR_TRIGGER_NAME_NOT_UNIQUE); the trigger is
  // made by the trigger factory of the engines, which the SQL layer installs
  // (without one: xFeatureError ERR_FEATURE_NOT_SUPPORTED, nothing changed),
  // set up and attached to its owner, which may refuse it. While the
  // database is open it is then listed and, unless its owner is temporary,
  // stored. One operation per owner: a link (its triggers fire once per
  // pair), a view, a table, or none for one of the database's own. A
  // missing owner is the caller's fault (ERR_INTERNAL_INVALID_PARAMETER).
  virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_Link> link, String const& text,
                                             bool enabled, TriggeredTime time, uint16_t events) = 0;
  virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_View> view, bool forEachRow,
                                             String const& text, bool enabled, TriggeredTime time,
                                             uint16_t events) = 0;
  virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_Table> table, bool forEachRow,
                                             String const& text, bool enabled, TriggeredTime time,
                                             uint16_t events) = 0;
  virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, bool forEachRow, String const& text,
                                             bool enabled, TriggeredTime time, uint16_t events) = 0;
  // Refused on a read-only database; the trigger leaves its owner, the list
  // and the schema. Null does nothing.
  virtual void DropTrigger(smart_ptr<I_Trigger> trigger) = 0;

  // Maintenance of the volumes.
  virtual void Compact() = 0;
  virtual void Defragment() = 0;

  virtual smart_ptr<I_Type> get_Type(const String& name) const = 0;

  // A new value of the type code with the creation flags, made for the
  // field (may be null); null for a code without a factory.
  virtual smart_ptr<I_Value> CreateValue(uint32_t typeCode, uint16_t flags, I_Field* field) const = 0;

  // Identifiers: each returns the counter's value and steps it; with
  // `temporary` the counter that runs down from -1.
  virtual int32_t GetNextIndStyleID(bool temporary) = 0;  // temporary: 0, nothing stepped
  virtual int32_t GetNextIndexID(bool temporary) = 0;
  virtual int32_t GetNextKeyValueID(bool temporary) = 0;
  virtual int32_t GetNextLinkID(bool temporary) = 0;
  virtual int32_t GetNextTableID(bool temporary) = 0;
  virtual int32_t PeekNextTableID(bool temporary) const = 0;
  virtual int32_t GetNextTriggerID() = 0;
  virtual int32_t GetNextTypeID() = 0;
  virtual int32_t GetNextViewID() = 0;
  virtual int32_t GetNextSequenceID(bool temporary) = 0;
  virtual int32_t GetNextProcedureID() = 0;
  virtual int32_t GetNextUDF_AggrID() = 0;

  // Result tables that their holders keep rather than the database (the
  // tables of joins): a table enters when it is made and leaves when it
  // goes, and is counted as a result table meanwhile. A database that goes
  // before them cuts them off (OnDatabaseDestroy): none reaches it later.
  virtual void EnterHeldResultTable(I_TableEx* table) = 0;
  virtual void LeaveHeldResultTable(I_TableEx* table) = 0;

  // Registration: Add appends unless the object is there already and enters
  // its name; Remove takes the name and the object out, keeping the order.
  virtual void AddTable(smart_ptr<I_Table> table, bool special) = 0;
  virtual void RemoveTable(I_Table* table) = 0;
  virtual void AddTableName(I_Table* table) = 0;
  virtual void AddKeyValue(smart_ptr<I_KeyValue> keyValue) = 0;
  virtual void RemoveKeyValue(I_KeyValue* keyValue) = 0;
  virtual void AddLink(smart_ptr<I_Link> link) = 0;
  virtual void RemoveLink(I_Link* link) = 0;
  virtual void AddIndex(smart_ptr<I_Index> index) = 0;
  virtual void RemoveIndex(I_Index* index) = 0;
  virtual void AddSequence(smart_ptr<Sequence> sequence) = 0;
  virtual void AddProcedure(smart_ptr<I_StoredProcedure> procedure) = 0;
  virtual void AddTrigger(smart_ptr<I_Trigger> trigger) = 0;
  // The name is entered only when the map does not hold this very type under it.
  virtual void AddType(smart_ptr<I_Type> type) = 0;
  virtual void AddView(smart_ptr<I_View> view) = 0;
  virtual void AddUDF_Aggr(smart_ptr<I_UDF_Aggr> aggregate) = 0;

  // Renames enter the new name when the current one is empty or could be
  // removed from the map; RenameLink always enters it.
  virtual void RenameUDF_Aggr(I_UDF_Aggr* aggregate, const String& newName) = 0;
  virtual void RenameView(I_View* view, const String& newName) = 0;
  virtual void RenameType(I_Type* type, const String& newName) = 0;
  virtual void RenameTable(I_Table* table, const String& newName) = 0;
  virtual void RenameProcedure(I_StoredProcedure* procedure, const String& newName) = 0;
  virtual void RenameSequence(Sequence* sequence, const String& newName) = 0;
  virtual void RenameLink(I_Link* link, const String& newName) = 0;

  // Look-ups without the lock; positions from 1.
  virtual uint32_t get_SequenceCount() const = 0;
  virtual smart_ptr<Sequence> get_Sequence(uint32_t position) const = 0;
  virtual smart_ptr<Sequence> get_Sequence(const String& name) const = 0;
  virtual smart_ptr<Sequence> GetSequenceByID(int32_t id) const = 0;
  virtual uint32_t get_ProcedureCount() const = 0;
  virtual smart_ptr<I_StoredProcedure> get_Procedure(uint32_t position) const = 0;
  virtual smart_ptr<I_StoredProcedure> get_Procedure(const String& name) const = 0;
  virtual smart_ptr<I_StoredProcedure> GetProcedureByID(int32_t id) const = 0;
  virtual uint32_t get_TriggerCount() const = 0;
  virtual smart_ptr<I_Trigger> get_Trigger(uint32_t position) const = 0;
  virtual smart_ptr<I_Trigger> get_Trigger(const String& name) const = 0;
  virtual smart_ptr<I_Trigger> GetTriggerByID(int32_t id) const = 0;
  virtual uint32_t get_ViewCount() const = 0;
  virtual smart_ptr<I_View> get_View(uint32_t position) const = 0;
  virtual smart_ptr<I_View> get_View(const String& name) const = 0;
  virtual smart_ptr<I_View> GetViewByID(int32_t id) const = 0;
  virtual uint32_t get_UDF_AggrCount() const = 0;
  virtual smart_ptr<I_UDF_Aggr> get_UDF_Aggr(uint32_t position) const = 0;
  virtual smart_ptr<I_UDF_Aggr> get_UDF_Aggr(const String& name) const = 0;
  virtual smart_ptr<I_UDF_Aggr> GetUDF_AggrByID(int32_t id) const = 0;
  // No lock and no reference added; null when absent (with the warning). A
  // name beginning with '#' is the calling client's own table: it is looked
  // up under the name the table is stored by.
  virtual I_Table* FindTable(const String& name) const = 0;
  virtual I_Table* FindTable(uint32_t position) const = 0;
  I_Table* TableAt(uint32_t position) const { return FindTable(position); }
  // Enters the table under its current name (an empty name is not entered).
  void RegisterTableName(I_Table* table) { AddTableName(table); }
  // Enters the table under the new name when its current name is empty or
  // could be taken out of the name map; otherwise the map stays as it was.
  void RenameTableInHash(I_Table* table, const String& newName) { RenameTable(table, newName); }

  // Indexes of the database: by name among all of them (letter case never
  // counts), by position among the user's only (the schema's own come first
  // and are never reached). Null when absent, with the warning.
  virtual smart_ptr<I_Index> get_Index(const String& name) const = 0;
  virtual smart_ptr<I_Index> get_Index(uint32_t position) const = 0;

  // Index styles in creation order; a style is found by its name only when
  // the name matches unit by unit. These take the engine lock themselves.
  virtual uint32_t get_IndexStyleCount() const = 0;
  virtual smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t position) const = 0;
  virtual smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const = 0;
  virtual smart_ptr<I_IndexStyle> get_IndexStyle(int32_t id) const = 0;
  // A temporary style lives only with its caller: it is not listed, and it
  // has ID 0. A permanent one joins the list and the schema. An existing
  // name is refused (xIndexStyleError ERR_INDEXPREFS_NAME_NOT_UNIQUE), except
  // while the schema is being loaded, when the existing style is answered.
  virtual smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) = 0;
  // Null does nothing; a style that is not listed leaves the list as it is.
  virtual void DropIndexStyle(smart_ptr<I_IndexStyle> style) = 0;

  // Creation. The effective storage type of a new table or link is the
  // database's own when none is asked for, and always RAM in a RAM database;
  // an object in RAM is temporary (negative ID, never stored).
  // A table made without a name check (the caller checks the name): a join
  // table for structures 5 and 6, else a plain table; made before the schema
  // storage exists it is one of the system tables.
  virtual smart_ptr<I_Table> CreateTableObject(const String& name, ETableKind kind, EStorageType storage,
                                               uint32_t structure) = 0;
  // An empty table in the user list, not in the name map: the schema loader fills it.
  virtual smart_ptr<I_Table> NewTableObject() = 0;
  // CreateTable answered by its kernel face.
  virtual smart_ptr<I_TableEx> CreateTableEx(const String& name, ETableKind kind, EStorageType storage,
                                             uint32_t structure) = 0;
  // A link of the kind through the link factory, registered with the
  // database; a nameless link is named after its ID ("Link_7", "Link_77"
  // ...). A "StorageType" property is rewritten to the effective type. Null
  // for a kind the factory does not make.
  virtual smart_ptr<I_Link> CreateLinkOfKind(const String& name, uint32_t kind,
                                             smart_ptr<PropertyContainer> properties, uint32_t option,
                                             bool temporary) = 0;
  // A key-value store through the key-value factory (attributes: 2
  // compressed, 4 temporary, 8 in memory); with a key structure, a store
  // with that key. Refuses a bad name (ERR_KEYVALUE_BAD_NAME), a read-only
  // database and a taken name (ERR_KEYVALUE_NAME_NOT_UNIQUE) before
  // anything is made. Takes the engine lock itself.
  virtual smart_ptr<I_KeyValue> CreateKeyValueImpl(const String& name, smart_ptr<I_Unknown> keyStructure,
                                                   uint32_t attributes) = 0;
  // The public creators take the 64-bit attribute word that the stores of
  // tables and links take; its flags are those of its low half.
  smart_ptr<I_KeyValue> CreateKeyValue(const String& name, uint64_t attributes) {
    return CreateKeyValueImpl(name, nullptr, KeyValueAttributeFlags(attributes));
  }
  // A store with the key structure given as text (type codes or type names
  // separated by ",") or as its array of type codes; xFeatureError
  // ERR_FEATURE_NOT_SUPPORTED "Empty key structure" when it names no part.
  virtual smart_ptr<I_KeyValue> CreateKeyValueWithKey(const String& name, const String& keyStructure,
                                                      uint64_t attributes) = 0;
  virtual smart_ptr<I_KeyValue> CreateKeyValueWithKey(const String& name,
                                                      smart_ptr<ArrayOfSimples<uint32_t>> keyStructure,
                                                      uint64_t attributes) = 0;
  // The flags of an attribute word: the high half names none.
  static uint32_t KeyValueAttributeFlags(uint64_t attributes) { return static_cast<uint32_t>(attributes); }
  // Drops a store of the database with its files, its definition and its
  // name; a store of a table or a link is refused (xFeatureError "Drop
  // KeyValue_ForTable" / "Drop KeyValue_ForLink"), a null one ignored.
  // Takes the engine lock itself.
  virtual void DropKeyValue(smart_ptr<I_KeyValue> keyValue) = 0;
  // Fire the log-on and log-off triggers, when registered, with the
  // argument (the server calls them as its connections come and go).
  virtual void FireLogOn(uint32_t argument) = 0;
  virtual void FireLogOff(uint32_t argument) = 0;
  // Repairs every table when the storage passes its own check; nothing on a
  // closed or read-only database.
  virtual void Repair() = 0;
  // xDBError ERR_DB_READ_ONLY when the main volume is open and read-only.
  virtual void ThrowIfReadOnly() const = 0;

  virtual smart_ptr<ArrayOfTables> get_TablesPtr() const = 0;
  virtual smart_ptr<ArrayOfTables> get_SpecialTablesPtr() const = 0;
  virtual const ArrayOfViews* get_Views() const = 0;
  virtual const ArrayOfIndexes* get_Indexes() const = 0;
  virtual uint32_t get_BuiltInTypeCount() const = 0;

  // Settings.
  virtual bool get_IdentsCaseSensitive() const = 0;
  // Tables, links, views and triggers follow the rule, and so do the field
  // names of every table; the other kinds never tell case apart. Becoming
  // case-insensitive is refused while two names would meet (see
  // CheckNamesForCaseSensitivity), leaving everything as it was.
  virtual void put_IdentsCaseSensitive(bool sensitive) = 0;
  // Throws, naming the object, when two tables (then the fields of one
  // table, views, links, triggers) have names equal under the rule.
  virtual void CheckNamesForCaseSensitivity(bool sensitive) const = 0;
  virtual char16_t get_KeyDelimiter() const = 0;
  virtual void put_KeyDelimiter(char16_t delimiter) = 0;
  virtual bool get_ReindexMTFlag() const = 0;
  virtual void put_ReindexMTFlag(bool flag) = 0;
  virtual bool get_DiagnoseMTFlag() const = 0;
  virtual void put_DiagnoseMTFlag(bool flag) = 0;

  // Parts the kernel works through.
  virtual smart_ptr<I_Schema> get_Schema() const = 0;
  // On an object whose storage does not exist yet: installs its schema (on
  // the system tables, in memory for a database in memory), which Create
  // and Open then take as it is. Nothing once it has a schema or its
  // storage is open.
  virtual void InstallSchemaBeforeStorage() = 0;
  // With `live` the schema's running counter, else the stored one (0 without a schema).
  virtual uint64_t get_SchemaChangesCounter(bool live) const = 0;
  virtual Statistics* get_Statistics() const = 0;
  virtual DbStorage* get_Storage() const = 0;
  // Kinds 1 (data) to 4 (temporary).
  virtual Cache* get_Cache(int32_t kind) const = 0;
  virtual std::pair<uint32_t, uint32_t> get_CounterPair() const = 0;
  virtual const String& get_ID() const = 0;
  virtual bool get_IsDestroying() const = 0;

  virtual void put_LastInserted_RecID(uint32_t recordId) = 0;
  // A client went away: its state goes, and so do its own '#' tables.
  virtual void OnClientDestroy(uint32_t clientId) = 0;

  // Sequences, stored procedures and views: made after their name, the
  // read-only state (not for a temporary object) and their values are
  // checked, listed, and entered in the schema unless temporary; dropped
  // after their users are told, with their schema item. These take the
  // engine lock themselves.
  virtual smart_ptr<Sequence> CreateSequence(String const& name, bool autoDropped, bool temporary,
                                             int64_t minimum, int64_t maximum, int64_t increment, bool cycled,
                                             int64_t start) = 0;
  virtual void DropSequence(Sequence* sequence) = 0;
  virtual smart_ptr<I_StoredProcedure> CreateStoredProcedure(String const& name, String const& text,
                                                             smart_ptr<I_SqlNode> compiled,
                                                             SP_Language language) = 0;
  virtual void DropStoredProcedure(I_StoredProcedure* procedure) = 0;
  virtual smart_ptr<I_View> CreateView(String const& name, String const& text, bool temporary) = 0;
  virtual void DropView(I_View* view) = 0;
  // ---- query statistics and table dumps
  // One execution of the query in a monitored database: its row of the
  // statistics table counts it, with the elapsed time in microseconds.
  virtual void RecordQueryStatistics(String const& queryText, uint64_t microseconds) = 0;
  // The table into a dump file at the location (format: kDumpSql, kDumpXml),
  // and back; neither takes the engine lock. An unknown format is refused
  // before the file is touched.
  virtual void DumpTable(smart_ptr<I_Table> table, smart_ptr<I_Location> location, uint8_t format,
                         EDumpData content, bool formatFlag, OS_Type lineEnds, char const* encoding) = 0;
  virtual void LoadTableDump(smart_ptr<I_Table> table, smart_ptr<I_Location> location, uint8_t format,
                             char const* encoding) = 0;
  // ---- function catalogue: the database's own functions and aggregates, by lower-cased name
  virtual FuncMap& get_Functions() = 0;
  virtual FuncMap& get_AggregateFunctions() = 0;
  // Enters an aggregate in the database's map and, under the database's key
  // (AggregateRegistryKey), in the process-wide aggregate map; Close takes
  // it out of both. False, changing nothing, when the name is taken here.
  virtual bool AddAggregateFunction(String const& name, FuncCreator creator, FuncInfo const& description) = 0;
  // The decimal number that tells this database object from every other in
  // the process, followed by the lower-cased name.
  virtual String AggregateRegistryKey(String const& name) const = 0;
  // ---- what the SQL layer keeps with the database
  virtual CursorList& get_CursorList() = 0;
  virtual std::vector<String> get_ExtensionNames() const = 0;
  // Null when no extension of that name is loaded.
  virtual smart_ptr<I_Unknown> get_Extension(String const& name) const = 0;
  virtual void AddExtension(String const& name, smart_ptr<I_Unknown> record) = 0;
  // Listed once; ResetReusableTrees drops every kept tree and empties the
  // list, and does nothing while reusable trees are not allowed.
  virtual void AddReusableTree(smart_ptr<I_ReusableTree> object) = 0;
  virtual void ResetReusableTrees() = 0;
  // ---- constraint names: the database-wide register (null for a database without one)
  virtual ConstraintNames* get_ConstraintNames() { return nullptr; }
};

// After a change in `database` that could not be taken back: its files
// refuse every commit until it is opened again (DbStorage::RefuseCommits).
void RefuseCommitsOf(I_Database* database);

}  // namespace tqr
