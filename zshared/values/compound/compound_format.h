// Index key of a compound value:
//   [uint16 length, little-endian: bytes of the sub-keys that follow; only
//    when some sub-value has a variable key size]
//   sub-key 1 ... sub-key n: each sub-value's own index key, taking its fixed
//   size or, for a variable one, its own key length.
// The packet form is the sub-values' packet forms one after another.
#pragma once

#include <cstdint>

namespace tqr::compoundformat {

inline constexpr uint32_t kLengthBytes = 2;

}  // namespace tqr::compoundformat
