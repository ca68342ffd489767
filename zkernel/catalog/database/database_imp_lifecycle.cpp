// How a database comes into being on disk and goes away again, its journal,
// its dumps and clones, and the maintenance of its volumes.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/restore_value.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/database_open.h"
#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/text/formats/uuid.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locations/path_policy.h"

namespace tqr {
namespace {

// The categories of the built-in types, in the order they are numbered.
constexpr uint32_t kBuiltInCategories[] = {1, 2, 3, 4, 5, 6, 7, 8, 12};
constexpr uint32_t kXmlDump = 2;
// The slots of the shutdown and log-off triggers (see database_triggers.cpp).
constexpr size_t kShutdownSlot = 1;
constexpr size_t kLogOnSlot = 2;
constexpr size_t kLogOffSlot = 3;

void FireOnClose(I_Trigger* trigger, I_Database& database) {
  if (DatabaseTriggerFirer fire = GetDatabaseTriggerFirer(); trigger && fire) fire(*trigger, database);
}

I_Disk_Location* DiskFace(I_Location* location) {
  return location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                  : nullptr;
}

std::string NativeOf(I_Location const* location) {
  String const path = location ? location->get_Path() : String();
  return path.isEmpty() ? std::string() : NativePath(path);
}

}  // namespace

void Database_imp::ConfigureStorage_() {
  if (!mStorage) return;
  if (mFileFactory) mStorage->put_FileFactory(mFileFactory, mFileRenamer);
  mStorage->put_JournalFolder(NativeOf(mJournalFolder.get()));
}

void Database_imp::put_FileFactory(DbStorage::FileFactory factory, DbStorage::FileRenamer renamer) {
  StGlobalEngineLock lock;
  mFileFactory = std::move(factory);
  mFileRenamer = std::move(renamer);
  if (mStorage && !mStorage->get_IsOpen()) mStorage->put_FileFactory(mFileFactory, mFileRenamer);
}

void Database_imp::MakeBuiltInTypes_() {
  mTypes.Clear();
  mTypeNames.Clear();
  mNextIds[kType] = 1;
  mBuiltInTypeCount = 0;
  auto const& make = GetDatabaseEngines().mMakeType;
  if (!make) return;
  for (uint32_t category : kBuiltInCategories) {
    smart_ptr<I_Type> type = make(*this, Step_(kType), category, String());
    if (!type) continue;
    AddType(type);
    ++mBuiltInTypeCount;
  }
}

void Database_imp::Create() {
  Create_(true);
}

void Database_imp::CreateUnlessExists() {
  Create_(false);
}

void Database_imp::Create_(bool replacing) {
  StGlobalEngineLock lock;
  // An open database keeps its identifier, types and files.
  if (mStorage->get_IsOpen()) TQR_THROW_INTERNAL(ERR_INTERNAL_EMBFILE_IS_OPENED, "tqr::Database_imp::Create");
  if (mWasUsed) Reset_();
  UUID uuid;
  mID = uuid.get_String();
  MakeBuiltInTypes_();
  if (!get_Location()) throw xDBError(ERR_DB_LOCATION);
  ConfigureStorage_();
  try {
    CreateFilesAndSchema_(replacing);
  } catch (...) {
    AbandonCreate_();
    throw;
  }
  DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
  PostSchemaChange(kCreateActionType, kDatabaseObjectType, get_Name());
  mWasUsed = 1;
}

void Database_imp::CreateFilesAndSchema_(bool replacing) {
  // A crash before the files have their names leaves no database, and
  // nothing that stops the next create; the journal starts with them.
  mStorage->CreateUnderWorkingNames();
  if (!std::exchange(mSchemaBeforeStorage, 0)) {
    DetachSchema_();
    mSchema = MakeSchema_();
  }
  put_SchemaContainer(mSchema);
  mSchema->CreateSystemTables();
  // The database's own item is the first one of its schema.
  put_SchemaID(0);
  WriteSchemaString(kDbIdProperty, mID);
  // Before the declared tables get their files, so that they are made under it.
  TakeDataKeyForNewDatabase_();
  CreateStaticObjectsStorage_();
  OnDatabaseNew();
  VolumeOnFile* first = mStorage->get_Volume(0);
  if (first && first->get_NeedByteSwap() && get_StorageEncoding() == String(u"UTF-16"))
    put_StorageEncoding("UTF-16BE");
  // The settings given before the files existed, the storage encoding among
  // them, go to the database's own item: the next open reads them from there.
  SaveLocalizableSettings(mSchema);
  {
    // Having no parent, a database holds its storage encoding itself, as
    // the next open reads it, which needs no record for UTF-16.
    StSchemaWriteSuspender const noRecord(*this);
    put_StorageEncoding(get_StorageEncoding());
  }
  Flush();
  mStorage->PutCreatedFilesInPlace(replacing);
}

void Database_imp::AbandonCreate_() {
  // A database that could not be made whole (a full disk) leaves no files:
  // they would not open, and the next create would find them in its way.
  // The create's own error is the one that passes.
  try {
    if (mStorage->get_IsOpen())
      mStorage->Abandon([this] {
        if (mSchema && mStorageType != kStorage_RAM) mSchema->CloseSystemTables();
      });
    mStorage->ThrowOutFailedCreate();
  } catch (xException const& error) {
    Warn_("The files of the failed create could not be removed", String(error.what()));
  }
}

void Database_imp::InstallSchemaBeforeStorage() {
  StGlobalEngineLock lock;
  if (mSchema || mStorage->get_IsOpen()) return;
  mSchema = MakeSchema_();
  put_SchemaContainer(mSchema);
  mSchemaBeforeStorage = 1;
}

void Database_imp::Close() {
  StGlobalEngineLock lock;
  // A closed database has nothing to shut down: its triggers fired when it
  // closed. A database on its way out fires none: their statements need the
  // whole object, of which only this part is left; a subclass that closed
  // before fired them, or its close failed and was told.
  if (mStorage->get_IsOpen() && !mDestroying) {
    FireOnClose(mDatabaseTriggers[kShutdownSlot].get(), static_cast<I_DatabaseEx&>(*this));
    if (!GetClientContext()->ClientHandler)
      FireOnClose(mDatabaseTriggers[kLogOffSlot].get(), static_cast<I_DatabaseEx&>(*this));
  }
  DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
  ForgetFunctions_();
  if (mStorage->get_IsOpen()) {
    mProcedures.Clear();
    mSequences.Clear();
    // A trigger's body may read a table whose own trigger reads the first
    // one's: the triggers forget what they use, so that the tables and their
    // triggers do not keep each other alive past the closing. The tables
    // and links that outlive it let them go, or they would go on firing
    // triggers that the next open no longer lists, and refuse the ones it
    // loads in their place.
    ForgetStoredTriggers_();
    mTypes.Clear();
    mViews.Clear();
    mAggregates.Clear();
    // The tables and links outlive the closing; the key-value stores of the
    // database, its tables and its links write what they keep before their
    // files go, and open again with the database.
    // A store that could not write what it keeps (refused by a read-only
    // volume, a failing disk) stops nothing else: the storage closes without
    // committing, taking the session's changes back, and the store's error
    // is the one reported.
    std::exception_ptr storesFailed;
    try {
      CloseKeyValues_();
    } catch (xException const&) {
      storesFailed = std::current_exception();
    }
    if (storesFailed) {
      CloseAfterFailedStores_();
      std::rethrow_exception(storesFailed);
    }
    // A storage that refuses commits takes the changes back as it closes.
    if (!mStorage->get_RefusesCommits()) Flush();
    // The tables outlive the closing: their full-text managers hand their
    // queues over and their stores close their files while the volumes are
    // open, and read their manifests again when the database opens.
    for (uint32_t i = 1; i <= mTables.size(); ++i)
      if (auto* table = dynamic_cast<I_TableEx*>(mTables.At(i).get())) table->Fts_ReleaseStore();
    if (mSchema && mStorageType != kStorage_RAM) mSchema->CloseSystemTables();
    OnDatabaseClosed();
    // Closing the storage also ends the journal's run and deletes its file.
    try {
      mStorage->Close();
    } catch (xException const&) {
      if (!mStorage->get_IsOpen()) {
        mBuiltInTypeCount = 0;
        mMonitoredState = 0;
      }
      throw;
    }
    mBuiltInTypeCount = 0;
  }
  mMonitoredState = 0;
}

void Database_imp::CloseAfterFailedStores_() {
  // Each step is tried: one failing as the store did must not keep the
  // files open. Their errors follow from the store's, which is reported.
  auto attempt = [](auto const& step) {
    try {
      step();
    } catch (xException const&) {
    }
  };
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (auto* table = dynamic_cast<I_TableEx*>(mTables.At(i).get()))
      attempt([table] { table->Fts_ReleaseStore(); });
  attempt([this] {
    mStorage->Abandon([this] {
      if (mSchema && mStorageType != kStorage_RAM) mSchema->CloseSystemTables();
      OnDatabaseClosed();
    });
  });
  if (!mStorage->get_IsOpen()) mBuiltInTypeCount = 0;
  mMonitoredState = 0;
}

void Database_imp::ThrowOut() {
  StGlobalEngineLock lock;
  String const name = get_Name();
  if (mStorage->get_IsOpen()) Close();
  mStorage->ThrowOut();
  // A journal left by a run that never closed goes with the files it protected.
  if (!mStorage->get_IsInMemory() && !mStorage->get_DescriptionPath().empty()) {
    smart_ptr<I_File> journal = mStorage->MakeFile(mStorage->JournalPath());
    if (journal->get_Exists()) journal->ThrowOut();
  }
  PostSchemaChange(kDeleteActionType, kDatabaseObjectType, name);
}

void Database_imp::Flush() {
  StGlobalEngineLock lock;
  if (!mStorage->get_IsOpen() || mStorage->get_IsReadOnly()) return;
  // A store keeps its current VarChar page and its header in memory.
  FlushKeyValues_();
  // Compound indexes keep pages of their own: written before the volumes,
  // or a reopened table finds them empty.
  for (uint32_t i = 1; i <= mTables.size(); ++i)
    if (auto* table = dynamic_cast<Table*>(mTables.At(i).get()))
      for (uint32_t n = 1; n <= table->get_CompoundIndexCount(); ++n)
        if (auto* index = dynamic_cast<Index_Imp*>(table->get_CompoundIndex(n).get());
            index && index->get_IsOpen())
          index->Flush();
  // The storage writes every volume, then tells the journal the run is safe.
  // The system tables are flushed inside, with the tables: their pages then
  // go into the journal that reaches the disk once for all of them.
  {
    StRestoreValue<bool> systemTables(mSystemTablesInFlush, mSchema && mStorageType != kStorage_RAM);
    mStorage->Flush();
  }
  // A full-text maintainer keeps its own files; a database going away leaves
  // them to its tables.
  if (!mDestroying)
    for (uint32_t i = 1; i <= mTables.size(); ++i) FlushTableFullText(mTables.At(i).get());
  mStatistics->Increment(Db_Statistics::kFlush);
}

void Database_imp::put_IsReadOnly(bool readOnly) {
  StGlobalEngineLock lock;
  // A slave server's databases follow their master: only the connection the
  // server exempts (its replication) may switch them.
  if (ClientContext const* context = GetClientContext(); context->ClientHandler &&
                                                         context->ClientHandler->get_IsSlaveServer() &&
                                                         !context->IgnoresSlaveReadOnlyRule)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, readOnly ? "Turn on RO for database under slave-server"
                                                            : "Turn off RO for database under slave-server");
  if (readOnly) Flush();
  // Asked before the open, the open reads the files and writes none.
  mStorage->put_IsReadOnly(readOnly);
}

