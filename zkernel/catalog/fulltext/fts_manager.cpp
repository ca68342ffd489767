// The full-text manager's indexes and index entries: creating, dropping,
// opening and rebuilding indexes. Record changes and searches are in
// fts_manager_changes.cpp.
#include "zkernel/catalog/fulltext/fts_manager.h"

#include <algorithm>
#include <unordered_set>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_format_upgrade.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

String IdText(uint64_t value) {
  String text;
  text.setULLong(value);
  return text;
}

}  // namespace

FtsManager::FtsManager(smart_ptr<I_TableEx> table) : mTableRef(std::move(table)), mTable(mTableRef.get()) {
  RequireFtsManagerTable(mTable);
  mManifestState = mTable->Fts_GetManifestState();
}

FtsManager::FtsManager(I_TableEx* table) : mTable(table) {
  RequireFtsManagerTable(mTable);
  mManifestState = mTable->Fts_GetManifestState();
}

FtsManager::~FtsManager() {
  // The runtimes go before the table may.
  mEntries.clear();
}

smart_ptr<I_Storage> FtsManager::Storage() const {
  return mTable->get_TableStorage();
}

FtsCatalog FtsManager::Catalog() const {
  return FtsCatalog(Storage(), mManifestState);
}

// ---- fields

smart_ptr<I_Field> FtsManager::GetField(uint16_t fieldId) const {
  if (fieldId == 0) throw xIndexError(ERR_INDEX_FTS_INVALID_FIELD_ID);
  smart_ptr<I_Field> field = mTable->GetFieldByID(fieldId);
  if (!field)
    throw xIndexError(ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND, IdText(fieldId).c_str(),
                      mTable->get_Name().c_str());
  return field;
}

FtsIndexFields FtsManager::ResolveFieldIds(std::vector<uint16_t> const& fieldIds) const {
  FtsIndexFields fields;
  fields.reserve(fieldIds.size());
  for (uint16_t id : fieldIds) fields.push_back(GetField(id));
  return fields;
}

uint16_t FtsManager::FieldIdOf(I_Field const* field) const {
  String const& tableName = mTable->get_Name();
  if (!field) throw xIndexError(ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND, u"", tableName.c_str());
  smart_ptr<I_Table> owner;
  try {
    owner = field->get_Table();
  } catch (xFeatureError const&) {
    // A field that cannot name its table belongs to none.
  }
  if (owner.get() != static_cast<I_Table const*>(mTable)) {
    String name;
    if (owner) {
      name = owner->get_Name();
      name += u".";
    }
    name += field->get_Name();
    throw xIndexError(ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND, name.c_str(), tableName.c_str());
  }
  if (!IsFtsTextFieldType(field->get_Type()))
    throw xIndexError(ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND, field->get_Name().c_str(), tableName.c_str());
  return field->get_ID();
}

std::vector<uint16_t> FtsManager::FieldIdsOf(FtsIndexFields const& fields) const {
  if (fields.empty()) throw xIndexError(ERR_INDEX_FTS_MANAGER_INVALID_FIELDS);
  std::vector<uint16_t> ids;
  std::unordered_set<uint16_t> seen;
  for (smart_ptr<I_Field> const& field : fields) {
    uint16_t const id = FieldIdOf(field.get());
    if (!seen.insert(id).second) throw xIndexError(ERR_INDEX_FTS_MANAGER_NOT_UNIQUE_FIELDS);
    ids.push_back(id);
  }
  return ids;
}

// ---- entries

FtsManager::IndexEntry* FtsManager::FindIndexEntry(std::string const& name) {
  if (auto const found = mEntries.find(name); found != mEntries.end()) return &found->second;
  for (auto& [key, entry] : mEntries)
    if (FtsNamesEqualNoCase(key, name)) return &entry;
  return nullptr;
}

FtsManager::IndexEntry& FtsManager::RegisterIndexEntry(uint64_t storageId, FtsIndexFields const& fields,
                                                       FtsAnalyzerPolicy const& policy,
                                                       std::string const& name) {
  if (storageId == 0) throw xIndexError(ERR_INDEX_FTS_INVALID_STORAGE_ID);
  if (name.empty()) throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  std::vector<uint16_t> ids = FieldIdsOf(fields);
  if (IndexEntry* entry = FindIndexEntry(name)) {
    entry->fields = fields;
    entry->fieldIds = std::move(ids);
    entry->storageId = storageId;
    entry->analyzerPolicy = policy;
    entry->runtime.reset();
    return *entry;
  }
  IndexEntry& entry = mEntries[name];
  entry.storageId = storageId;
  entry.name = name;
  entry.fields = fields;
  entry.fieldIds = std::move(ids);
  entry.analyzerPolicy = policy;
  return entry;
}

