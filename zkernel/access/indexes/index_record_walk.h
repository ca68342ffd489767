// The walk of an index over a set of records: every record of the set that
// the index holds is handed to a visitor with its key, in key order, and a
// key is read from the pages once for all its records. An index keeps no
// NULLs, so records without a key are not visited; the caller reads those
// itself. A hashed index keeps no key order and cannot be walked.
#pragma once

#include <cstdint>
#include <functional>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_Index;

// The visitor answers false to end the walk.
using IndexedRecordVisitor = std::function<bool(uint32_t recID, I_Value const& key)>;

// The records visited, or null when the index cannot be walked (nothing is
// visited then). `key` is a value of the index's type that receives the keys.
smart_ptr<BitSet> WalkIndexedRecords(I_Index& index, I_Set const& records, I_Value& key,
                                     IndexedRecordVisitor const& visit);

}  // namespace tqr
