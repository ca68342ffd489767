#include "zkernel/catalog/tables/record_range.h"

#include <algorithm>
#include <limits>

namespace tqr {

void LimitToRecordRange(uint32_t count, uint32_t offset, uint64_t total, uint64_t& first, uint64_t& last,
                        bool& restricted) {
  first = 0;
  last = 0;
  // The sums are taken in 64 bits: count + offset of two 32-bit numbers
  // never wraps there.
  uint64_t const end = uint64_t{count} + offset;
  if (total == 0 || (offset == 0 && total <= std::numeric_limits<uint32_t>::max() && end >= total)) {
    restricted = false;
    return;
  }
  restricted = true;
  if (count != 0 && uint64_t{offset} + 1 <= total) {
    first = uint64_t{offset} + 1;
    last = std::min(end, total);
  }
}

}  // namespace tqr
