// Opening a database: the storage with its journal (an interrupted run is
// rolled back, and the database then reindexed and checked), the version
// check and the conversion of an older file, the database's own settings
// and the stored schema. An open that fails at any step after the storage
// opened closes it again, so that a database is either open with its whole
// schema or closed. Also the reindex of the whole database: with its
// switch on, the fields of the user tables are reindexed on the task
// manager's threads (the calculated ones after the rest, on the calling
// thread), with the result of the same work done on the calling thread.
#include "zkernel/catalog/database/database_open.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/client_status.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/database_upgrade.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fulltext/fts_format_upgrade.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tasks/diagnose_tasks.h"
#include "zkernel/catalog/tasks/task_manager.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/text/formats/uuid.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/threads/resource_monitor.h"
#include "zshared/foundation/threads/thread_init.h"

namespace tqr {
namespace {

// The description rows of a type's ID and of a field's type ID.
constexpr int32_t kTypeIdKind = -600;
constexpr int32_t kFieldTypeIdKind = -328;

std::atomic<DatabaseTriggerFirer> gTriggerFirer{nullptr};

// The slots of the database-event triggers (see database_triggers.cpp).
constexpr size_t kStartUpSlot = 0;
constexpr size_t kLogOnSlot = 2;

void FireDatabaseTrigger(I_Trigger* trigger, I_Database& database) {
  if (DatabaseTriggerFirer fire = gTriggerFirer.load(); trigger && fire) fire(*trigger, database);
}

// Marks the thread as a diagnose thread for a task's run: its kernel calls
// take no engine lock (the caller holds it and waits), and the column and
// index code serialise on the diagnose lock instead.
class DiagnoseThreadScope {
 public:
  explicit DiagnoseThreadScope(Task_MT const& task) : mPrevious(gIsThisDiagnoseMTThread.Get()) {
    task.SetClientContext();
    gIsThisDiagnoseMTThread.Set(true);
  }
  ~DiagnoseThreadScope() {
    gIsThisDiagnoseMTThread.Set(mPrevious);
    ClearCurrentClientContext();
  }
  DiagnoseThreadScope(DiagnoseThreadScope const&) = delete;
  DiagnoseThreadScope& operator=(DiagnoseThreadScope const&) = delete;

 private:
  bool mPrevious;
};

// Rebuilds the index of one field; a field that fails keeps no index and
// builds it again on its next use, as a reindex on the calling thread does.
class Task_Reindex_Field final : public Task_MT {
 public:
  Task_Reindex_Field(smart_ptr<I_Field> field, smart_ptr<ResourceMonitor> monitor)
      : Task_MT(String(u"Task_Reindex_Field"), std::move(monitor)), mField(std::move(field)) {}

  void Run() override {
    DiagnoseThreadScope const scope(*this);
    if (mField) mField->Reindex();
  }

