// The table's full-text operations: they answer from the table's
// FtsTableSide (zkernel/catalog/fulltext/fts_table_hooks.h), made on first use.
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/catalog/tables/table.h"

namespace tqr {

FtsTableSide& Table::FullText() {
  if (!mFullText) mFullText = std::make_unique<FtsTableSide>(static_cast<I_TableEx&>(*this));
  return *mFullText;
}

FtsManifestState* Table::Fts_GetManifestState() {
  return FullText().GetManifestState();
}

bool Table::Fts_HasIndexes() {
  return FullText().HasIndexes();
}

std::shared_ptr<FtsManager> Table::Fts_GetMaintenanceManager() {
  return FullText().GetMaintenanceManager();
}

bool Table::Fts_HasMaintenanceManager() const {
  return mFullText && mFullText->HasMaintenanceManager();
}

void Table::Fts_InvalidateIndexCache(FtsManager const* keep) {
  FullText().InvalidateIndexCache(keep);
}

void Table::Fts_SetIndexCache(bool value, FtsManager const* keep) {
  FullText().SetIndexCache(value, keep);
}

void Table::Fts_ResetMaintenanceManager(FtsManager const* keep) {
  if (mFullText) mFullText->ResetMaintenanceManager(keep);
}

void Table::Fts_ReleaseStore() {
  if (mFullText) mFullText->ReleaseStore();
}

void Table::TellFullTextIndexes(uint32_t recID, uint8_t change) {
  if (mIndexChanges) {
    MaintainFtsIndexes(static_cast<I_TableEx&>(*this), recID, change);
    return;
  }
  // With index changes off the indexes wait, marked, for the rebuild that
  // switching them on again makes.
  Fts_ResetMaintenanceManager(nullptr);
  MarkFtsIndexesDirtyNoThrow(static_cast<I_TableEx&>(*this), recID);
}

}  // namespace tqr
