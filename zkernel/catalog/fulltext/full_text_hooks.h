// The full-text steps of the table and database operations that change a
// table's records or fields wholesale: a rebuild when index changes are
// switched back on, a rebuild after every record went, the drop of the
// indexes over a field that is dropped or converted (or their mark for a
// rebuild when the field stays a text), the emptying of the
// indexes when a table is truncated, the removal of every full-text file of
// a dropped table, and the hand-over of the queued changes when the
// database flushes. Each works through the table's full-text operations
// (I_TableEx, zkernel/catalog/fulltext/fts_table_hooks.h): its own manager is let go
// first, and a statement's manager does the work.
//
// A rebuild needs the full-text engine: without one installed the indexes
// stay marked in the catalog, and the first use with an engine rebuilds
// them. A table that is not a kernel table has no full-text indexes. The
// callers hold the global engine lock.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

// Rebuilds every full-text index of a table that has any.
void RebuildTableFullText(I_Table* table);
// Registers the catalog's indexes again, then rebuilds them.
void ResetAndRebuildTableFullText(I_Table* table);
// Drops the full-text indexes that hold the field, files and definitions.
void DropFieldFullText(I_Table* table, uint16_t fieldId);
// The definitions of the table's full-text indexes when one holds the field,
// else none: what RestoreFieldFullText needs after DropFieldFullText.
std::vector<FtsCatalog::Definition> FieldFullText(I_Table* table, uint16_t fieldId);
// Stores the definitions as the table's full-text indexes again and rebuilds
// them from the records: the catalog as it was before DropFieldFullText,
// also one that failed part way. Without an engine those that hold the
// field stay marked for a rebuild.
void RestoreFieldFullText(I_Table* table, uint16_t fieldId, std::vector<FtsCatalog::Definition> definitions);
// Marks the full-text indexes that hold the field for a rebuild, which their
// next use makes from the records as they are then.
void MarkFieldFullTextForRebuild(I_Table* table, uint16_t fieldId);
// Removes every full-text file of the table, the catalog too: the table has
// no full-text index afterwards. xIndexError ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE
// when the store cannot be cleared.
void DropTableFullText(I_Table* table);
// Empties the table's full-text indexes and keeps their definitions, marked
// for a rebuild; ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE as above.
void ClearFtsIndexes(I_Table* table);
// Hands the queue of the table's own manager to the engine, when the table
// holds a manager. A failure of another library there (a std::exception
// that is no kernel error) makes the table let its manager go and becomes
// xInternalError ERR_INTERNAL_ERROR with the failure's text; a kernel error
// lets it go too and passes unchanged.
void FlushTableFullText(I_Table* table);

}  // namespace tqr
