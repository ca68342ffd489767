// Loading the stored index styles of a database when it opens.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/catalog/objects/index_style.h"

namespace tqr {

class I_Schema;

// Loads the stored styles below the database's item. A style the database
// already lists under the stored name (one made before the open, or kept
// from before a close), found by `existing`, takes the item; `add` takes
// each new one. A style whose item cannot be read is skipped with a warning.
// Every stored ID is reserved: the answer is the lowest ID above them all
// and `next`.
uint64_t LoadStoredIndexStyles(I_DatabaseEx& database, I_Schema& schema, uint64_t next,
                               std::function<IndexStyle*(String const& name)> const& existing,
                               std::function<void(smart_ptr<IndexStyle>)> const& add);

}  // namespace tqr