FtsManager::IndexEntry* FtsManager::FindOrOpenIndexEntry(std::string const& name, bool* needsRebuild) {
  if (needsRebuild) *needsRebuild = false;
  if (IndexEntry* entry = FindIndexEntry(name)) {
    if (needsRebuild) *needsRebuild = IsIndexMarkedForRebuild(entry->name);
    return entry;
  }
  for (FtsCatalog::Definition const& definition : Catalog().LoadEntries()) {
    if (!FtsNamesEqualNoCase(definition.name, name)) continue;
    FtsIndexFields const fields = ResolveFieldIds(definition.fieldIds);
    if (fields.empty()) return nullptr;
    IndexEntry& entry =
        RegisterIndexEntry(definition.storageId, fields,
                           FtsAnalyzerPolicy{definition.analyzer, definition.language}, definition.name);
    entry.needsRebuild = definition.needsRebuild;
    if (needsRebuild) *needsRebuild = definition.needsRebuild;
    return &entry;
  }
  return nullptr;
}

bool FtsManager::IsIndexMarkedForRebuild(std::string const& name) {
  for (FtsCatalog::Definition const& definition : Catalog().LoadEntries())
    if (FtsNamesEqualNoCase(definition.name, name)) return definition.needsRebuild;
  return false;
}

// ---- runtimes

void FtsManager::ConvertDatabaseFormat() const {
  if (I_DatabaseEx* database = mTable->get_DatabaseEx()) ConvertFtsFormat_31_32(*database);
}

std::unique_ptr<FtsStorageRuntimeContract> FtsManager::OpenRuntime(IndexEntry const& entry) const {
  std::unique_ptr<FtsStorageRuntimeContract> runtime = RequireFtsExtension().OpenIndexRuntime(
      Storage(), entry.storageId, entry.analyzerPolicy, mManifestState);
  if (!runtime) throw xInternalError(ERR_INTERNAL_ERROR, "FTS engine: no runtime for the index");
  return runtime;
}

FtsStorageRuntimeContract& FtsManager::EnsureRuntime(IndexEntry& entry) {
  // A statement's manager always works with a fresh runtime.
  if (!mIsMaintenanceManager) entry.runtime.reset();
  if (!entry.runtime) {
    ConvertDatabaseFormat();
    std::unique_ptr<FtsStorageRuntimeContract> runtime = OpenRuntime(entry);
    runtime->OpenIndex();
    entry.runtime = std::move(runtime);
  }
  entry.runtime->RefreshIndex();
  return *entry.runtime;
}

void FtsManager::PrepareIndexEntry(IndexEntry& entry, bool needsRebuild) {
  if (needsRebuild) {
    RebuildIndexEntry(entry);
    return;
  }
  try {
    ConvertDatabaseFormat();
    std::unique_ptr<FtsStorageRuntimeContract> runtime = OpenRuntime(entry);
    runtime->OpenIndex();
  } catch (...) {
    // An index that does not open is made again from the records.
    RebuildIndexEntry(entry);
  }
}

void FtsManager::RebuildIndexEntry(IndexEntry& entry) {
  ResetTableFtsMaintenanceManager(mTable, this);
  FtsCatalog const catalog = Catalog();
  // Marked while it is built: a rebuild cut short is done again.
  catalog.SetDefinitionState(entry.name, true);
  std::unique_ptr<FtsStorageRuntimeContract> runtime = OpenRuntime(entry);
  runtime->BuildIndex(&entry.fields);
  catalog.SetDefinitionState(entry.name, false);
}

void FtsManager::CheckRebuildState(IndexEntry& entry, bool& needsRebuild, std::string const& name) {
  try {
    if (entry.pendingOps.empty())
      mTable->Fts_GetMaintenanceManager()->FlushAll();
    else
      FlushAll();
  } catch (...) {  // a flush that fails leaves the mark, which is read below
  }
  needsRebuild = IsIndexMarkedForRebuild(name);
}

// ---- the life of an index

void FtsManager::CreateIndex(CreateIndexRequest request) {
  if (!Storage()) throw xInternalError(ERR_INTERNAL_ERROR, "FTS manager: table has no storage");
  if (mTable->get_IsTemporary())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FTS indexes for temporary tables");
  FtsAnalyzerPolicy const policy =
      RequireFtsExtension().NormalizeAnalyzerPolicy(FtsAnalyzerPolicy{request.analyzer, request.language});
  request.analyzer = policy.mAnalyzer;
  request.language = policy.mLanguage;
  if (request.name.empty()) throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  ResetTableFtsMaintenanceManager(mTable, this);
  uint64_t storageId = 0;
  try {
    IndexEntry& entry = AddIndexDefinition(request, storageId);
    BuildNewIndex(entry, request.populate);
    SetTableFtsIndexCache(mTable, true, this);
  } catch (...) {
    if (storageId != 0) RollbackIndexCreation(storageId, request.name);
    throw;
  }
}

