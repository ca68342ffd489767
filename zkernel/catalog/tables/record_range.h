// LIMIT and OFFSET of a query as a range of record positions.
#pragma once

#include <cstdint>

namespace tqr {

// The 1-based positions [first, last] that LIMIT `count` OFFSET `offset`
// keeps of `total` records. `restricted` is false when the whole set applies
// (then first and last are 0); a restricted range of 0 to 0 keeps nothing.
void LimitToRecordRange(uint32_t count, uint32_t offset, uint64_t total, uint64_t& first, uint64_t& last,
                        bool& restricted);

}  // namespace tqr