void Database_imp::FireLogOn(uint32_t argument) {
  if (smart_ptr<I_Trigger> trigger = mDatabaseTriggers[kLogOnSlot]; trigger && trigger->get_IsActive())
    trigger->Fire(argument, true);
}

void Database_imp::FireLogOff(uint32_t argument) {
  if (smart_ptr<I_Trigger> trigger = mDatabaseTriggers[kLogOffSlot]; trigger && trigger->get_IsActive())
    trigger->Fire(argument, true);
}

void Database_imp::Repair() {
  StGlobalEngineLock lock;
  if (!mStorage->get_IsOpen() || mStorage->get_IsReadOnly()) return;
  // Repairs read the storage's structures: on damaged volumes they would
  // spread the damage instead of mending it.
  if (!mStorage->Diagnose(nullptr, kVerbose_VeryHigh)) return;
  std::vector<smart_ptr<I_Table>> tables;
  for (uint32_t i = 1; i <= mTables.size(); ++i) tables.push_back(mTables.At(i));
  for (smart_ptr<I_Table> const& table : tables)
    if (auto* native = dynamic_cast<Table*>(table.get())) native->Repair();
}

bool Database_imp::get_NeedSwap() const {
  StGlobalEngineLock lock;
  VolumeOnFile const* first = mStorage ? mStorage->get_Volume(0) : nullptr;
  return first && first->get_NeedByteSwap();
}

