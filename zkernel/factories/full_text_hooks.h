// The upkeep of a table's full-text indexes when its records or fields change
// wholesale: a rebuild when index changes are switched back on, a reset and
// rebuild after all records are deleted, the drop of the indexes over a
// converted field, and the removal of every full-text file of a dropped or
// truncated table; and one record's change, told as the record changes.
//
// A table takes part through I_TableFullText: its full-text cache (a lazily
// made maintainer and a cached flag telling whether it has full-text
// indexes), the catalog of its indexes in its storage and their file stores.
// A table that does not offer it has no full-text indexes. The callers hold
// the global engine lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// One index of the table's full-text catalog.
struct FullTextCatalogEntry {
  String mName;
  // Ids of the fields the index covers.
  std::vector<uint16_t> mFieldIds;
  // The index's storage namespace in the table's store.
  uint32_t mStorageId = 0;
};

// What happened to one record.
enum class EFullTextChange : uint8_t { kAdd = 0, kUpdate = 1, kDelete = 2 };

class I_FullTextMaintainer {
 public:
  virtual ~I_FullTextMaintainer() = default;
  // Indexes every record of the table again, in every full-text index.
  virtual void RebuildAll() = 0;
};

class I_TableFullText {
 public:
  // The cached flag; read from the catalog while unknown.
  virtual bool get_HasFullTextIndexes() = 0;
  // Sets the cached flag; nullopt makes it unknown.
  virtual void put_HasFullTextIndexes(std::optional<bool> known) = 0;
  // Flushes and destroys the cached maintainer, when there is one.
  virtual void DiscardMaintainer() = 0;
  // Writes what the cached maintainer holds back and keeps it; nothing without one.
  virtual void FlushMaintainer() {}
  // A fresh maintainer over the table, not cached.
  virtual std::unique_ptr<I_FullTextMaintainer> MakeMaintainer() = 0;
  virtual std::vector<FullTextCatalogEntry> ReadCatalog() const = 0;
  virtual void RegisterDefinitions(std::vector<FullTextCatalogEntry> const& entries) = 0;
  // Clears the file store of the index's storage namespace.
  virtual void ClearIndexStore(FullTextCatalogEntry const& entry) = 0;
  virtual void RemoveCatalogEntry(FullTextCatalogEntry const& entry) = 0;
  // Clears the table's whole full-text store; false when it could not.
  virtual bool ClearTableStore() = 0;
  // One record changed. A table whose engine cannot take single changes
  // has its indexes rebuilt, so that no change is lost.
  virtual void QueueRecordChange(uint32_t /*recID*/, EFullTextChange /*change*/) {
    DiscardMaintainer();
    if (std::unique_ptr<I_FullTextMaintainer> maintainer = MakeMaintainer()) maintainer->RebuildAll();
  }

 protected:
  ~I_TableFullText() = default;
};

// Rebuilds every full-text index of a table that has any.
void RebuildTableFullText(I_TableFullText& table);
// Registers the catalog's indexes again, then rebuilds them.
void ResetAndRebuildTableFullText(I_TableFullText& table);
// Drops the full-text indexes that cover the field.
void DropFieldFullText(I_TableFullText& table, uint16_t fieldId);
// Removes all full-text files of the table; xIndexError
// ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE when the store cannot be cleared.
void DropTableFullText(I_TableFullText& table);

// The same for a table object; nothing for a table without full-text support.
void RebuildTableFullText(I_Table* table);
void ResetAndRebuildTableFullText(I_Table* table);
void DropFieldFullText(I_Table* table, uint16_t fieldId);
void DropTableFullText(I_Table* table);
// Writes what the cached maintainer of a table with full-text indexes
// holds, when the database flushes. A failure of another library there
// (a std::exception that is no engine error) makes the table discard its
// maintainer and becomes xInternalError ERR_INTERNAL_ERROR with the
// failure's text; an engine error discards it too and passes unchanged.
void FlushTableFullText(I_Table* table);
// Tells a table that has full-text indexes of one record's change.
void TellFullTextOfRecordChange(I_Table* table, uint32_t recID, EFullTextChange change);

}  // namespace tqr
