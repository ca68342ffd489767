#include "zkernel/factories/full_text_hooks.h"

#include <algorithm>
#include <exception>

#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

void RebuildWithFreshMaintainer(I_TableFullText& table) {
  std::unique_ptr<I_FullTextMaintainer> maintainer = table.MakeMaintainer();
  if (maintainer) maintainer->RebuildAll();
}

I_TableFullText* FullTextOf(I_Table* table) {
  return dynamic_cast<I_TableFullText*>(table);
}

}  // namespace

void RebuildTableFullText(I_TableFullText& table) {
  if (!table.get_HasFullTextIndexes()) return;
  table.DiscardMaintainer();
  RebuildWithFreshMaintainer(table);
}

void ResetAndRebuildTableFullText(I_TableFullText& table) {
  if (!table.get_HasFullTextIndexes()) return;
  table.DiscardMaintainer();
  const std::vector<FullTextCatalogEntry> entries = table.ReadCatalog();
  if (!entries.empty()) table.RegisterDefinitions(entries);
  RebuildWithFreshMaintainer(table);
}

void DropFieldFullText(I_TableFullText& table, uint16_t fieldId) {
  table.DiscardMaintainer();
  for (FullTextCatalogEntry const& entry : table.ReadCatalog()) {
    if (std::find(entry.mFieldIds.begin(), entry.mFieldIds.end(), fieldId) == entry.mFieldIds.end()) continue;
    table.ClearIndexStore(entry);
    table.RemoveCatalogEntry(entry);
  }
  table.put_HasFullTextIndexes(std::nullopt);
}

void DropTableFullText(I_TableFullText& table) {
  table.DiscardMaintainer();
  if (!table.ClearTableStore()) throw xIndexError(ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE);
  table.put_HasFullTextIndexes(false);
}

void RebuildTableFullText(I_Table* table) {
  if (I_TableFullText* fullText = FullTextOf(table)) RebuildTableFullText(*fullText);
}

void ResetAndRebuildTableFullText(I_Table* table) {
  if (I_TableFullText* fullText = FullTextOf(table)) ResetAndRebuildTableFullText(*fullText);
}

void DropFieldFullText(I_Table* table, uint16_t fieldId) {
  if (I_TableFullText* fullText = FullTextOf(table)) DropFieldFullText(*fullText, fieldId);
}

void DropTableFullText(I_Table* table) {
  if (I_TableFullText* fullText = FullTextOf(table)) DropTableFullText(*fullText);
}

void FlushTableFullText(I_Table* table) {
  I_TableFullText* fullText = FullTextOf(table);
  if (!fullText || !fullText->get_HasFullTextIndexes()) return;
  try {
    fullText->FlushMaintainer();
  } catch (xException const&) {
    fullText->DiscardMaintainer();
    throw;
  } catch (std::exception const& error) {
    // What the maintainer held is unknown now: the next use builds a fresh one.
    fullText->DiscardMaintainer();
    throw xInternalError(ERR_INTERNAL_ERROR, error.what());
  }
}

void TellFullTextOfRecordChange(I_Table* table, uint32_t recID, EFullTextChange change) {
  I_TableFullText* fullText = FullTextOf(table);
  if (fullText && fullText->get_HasFullTextIndexes()) fullText->QueueRecordChange(recID, change);
}

}  // namespace tqr