// ---- the objects of the stored schema at destruction ----

void Database_imp::ReleaseDynamicObjects() {
  // Links first: they point at the tables.
  for (uint32_t i = 1; i <= mLinks.size();) {
    smart_ptr<I_Link> link = mLinks.At(i);
    auto* kernel = dynamic_cast<I_LinkEx*>(link.get());
    if (kernel && !kernel->get_IsStatic())
      mLinks.Remove(link.get());
    else
      ++i;
  }
  // Indexes made for this life of the database only are flagged where they are made.
  for (uint32_t i = 1; i <= mIndexes.size();) {
    smart_ptr<I_Index> index = mIndexes.At(i);
    auto const* paged = dynamic_cast<Index_Imp const*>(index.get());
    if (paged && paged->get_RemoveOnClose())
      mIndexes.Remove(index.get());
    else
      ++i;
  }
  // A table someone still holds must not reach the database once it is gone.
  // The table's own static flag tells one declared in code (made while the
  // database was not open) from one the stored schema or a running program made.
  for (uint32_t i = mTables.size(); i >= 1; --i) {
    smart_ptr<I_Table> table = mTables.At(i);
    if (!table) continue;
    if (auto* native = dynamic_cast<Table*>(table.get()); native && native->get_IsStatic()) continue;
    mTables.Remove(table.get());
    mConstraintNames.ForgetTable(table.get());
    if (auto* kernel = dynamic_cast<I_TableEx*>(table.get())) kernel->OnDatabaseDestroy();
  }
}

