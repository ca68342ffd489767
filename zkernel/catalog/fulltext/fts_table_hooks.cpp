#include "zkernel/catalog/fulltext/fts_table_hooks.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

// ---- the table's side

FtsTableSide::FtsTableSide(I_TableEx& table) : mTable(table) {}

FtsTableSide::~FtsTableSide() {
  ResetMaintenanceManager(nullptr);
  mState.reset();
}

FtsManifestState* FtsTableSide::GetManifestState() {
  if (!mState) mState = std::make_unique<FtsManifestState>();
  return mState.get();
}

bool FtsTableSide::HasIndexes() {
  if (mCacheValid) return mHasIndexes;
  smart_ptr<I_Storage> storage = mTable.get_TableStorage();
  // A table without storage keeps no catalog: it has no full-text index.
  if (!storage) return false;
  mHasIndexes = !FtsCatalog(storage, GetManifestState()).LoadEntries().empty();
  mCacheValid = true;
  return mHasIndexes;
}

std::shared_ptr<FtsManager> FtsTableSide::GetMaintenanceManager() {
  if (mManager) return mManager;
  auto manager = std::make_shared<FtsManager>(&mTable);
  manager->put_IsMaintenanceManager(true);
  manager->LoadIndexEntries(false);
  mManager = std::move(manager);
  return mManager;
}

void FtsTableSide::ResetMaintenanceManager(FtsManager const* keep) {
  if (!mManager || (keep && mManager.get() == keep)) return;
  // Taken out first: a reset asked for from inside the flush finds none.
  std::shared_ptr<FtsManager> manager = std::move(mManager);
  try {
    manager->FlushAll();
  } catch (...) {  // what the flush could not hand over stays marked in the catalog for a rebuild
  }
}

void FtsTableSide::InvalidateIndexCache(FtsManager const* keep) {
  ResetMaintenanceManager(keep);
  mCacheValid = false;
}

void FtsTableSide::SetIndexCache(bool value, FtsManager const* keep) {
  ResetMaintenanceManager(keep);
  mHasIndexes = value;
  mCacheValid = true;
}

void FtsTableSide::ReleaseStore() {
  ResetMaintenanceManager(nullptr);
  mState.reset();
  mCacheValid = false;
}

// ---- helpers of the manager

void SetTableFtsIndexCache(I_TableEx* table, bool value, FtsManager const* keep) {
  if (table) table->Fts_SetIndexCache(value, keep);
}

void InvalidateTableFtsIndexCache(I_TableEx* table, FtsManager const* keep) {
  if (table) table->Fts_InvalidateIndexCache(keep);
}

void ResetTableFtsMaintenanceManager(I_TableEx* table, FtsManager const* keep) {
  if (table) table->Fts_ResetMaintenanceManager(keep);
}

void RequireFtsManagerTable(I_TableEx const* table) {
  if (!table) throw xInternalError(ERR_INTERNAL_ERROR, "FTS manager: no table");
  if (!table->get_TableStorage())
    throw xInternalError(ERR_INTERNAL_ERROR, "FTS manager: table has no storage");
}

void RestoreFtsManagerRecID(I_TableEx* table, uint32_t recID) {
  if (!table || recID == 0) return;
  try {
    if (table->get_RecID() != recID) table->put_RecID(recID);
  } catch (...) {  // putting the table back is best effort: the caller's own outcome stands
  }
}

// ---- the hooks

namespace {

char const* TitleOf(uint8_t kind) {
  switch (kind) {
    case kFtsChange_Add:
      return "Eat throw from FTS AddRecordToIndex()";
    case kFtsChange_Update:
      return "Eat throw from FTS UpdateRecordInIndex()";
    case kFtsChange_Delete:
      return "Eat throw from FTS DeleteRecordFromIndex()";
    default:
      return "Eat throw from FTS index maintenance";
  }
}

// Whether to mark and warn after a failure: a table whose catalog cannot be
// read either is taken to have indexes, so that the failure is told.
bool HasIndexesForWarning(I_TableEx& table) {
  try {
    return table.Fts_HasIndexes();
  } catch (...) {  // the catalog is unreadable: the failure is still told
    return true;
  }
}

}  // namespace

