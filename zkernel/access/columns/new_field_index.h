// The index of a column made over a table that already holds records. The
// new column holds the same value in every record (what its storage filled
// in), so the value is read once and entered under every record id.
#pragma once

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

// Nothing without a field, an index or records; errors of the index (record
// id 0 is refused) and of the storage reach the caller.
void FillNewFieldIndex(I_FldStorageOwner* field, smart_ptr<I_Index> index);

}  // namespace tqr