void Database_imp::CutOffHeldResultTables_() {
  // The tables of joins that their holders keep must not reach the database
  // once it is gone either: each leaves the list as it is cut off.
  while (!mHeldResultTables.empty()) {
    I_TableEx* held = *mHeldResultTables.begin();
    mHeldResultTables.erase(mHeldResultTables.begin());
    if (mResultTableCount != 0) --mResultTableCount;
    held->OnDatabaseDestroy();
  }
}

// ---- journal ----

smart_ptr<I_Location> Database_imp::get_JournalFolder() const {
  // The reference is copied under the lock: a writer may replace it meanwhile.
  StGlobalEngineLock lock;
  return mJournalFolder;
}

void Database_imp::put_JournalFolder(smart_ptr<I_Location> folder) {
  StGlobalEngineLock lock;
  I_Disk_Location* disk = DiskFace(folder.get());
  std::string const native = NativeOf(disk);
  std::error_code error;
  if (!disk || native.empty() || !std::filesystem::is_directory(native, error))
    throw xOSFileError(ERR_OS_FOLDER_NOT_FOUND, folder ? folder->get_Path().c_str() : u"null");
  mJournalFolder = std::move(folder);
  // A running journal keeps its file; the next one goes to the new folder.
  if (!mStorage->get_IsJournaled()) mStorage->put_JournalFolder(native);
}

bool Database_imp::get_Journaled() const {
  StGlobalEngineLock lock;
  return mStorage->get_IsJournaled();
}

void Database_imp::put_Journaled(bool journaled) {
  StGlobalEngineLock lock;
  if (!mStorage->get_IsOpen()) {
    Warn_("Db is closed, put_Journaled() call ignored.", get_Name());
    return;
  }
  Flush();
  if (journaled == mStorage->get_IsJournaled()) return;
  if (!journaled) {
    mStorage->put_Journaled(false);
    return;
  }
  mStorage->put_JournalFolder(NativeOf(mJournalFolder.get()));
  mStorage->put_Journaled(true);
}

bool Database_imp::CheckRollback() const {
  StGlobalEngineLock lock;
  if (mStorage->get_IsOpen() || mStorage->get_IsInMemory() || mStorage->get_DescriptionPath().empty())
    return false;
  mStorage->put_JournalFolder(NativeOf(mJournalFolder.get()));
  smart_ptr<I_File> file = mStorage->MakeFile(mStorage->JournalPath());
  if (!file->get_Exists()) return false;
  // The volumes' byte order is not known before they open: the journal's
  // header checks in its own order only.
  for (bool swapped : {false, true}) {
    RollbackJournal journal(file, mStorage->JournalName(), swapped);
    try {
      if (!journal.OpenForRollback()) continue;
    } catch (xException const&) {
      // A journal file that cannot be opened holds nothing this database can use.
      return false;
    }
    bool const pending = journal.get_HasContent();
    journal.Close();
    return pending;
  }
  return false;
}

// ---- dumps and clones ----

void Database_imp::EnableTriggers(bool on) {
  StGlobalEngineLock lock;
  for (uint32_t i = 1; i <= mTriggers.size(); ++i)
    if (smart_ptr<I_Trigger> trigger = mTriggers.At(i)) trigger->put_IsActive(on);
}