void QueueFtsRecordChange(FtsManager& manager, uint32_t recID, uint8_t kind) {
  switch (kind) {
    case kFtsChange_Add:
      manager.onAfterAddRecord(recID);
      break;
    case kFtsChange_Update:
      manager.onAfterUpdateRecord(recID);
      break;
    case kFtsChange_Delete:
      manager.onAfterDeleteRecord(recID);
      break;
    default:
      break;
  }
}

void MaintainFtsIndexes(I_TableEx& table, uint32_t recID, uint8_t kind) {
  // Made only for a failure: every record change of every table passes here.
  std::optional<String> message;
  try {
    if (!table.Fts_HasIndexes()) return;
    std::shared_ptr<FtsManager> const manager = table.Fts_GetMaintenanceManager();
    if (manager->get_IndexEntryCount() == 0) return;
    QueueFtsRecordChange(*manager, recID, kind);
    if (manager->get_PendingChangeCount() >= FtsManager::kFlushThreshold) manager->FlushAll();
    return;
  } catch (xException const& error) {
    message.emplace(error.get_ErrorString());
  } catch (std::exception const& error) {
    message.emplace(error.what(), -1, "UTF-8");
  } catch (...) {  // the record change stands whatever the upkeep threw; told below without a text
    message.emplace();
  }
  // Full-text upkeep never fails a record change: the indexes are marked
  // for a rebuild instead.
  try {
    table.Fts_ResetMaintenanceManager(nullptr);
  } catch (...) {  // the manager is gone or going: the marks below still hold
  }
  MarkFtsIndexesDirtyAndWarn(table, recID, TitleOf(kind), message ? *message : String());
}

void MarkFtsIndexesDirtyAndWarn(I_TableEx& table, uint32_t recID, char const* title, String const& message) {
  if (!HasIndexesForWarning(table)) return;
  try {
    MarkTableFtsIndexesDirty(table.get_TableStorage());
  } catch (...) {  // a catalog that cannot be marked now is rebuilt when it is next found unreadable
  }
  LogFtsMaintenanceWarning(title, table, recID, message);
}

void MarkFtsIndexesDirtyNoThrow(I_TableEx& table, uint32_t recID) {
  String message;
  try {
    if (table.Fts_HasIndexes()) MarkTableFtsIndexesDirty(table.get_TableStorage());
    return;
  } catch (xException const& error) {
    message = error.get_ErrorString();
  } catch (std::exception const& error) {
    message = String(error.what(), -1, "UTF-8");
  } catch (...) {  // the contract of the NoThrow form; told below without a text
  }
  LogFtsMaintenanceWarning("Eat throw from FTS MarkIndexesDirty()", table, recID, message);
}

void LogFtsMaintenanceWarning(char const* title, I_TableEx& table, uint32_t recID, String const& message) {
  try {
    if (gWarningsMode.Get() == 0) return;
    String text(u".");
    text += table.get_Name();
    text += u". RecID: ";
    text.addUInt(recID);
    if (!message.isEmpty()) {
      text += u". Msg: ";
      text += message;
    }
    LogWarning(title, text.c_str(), true);
  } catch (...) {  // a warning that cannot be written is given up
  }
}

bool MarkTableFtsIndexesDirty(smart_ptr<I_Storage> storage) {
  FtsCatalog const catalog(std::move(storage));
  std::vector<FtsCatalog::Definition> const definitions = catalog.LoadEntries();
  if (definitions.empty()) return false;
  std::vector<std::string> names;
  for (FtsCatalog::Definition const& definition : definitions) names.push_back(definition.name);
  catalog.MarkDefinitionsStale(names);
  return true;
}

void DropFtsIndexesOfField(smart_ptr<I_Storage> storage, uint16_t fieldID) {
  FtsCatalog const catalog(storage);
  for (FtsCatalog::Definition const& definition : catalog.LoadEntries()) {
    if (std::find(definition.fieldIds.begin(), definition.fieldIds.end(), fieldID) ==
        definition.fieldIds.end())
      continue;
    FtsEmbeddedStore(storage, MakeFtsStorageNamespace(definition.storageId)).Clear();
    catalog.RemoveDefinition(definition.name);
  }
}

}  // namespace tqr