 private:
  smart_ptr<I_Field> mField;
};

}  // namespace

DatabaseTriggerFirer SetDatabaseTriggerFirer(DatabaseTriggerFirer firer) {
  return gTriggerFirer.exchange(firer);
}

DatabaseTriggerFirer GetDatabaseTriggerFirer() {
  return gTriggerFirer.load();
}

void Database_imp::Open() {
  StGlobalEngineLock lock;
  if (!get_Location()) throw xDBError(ERR_DB_LOCATION);
  mMonitoredState = 0;
  if (!mStorage->get_IsOpen()) MakeBuiltInTypes_();
  ConfigureStorage_();
  bool rolledBack = false;
  mStorage->Open(true, &rolledBack);
  mRolledBack = rolledBack ? 1 : 0;
  try {
    if (!mSchema) mSchema = MakeSchema_();
    mSchemaBeforeStorage = 0;
    put_SchemaContainer(mSchema);
    CheckStructureKey();
    mSchema->OpenSystemTables();
    put_SchemaID(kDatabaseItem);
    LoadSchemaAndUpgrade_();
    if (rolledBack) {
      // The journal put the pages back; the indexes are made again from the
      // records they index, and the result is checked.
      {
        StClientStatus const status(String(u"Reindex database"));
        ReindexTables_();
      }
      if (gWarningsMode.Get() != 0) {
        bool const sound = DoDiagnose_(nullptr, kVerbose_Low);
        LogWarning(sound ? "Rollback from journal is SUCCESSFUL."
                         : "Rollback from journal is SUCCESSFUL but db diagnose failed.",
                   mStorage->JournalName().c_str(), true);
      }
    }
  } catch (...) {
    AbandonOpen_();
    throw;
  }
  OnDatabaseOpened();
  DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
  mWasUsed = 1;
  // The database's triggers among its schema objects take their event slots.
  for (uint32_t i = 1; i <= mTriggers.size(); ++i)
    if (smart_ptr<I_Trigger> trigger = mTriggers.At(i);
        trigger && trigger->get_TriggeringObjectType() == kTriggeringObject_Database)
      RegisterDatabaseTrigger(trigger);
  PrepareStoredBodies_();
  {
    // A check that calls a stored function compiles only now that the
    // functions are typed; loading it writes nothing back.
    StSchemaWriteSuspender const loading(*this);
    for (uint32_t i = 1; i <= mTables.size(); ++i)
      if (auto* table = dynamic_cast<Table*>(mTables.At(i).get())) table->LoadDeferredChecks();
  }
  FireDatabaseTrigger(mDatabaseTriggers[kStartUpSlot].get(), static_cast<I_DatabaseEx&>(*this));
  if (!GetClientContext()->ClientHandler)
    FireDatabaseTrigger(mDatabaseTriggers[kLogOnSlot].get(), static_cast<I_DatabaseEx&>(*this));
}

void Database_imp::AbandonOpen_() {
  if (!mStorage->get_IsOpen()) return;
  // What the failed open wrote is taken back from the journal, so that the
  // files are as the open found them and the same open can run again. The
  // open's own error is the one that passes: a rollback that fails leaves
  // the journal for the next open to play back, and is logged.
  try {
    mStorage->Abandon([this] {
      if (mSchema && mStorageType != kStorage_RAM) mSchema->CloseSystemTables();
    });
  } catch (xException const& error) {
    Warn_("The failed open could not be taken back; the rollback journal keeps it for the next open",
          String(error.what()));
  }
  // Without declarations in code, nothing of the failed open stays: the
  // next open starts afresh. Declared objects stay as they were declared.
  if (!mIsStatic) Reset_();
  mIsStatic = 1;
}

void Database_imp::LoadSchemaAndUpgrade_() {
  // Always checked, also when read-only: a newer or unconverted older file
  // would be read in the wrong layout.
  DatabaseHeader& header = mStorage->Header();
  uint16_t const version = header.get_FormatVersion();
  EFormatStep const step = CheckFormatVersion(version, mStorage->get_IsReadOnly());
  FormatSteps const steps = StepsOf(version);
  PrepareOlderSchema_(steps);
  if (String const id = ReadSchemaString(kDbIdProperty); !id.isEmpty()) mID = id;
  bool found = false;
  int32_t const sensitive = ReadSchemaInt(kIdentsCaseSensitiveProperty, &found);
  // As stored: neither checked nor written back.
  if (found) ApplyIdentsCaseSensitive_(sensitive != 0);
  int32_t const delimiter = ReadSchemaInt(kKeyDelimiterProperty, &found);
  mKeyDelimiter = found ? static_cast<char16_t>(delimiter) : u'.';
  LoadDateTimeFormat_();
  VerifyDataKey();
  if (steps.mRenumberTypes) {
    // Before the schema is read, so that it loads the new numbers (the IDs
    // of user types and the fields' references to them), and once the keys
    // are known to be right, so that an open refused leaves the file as it was.
    SysItem& items = dynamic_cast<SysTablesSchema&>(*mSchema).get_Store().get_SysItem();
    RenumberPropertyValues(items, kTypeIdKind);
    RenumberPropertyValues(items, kFieldTypeIdKind);
    header.put_FormatVersion(kRenumberedFormat);
    Flush();
  }
  {
    // Loading writes nothing back.
    StSchemaWriteSuspender const loading(*this);
    auto* stored = dynamic_cast<SysTablesSchema*>(mSchema.get());
    StOwnerListsKept const lists(stored ? &stored->get_Store().get_SysItem() : nullptr);
    // Columns of an older file are read as they lie, for their conversion.
    struct ConversionMode {
      DbStorage& storage;
      ~ConversionMode() { storage.put_ConversionMode(false); }
    } const mode{*mStorage};
    mStorage->put_ConversionMode(steps.mFixedItems);
    // ---- schema storage: the database's own locale settings and stored properties
    LoadLocalizableSettings(mSchema);
    I_SchemaStorable_Impl::LoadStoredProperties();
    LoadStoredProperties_();
  }
  if (steps.mRelinkChains) CheckSegmentKeys_();
  if (steps.get_ConvertsColumns()) ConvertOlderFormat_(steps, version);
  if (steps.mRenameTypeRow)
    RenameTypeDescription(
        dynamic_cast<SysTablesSchema&>(*mSchema).get_Store().get_SysItem().get_Description());
  if (step == EFormatStep::kConvert) {
    if (steps.mRelinkChains) RelinkSegmentFiles_();
    ConvertFtsFormat_31_32(static_cast<I_DatabaseEx&>(*this));
    ReindexTables_();
    // Marked current only once the whole file is in the current layout. The
    // older full-text data waits for an engine to convert it: its file keeps
    // its version meanwhile.
    if (header.get_FormatVersion() != kFtsOlderFormatVersion)
      header.put_FormatVersion(DatabaseHeader::kCurrentVersion);
    Flush();
  }
  if (mID.isEmpty() && !mStorage->get_IsReadOnly()) {
    UUID uuid;
    mID = uuid.get_String();
    WriteSchemaString(kDbIdProperty, mID);
    Flush();
  }
}

void Database_imp::Reindex() {
  StClientStatus const status(String(u"Reindex database"));
  StGlobalEngineLock lock;
  ReindexTables_();
}

void Database_imp::ReindexTables_() {
  if (!mStorage->get_IsOpen()) {
    Warn_("Can not reindex closed database", get_Name());
    return;
  }
  for (uint32_t i = 1; i <= mSpecialTables.size(); ++i)
    if (auto* table = dynamic_cast<Table*>(mSpecialTables.At(i).get())) table->Reindex();
  if (mReindexMTFlag && gTaskManager) {
    ReindexUserTablesInParallel_();
  } else {
    for (uint32_t i = 1; i <= mTables.size(); ++i)
      if (auto* table = dynamic_cast<Table*>(mTables.At(i).get())) table->Reindex();
  }
  Flush();
}

void Database_imp::ReindexUserTablesInParallel_() {
  smart_ptr<I_TaskManager> manager = gTaskManager;
  smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
  uint32_t const perWait = Task_Diagnose_Database::FieldTasksPerWait(GetProcessorCount());
  uint32_t submitted = 0;
  std::vector<Table*> filled;
  // A calculated field's rebuild reads the fields its formula names, through
  // the same files, page copies and positions as their own rebuilds: two
  // threads in one file would read each other's bytes. Such fields are
  // rebuilt once the others are done, on this thread.
  std::vector<smart_ptr<I_Field>> calculated;
  // The tasks in flight are waited for whichever way this ends.
  struct WaitForFields {
    ResourceMonitor& monitor;
    ~WaitForFields() { monitor.Wait(); }
  } waitAtEnd{*monitor};
  for (uint32_t i = 1; i <= mTables.size(); ++i) {
    auto* table = dynamic_cast<Table*>(mTables.At(i).get());
    if (!table) continue;
    // Without its key a table's values cannot be read: its own reindex
    // drops its indexes and says so.
    if (!table->get_IsKeyValid()) {
      table->Reindex();
      continue;
    }
    for (uint16_t position = 1; position <= table->get_FieldCount(); ++position) {
      smart_ptr<I_Field> field(table->get_FieldPtr(position));
      if (!field) continue;
      if (field->get_IsMethod()) {
        calculated.push_back(std::move(field));
        continue;
      }
      manager->AddTask(smart_ptr<I_Task_MT>(new Task_Reindex_Field(field, monitor)));
      if (++submitted % perWait == 0) monitor->Wait();
    }
    filled.push_back(table);
  }
  monitor->Wait();
  if (monitor->get_ErrorCount() != 0)
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "the fields of the database could not be reindexed");
  for (smart_ptr<I_Field> const& field : calculated) field->Reindex();
  // A compound index reads several fields at once: built once they are done.
  for (Table* table : filled) table->ReindexCompoundIndexes();
}

}  // namespace tqr