FtsManager::IndexEntry& FtsManager::AddIndexDefinition(CreateIndexRequest const& request,
                                                       uint64_t& storageId) {
  StampFtsFormatVersion(*mTable);
  FtsCatalog::Definition definition;
  definition.fieldIds = FieldIdsOf(request.fields);
  definition.needsRebuild = true;
  definition.analyzer = request.analyzer;
  definition.language = request.language;
  definition.name = request.name;
  storageId = Catalog().AddDefinition(definition).storageId;
  IndexEntry& entry = RegisterIndexEntry(storageId, request.fields,
                                         FtsAnalyzerPolicy{request.analyzer, request.language}, request.name);
  entry.pendingOps.clear();
  return entry;
}

void FtsManager::BuildNewIndex(IndexEntry& entry, bool populate) {
  std::unique_ptr<FtsStorageRuntimeContract> runtime = OpenRuntime(entry);
  if (populate)
    runtime->BuildIndex(&entry.fields);
  else
    runtime->CreateEmptyIndex();
  Catalog().SetDefinitionState(entry.name, false);
}

void FtsManager::RollbackIndexCreation(uint64_t storageId, std::string const& name) {
  mEntries.erase(name);
  try {
    FtsEmbeddedStore(Storage(), MakeFtsStorageNamespace(storageId), mManifestState).Clear();
  } catch (...) {  // best effort: the creation's own error is the one that passes
  }
  try {
    Catalog().RemoveDefinition(name);
  } catch (...) {  // best effort: the creation's own error is the one that passes
  }
  InvalidateTableFtsIndexCache(mTable, this);
}

void FtsManager::DropIndex(std::string const& name) {
  if (name.empty()) throw xIndexError(ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  uint64_t storageId = 0;
  std::string catalogName = name;
  for (FtsCatalog::Definition const& definition : Catalog().LoadEntries())
    if (FtsNamesEqualNoCase(definition.name, name)) {
      storageId = definition.storageId;
      catalogName = definition.name;
      break;
    }
  ResetTableFtsMaintenanceManager(mTable, this);
  if (IndexEntry* entry = FindIndexEntry(name)) {
    if (storageId == 0) storageId = entry->storageId;
    mEntries.erase(entry->name);
  }
  if (storageId != 0) FtsEmbeddedStore(Storage(), MakeFtsStorageNamespace(storageId), mManifestState).Clear();
  Catalog().RemoveDefinition(catalogName);
  InvalidateTableFtsIndexCache(mTable, this);
}

void FtsManager::LoadIndexEntries(bool prepare) {
  mEntries.clear();
  for (FtsCatalog::Definition const& definition : Catalog().LoadEntries()) {
    FtsIndexFields const fields = ResolveFieldIds(definition.fieldIds);
    if (fields.empty()) continue;
    IndexEntry& entry =
        RegisterIndexEntry(definition.storageId, fields,
                           FtsAnalyzerPolicy{definition.analyzer, definition.language}, definition.name);
    entry.needsRebuild = definition.needsRebuild;
    if (!prepare) continue;
    PrepareIndexEntry(entry, entry.needsRebuild);
    entry.needsRebuild = false;
  }
}

void FtsManager::EnsureIndexReady(std::string const& name) {
  for (FtsCatalog::Definition const& definition : Catalog().LoadEntries()) {
    if (!FtsNamesEqualNoCase(definition.name, name)) continue;
    FtsIndexFields const fields = ResolveFieldIds(definition.fieldIds);
    if (fields.empty()) return;
    IndexEntry& entry =
        RegisterIndexEntry(definition.storageId, fields,
                           FtsAnalyzerPolicy{definition.analyzer, definition.language}, definition.name);
    bool needsRebuild = definition.needsRebuild;
    entry.needsRebuild = needsRebuild;
    if (needsRebuild) CheckRebuildState(entry, needsRebuild, definition.name);
    PrepareIndexEntry(entry, needsRebuild);
    entry.needsRebuild = false;
    return;
  }
}

void FtsManager::RebuildEntries(std::function<bool(IndexEntry const&)> const& which) {
  LoadIndexEntries(false);
  for (auto& [name, entry] : mEntries) {
    if (!which(entry)) continue;
    entry.runtime.reset();
    RebuildIndexEntry(entry);
    entry.needsRebuild = false;
  }
}

void FtsManager::RebuildAllIndexes() {
  RebuildEntries([](IndexEntry const&) { return true; });
}

void FtsManager::RebuildIndexesOfField(uint16_t fieldId) {
  if (fieldId == 0) throw xIndexError(ERR_INDEX_FTS_INVALID_FIELD_ID);
  RebuildEntries([fieldId](IndexEntry const& entry) {
    return std::find(entry.fieldIds.begin(), entry.fieldIds.end(), fieldId) != entry.fieldIds.end();
  });
}

void FtsManager::ConvertFormat_31_32() {
  // The older form is not read: every index is made anew from the records.
  RebuildAllIndexes();
}

}  // namespace tqr
