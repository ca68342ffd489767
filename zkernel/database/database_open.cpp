// Opening a database: the storage with its journal (an interrupted run is
// rolled back, and the database then reindexed and checked), the version
// check and the conversion of an older file, the database's own settings
// and the stored schema. An open that fails at any step after the storage
// opened closes it again, so that a database is either open with its whole
// schema or closed. Also the reindex and the diagnose of the whole database.
#include "zkernel/database/database_open.h"

#include <atomic>
#include <string>

#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/context/client_context.h"
#include "zkernel/database/database_imp.h"
#include "zkernel/database/database_upgrade.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/formats/uuid.h"
#include "zkernel/records/segment_file.h"
#include "zkernel/reporting/diagnose_report.h"
#include "zkernel/reporting/kernel_logs.h"
#include "zkernel/schema/i_schema.h"
#include "zkernel/schema/sys_item.h"
#include "zkernel/schema/sys_tables_schema.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/tables/i_link_ex.h"
#include "zkernel/tables/table.h"
#include "zkernel/triggers/trigger_kinds.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/streams/file_stream.h"

namespace tqr {
namespace {

// The description rows of a type's ID and of a field's type ID.
constexpr int32_t kTypeIdKind = -600;
constexpr int32_t kFieldTypeIdKind = -328;

std::atomic<bool (*)(I_Table&, I_OStream*, EVerboseLevel)> gTableDiagnoser{nullptr};
std::atomic<bool (*)(I_KeyValue&, I_OStream*, EVerboseLevel)> gKeyValueDiagnoser{nullptr};

bool DiagnoseTable(I_Table& table, I_OStream* stream, EVerboseLevel level) {
  if (auto* diagnose = gTableDiagnoser.load()) return diagnose(table, stream, level);
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  smart_ptr<I_Storage> storage = kernel ? kernel->get_TableStorage() : nullptr;
  auto* records = dynamic_cast<TableStorage_Separate*>(storage.get());
  return !records || !records->get_IsOpen() || records->Diagnose(stream);
}

std::atomic<DatabaseTriggerFirer> gTriggerFirer{nullptr};

// The slots of the database-event triggers (see database_triggers.cpp).
constexpr size_t kStartUpSlot = 0;
constexpr size_t kLogOnSlot = 2;

void FireDatabaseTrigger(I_Trigger* trigger, I_Database& database) {
  if (DatabaseTriggerFirer fire = gTriggerFirer.load(); trigger && fire) fire(*trigger, database);
}

bool IsTemporaryTable(I_Table& table) {
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  return kernel && kernel->get_IsTemporary();
}

}  // namespace

DatabaseDiagnosers SetDatabaseDiagnosers(DatabaseDiagnosers diagnosers) {
  DatabaseDiagnosers previous;
  previous.mTable = gTableDiagnoser.exchange(diagnosers.mTable);
  previous.mKeyValue = gKeyValueDiagnoser.exchange(diagnosers.mKeyValue);
  return previous;
}

DatabaseTriggerFirer SetDatabaseTriggerFirer(DatabaseTriggerFirer firer) {
  return gTriggerFirer.exchange(firer);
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
    put_SchemaContainer(mSchema);
    CheckStructureKey();
    mSchema->OpenSystemTables();
    put_SchemaID(kDatabaseItem);
    LoadSchemaAndUpgrade_();
    if (rolledBack) {
      // The journal put the pages back; the indexes are made again from the
      // records they index, and the result is checked.
      ReindexTables_();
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
  FireDatabaseTrigger(mDatabaseTriggers[kStartUpSlot].get(), static_cast<I_DatabaseEx&>(*this));
  if (!GetClientContext()->ClientHandler)
    FireDatabaseTrigger(mDatabaseTriggers[kLogOnSlot].get(), static_cast<I_DatabaseEx&>(*this));
}

void Database_imp::AbandonOpen_() {
  if (!mStorage->get_IsOpen()) return;
  if (mSchema && mStorageType != kStorage_RAM) mSchema->CloseSystemTables();
  mStorage->Close();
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
  if (version == kOldestConvertedFormat) {
    // Before the schema is read, so that it loads the new numbers: the
    // IDs of user types and the fields' references to them.
    SysItem& items = dynamic_cast<SysTablesSchema&>(*mSchema).get_Store().get_SysItem();
    RenumberPropertyValues(items, kTypeIdKind);
    RenumberPropertyValues(items, kFieldTypeIdKind);
    header.put_FormatVersion(kRenumberedFormat);
    Flush();
  }
  if (String const id = ReadSchemaString(kDbIdProperty); !id.isEmpty()) mID = id;
  bool found = false;
  int32_t const sensitive = ReadSchemaInt(kIdentsCaseSensitiveProperty, &found);
  // As stored: neither checked nor written back.
  if (found) ApplyIdentsCaseSensitive_(sensitive != 0);
  int32_t const delimiter = ReadSchemaInt(kKeyDelimiterProperty, &found);
  mKeyDelimiter = found ? static_cast<char16_t>(delimiter) : u'.';
  VerifyDataKey();
  {
    // Loading writes nothing back.
    StSchemaWriteSuspender const loading(*this);
    // ---- schema storage: the database's own locale settings and stored properties
    LoadLocalizableSettings(mSchema);
    I_SchemaStorable_Impl::LoadStoredProperties();
    LoadStoredProperties_();
  }
  if (step == EFormatStep::kConvert) {
    if (version < kRelinkedFormat) RelinkSegmentFiles_();
    ReindexTables_();
    // Marked current only once the whole file is in the current layout.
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

void Database_imp::RelinkSegmentFiles_() {
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    for (uint32_t i = 1; i <= tables->size(); ++i) {
      auto* table = dynamic_cast<Table*>(tables->At(i).get());
      for (uint16_t position = 1; table && position <= table->get_FieldCount(); ++position) {
        auto* field = dynamic_cast<Field_Imp*>(table->get_FieldPtr(position));
        smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
        if (!storage) continue;
        for (I_LogicalFile* file :
             {storage->get_DataFile(), storage->get_ValuesFile(), storage->get_ExtraFile()})
          if (auto* segments = dynamic_cast<SegmentFile*>(file)) RelinkSegmentChains(*segments);
      }
    }
}

void Database_imp::Reindex() {
  StGlobalEngineLock lock;
  ReindexTables_();
}

void Database_imp::ReindexTables_() {
  if (!mStorage->get_IsOpen()) {
    Warn_("Can not reindex closed database", get_Name());
    return;
  }
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    for (uint32_t i = 1; i <= tables->size(); ++i)
      if (auto* table = dynamic_cast<Table*>(tables->At(i).get())) table->Reindex();
  Flush();
}

bool Database_imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
  StGlobalEngineLock lock;
  return DoDiagnose_(stream, level);
}

bool Database_imp::DiagnoseToFile(smart_ptr<I_Location> location, EVerboseLevel level) {
  smart_ptr<I_File> file;
  smart_ptr<I_OStream> stream;
  if (location) {
    CheckCallerPath(location.get());
    StGlobalEngineLock lock;
    file = CreateOrOpenTextFile(location);
    stream = smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(CreateTextStreamOnFile(file)));
  }
  bool result = false;
  try {
    result = Diagnose(stream, level);
  } catch (...) {
    StGlobalEngineLock lock;
    stream = nullptr;
    if (file) file->Close();
    throw;
  }
  StGlobalEngineLock lock;
  stream = nullptr;
  if (file) file->Close();
  return result;
}

bool Database_imp::DoDiagnose_(smart_ptr<I_OStream> const& stream, EVerboseLevel level) {
  if (!mStorage->get_IsOpen()) {
    smart_ptr<I_Location> location = get_Location();
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, location ? location->get_Path().c_str() : u"");
  }
  DiagnoseReport report(stream, level, 1, String(u"Database:"));
  VolumeOnFile* first = mStorage->get_Volume(0);
  if (stream && first && first->get_NeedByteSwap()) {
    stream->put(u"Warning - ").put(get_StorageEncoding().c_str());
    stream->put(u" storage encoding can be source of different issues!\n");
    stream->put(u"It's highly recommended to clone the database in order to get one in UTF16LE encoding!\n");
  }
  bool sound = mStorage->Diagnose(stream, level);
  // Without a stream the first failure ends the check; with one, every
  // object is reported.
  auto goOn = [&] { return sound || stream; };
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    for (uint32_t i = 1; goOn() && i <= tables->size(); ++i)
      if (smart_ptr<I_Table> table = tables->At(i); table && !IsTemporaryTable(*table))
        sound = DiagnoseTable(*table, stream.get(), level) && sound;
  for (uint32_t i = 1; goOn() && i <= mLinks.size(); ++i)
    if (auto* link = dynamic_cast<I_LinkEx*>(mLinks.At(i).get()); link && !link->get_IsTemporary())
      sound = link->DiagnoseToStream(stream.get(), level) && sound;
  if (auto* diagnose = gKeyValueDiagnoser.load())
    for (uint32_t i = 1; goOn() && i <= mKeyValues.size(); ++i)
      if (smart_ptr<I_KeyValue> store = mKeyValues.At(i))
        sound = diagnose(*store, stream.get(), level) && sound;
  report.mResult = sound ? 1 : 0;
  return sound;
}

}  // namespace tqr