void Database_imp::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint32_t kind,
                            char const* encoding) {
  StGlobalEngineLock lock;
  CheckCallerPath(dump.get());
  if (database) CheckCallerPath(database.get());
  // The loaded records are the dump's as it was written: no trigger runs on them.
  EnableTriggers(false);
  try {
    LoadDumpWithTriggersOff_(dump, database, kind, encoding);
  } catch (...) {
    // The triggers are on again after a failed load too; the load's own
    // error is the one that passes.
    try {
      EnableTriggers(true);
    } catch (xException const& error) {
      Warn_("The triggers could not be switched on again after a failed dump load", String(error.what()));
    }
    throw;
  }
  EnableTriggers(true);
}

void Database_imp::LoadDumpWithTriggersOff_(smart_ptr<I_Location> const& dump,
                                            smart_ptr<I_Location> const& database, uint32_t kind,
                                            char const* encoding) {
  if (!get_Location() && database) put_Location(database);
  if (kind == kXmlDump) {
    auto const& load = GetDatabaseEngines().mLoadXmlDump;
    if (!load) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDump for XML dump.");
    if (!dump) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, "null");
    smart_ptr<I_File> file(CreateFile(dump));
    file->Open();
    try {
      load(*this, *file, encoding ? encoding : "");
    } catch (...) {
      file->Close();
      throw;
    }
    file->Close();
  }
  Flush();
}

void Database_imp::CloneDB(smart_ptr<I_Location> target, bool flag) {
  StGlobalEngineLock lock;
  CheckCallerPath(target.get());
  auto const& clone = GetDatabaseEngines().mCloneToLocation;
  if (!clone) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CloneDB");
  if (!target) throw xDBError(ERR_DB_LOCATION);
  clone(*this, *target, flag);
}

void Database_imp::CloneDB(smart_ptr<I_Database> target, bool flag) {
  StGlobalEngineLock lock;
  auto* kernel =
      target ? static_cast<I_DatabaseEx*>(target->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (!kernel) throw xDBError(ERR_DB_ERROR, "CloneDB: the target is not a database of this kernel");
  // The target's files are written: their location passes the caller check.
  CheckCallerPath(kernel->get_Location().get());
  auto const& clone = GetDatabaseEngines().mCloneToDatabase;
  if (!clone) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CloneDB");
  bool const sourceWasOpen = get_IsOpen();
  bool const targetWasOpen = kernel->get_IsOpen();
  if (!sourceWasOpen) Open();
  if (!targetWasOpen) kernel->Open();
  clone(*this, *kernel, flag, sourceWasOpen, targetWasOpen);
}

// ---- maintenance ----

void Database_imp::Compact() {
  StGlobalEngineLock lock;
  if (!mStorage->get_IsOpen()) return;
  // The stores give back the free segments at the ends of their segment
  // files before the volumes are compacted.
  if (!mStorage->get_IsReadOnly()) {
    CompactKeyValues_();
    // The tables' and links' files give back their free space first, so
    // that the volumes can give back the pages it leaves.
    ForEachTableAndLink_([](Table& table) { table.Compact(); }, [](I_LinkEx& link) { link.Compact(); });
  }
  Flush();
  mStorage->CompactVolumes();
}

void Database_imp::Defragment() {
  StGlobalEngineLock lock;
  if (!mStorage->get_IsOpen()) return;
  if (!mStorage->get_IsReadOnly())
    ForEachTableAndLink_([](Table& table) { table.Defragment(); }, [](I_LinkEx& link) { link.Defragment(); });
  mStorage->CompactVolumes();
}

void Database_imp::ForEachTableAndLink_(std::function<void(Table&)> const& onTable,
                                        std::function<void(I_LinkEx&)> const& onLink) {
  // A copy of each list: the work may not change them, but must not trip over a change either.
  std::vector<smart_ptr<I_Table>> tables;
  for (uint32_t i = 1; i <= mTables.size(); ++i) tables.push_back(mTables.At(i));
  for (smart_ptr<I_Table> const& table : tables)
    if (auto* native = dynamic_cast<Table*>(table.get())) onTable(*native);
  std::vector<smart_ptr<I_Link>> links;
  for (uint32_t i = 1; i <= mLinks.size(); ++i) links.push_back(mLinks.At(i));
  for (smart_ptr<I_Link> const& link : links)
    if (I_LinkEx* kernel = LinkExOf(link.get())) onLink(*kernel);
}

void RefuseCommitsOf(I_Database* database) {
  auto* kernel =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (DbStorage* storage = kernel ? kernel->get_Storage() : nullptr) storage->RefuseCommits();
}

}  // namespace tqr
