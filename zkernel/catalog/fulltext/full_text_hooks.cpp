#include "zkernel/catalog/fulltext/full_text_hooks.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_extension.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

I_TableEx* KernelOf(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

// A statement's manager rebuilds every index; without an engine the
// indexes keep their marks for the first use with one.
void RebuildWithFreshManager(I_TableEx& table) {
  if (!GetFtsExtension()) {
    MarkTableFtsIndexesDirty(table.get_TableStorage());
    return;
  }
  FtsManager manager{smart_ptr<I_TableEx>(&table)};
  manager.RebuildAllIndexes();
}

// Clears the table's whole store; a store that cannot be opened or cleared
// is the drop's own error. A write or read the disk refused passes as it
// is: the statement's own handling of it makes the database refuse commits
// over a store left half cleared.
void ClearWholeStore(smart_ptr<I_Storage> const& storage) {
  bool cleared = false;
  try {
    cleared = FtsEmbeddedStore(storage, "").Clear();
  } catch (xOSFileError const&) {
    throw;
  } catch (xException const&) {
    cleared = false;
  }
  if (!cleared) throw xIndexError(ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE);
}

}  // namespace

void RebuildTableFullText(I_Table* table) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel || !kernel->Fts_HasIndexes()) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  RebuildWithFreshManager(*kernel);
}

void ResetAndRebuildTableFullText(I_Table* table) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel || !kernel->Fts_HasIndexes()) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  FtsCatalog const catalog(kernel->get_TableStorage());
  std::vector<FtsCatalog::Definition> const definitions = catalog.LoadEntries();
  if (!definitions.empty()) catalog.SaveEntries(definitions);
  RebuildWithFreshManager(*kernel);
}

void DropFieldFullText(I_Table* table, uint16_t fieldId) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  if (smart_ptr<I_Storage> storage = kernel->get_TableStorage()) DropFtsIndexesOfField(storage, fieldId);
  kernel->Fts_InvalidateIndexCache(nullptr);
}

std::vector<FtsCatalog::Definition> FieldFullText(I_Table* table, uint16_t fieldId) {
  I_TableEx* kernel = KernelOf(table);
  smart_ptr<I_Storage> storage = kernel ? kernel->get_TableStorage() : nullptr;
  if (!storage || !kernel->Fts_HasIndexes()) return {};
  std::vector<FtsCatalog::Definition> definitions = FtsCatalog(storage).LoadEntries();
  bool const held = std::any_of(definitions.begin(), definitions.end(), [fieldId](auto const& definition) {
    return std::find(definition.fieldIds.begin(), definition.fieldIds.end(), fieldId) !=
           definition.fieldIds.end();
  });
  return held ? definitions : std::vector<FtsCatalog::Definition>{};
}

void RestoreFieldFullText(I_Table* table, uint16_t fieldId, std::vector<FtsCatalog::Definition> definitions) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel || definitions.empty()) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  smart_ptr<I_Storage> storage = kernel->get_TableStorage();
  if (!storage) return;
  // The files of those over the field were cleared, maybe part way. The
  // catalog is written whole, over what a failed write of it left, and the
  // files are filled from the records at once: the state given back may be
  // committed next, and an index listed without its files does not check.
  for (FtsCatalog::Definition& definition : definitions)
    if (std::find(definition.fieldIds.begin(), definition.fieldIds.end(), fieldId) !=
        definition.fieldIds.end())
      definition.needsRebuild = true;
  FtsCatalog(storage).SaveEntries(definitions);
  kernel->Fts_InvalidateIndexCache(nullptr);
  RebuildWithFreshManager(*kernel);
}

void MarkFieldFullTextForRebuild(I_Table* table, uint16_t fieldId) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  smart_ptr<I_Storage> storage = kernel->get_TableStorage();
  if (!storage || !kernel->Fts_HasIndexes()) return;
  FtsCatalog const catalog(storage);
  std::vector<std::string> names;
  for (FtsCatalog::Definition const& definition : catalog.LoadEntries())
    if (std::find(definition.fieldIds.begin(), definition.fieldIds.end(), fieldId) !=
        definition.fieldIds.end())
      names.push_back(definition.name);
  if (!names.empty()) catalog.MarkDefinitionsStale(names);
}

void DropTableFullText(I_Table* table) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  if (smart_ptr<I_Storage> storage = kernel->get_TableStorage()) ClearWholeStore(storage);
  kernel->Fts_SetIndexCache(false, nullptr);
}

void ClearFtsIndexes(I_Table* table) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel) return;
  kernel->Fts_ResetMaintenanceManager(nullptr);
  smart_ptr<I_Storage> storage = kernel->get_TableStorage();
  if (!storage) return;
  FtsCatalog const catalog(storage);
  // Read before the store goes: the definitions come back, to be rebuilt.
  std::vector<FtsCatalog::Definition> definitions = catalog.LoadEntries();
  ClearWholeStore(storage);
  for (FtsCatalog::Definition& definition : definitions) definition.needsRebuild = true;
  if (!definitions.empty()) catalog.SaveEntries(definitions);
  kernel->Fts_SetIndexCache(!definitions.empty(), nullptr);
}

void FlushTableFullText(I_Table* table) {
  I_TableEx* kernel = KernelOf(table);
  if (!kernel || !kernel->Fts_HasMaintenanceManager()) return;
  try {
    kernel->Fts_GetMaintenanceManager()->FlushAll();
  } catch (xException const&) {
    kernel->Fts_ResetMaintenanceManager(nullptr);
    throw;
  } catch (std::exception const& error) {
    // What the manager held is unknown now: the next change makes a new one.
    kernel->Fts_ResetMaintenanceManager(nullptr);
    throw xInternalError(ERR_INTERNAL_ERROR, error.what());
  }
}

}  // namespace tqr
