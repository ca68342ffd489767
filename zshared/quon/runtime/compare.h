// Value comparison and hashing of the built-in kinds. compare_objects_value
// gives a negative value, 0 or 1 for less, equal, greater, and 2 when the
// values have no order; hash_of agrees with it (equal values hash alike, in
// either string encoding and across integers and integral floats).
#pragma once

#include <cstdint>

#include "zshared/quon/core/any.h"

namespace quon {

inline constexpr int unordered_comparison = 2;

namespace internal {
int compare_objects_value(Any const& a, Any const& b);
}  // namespace internal

uint64_t hash_of(I_Immutable const& value);
uint64_t hash_of_any(Any const& value);

}  // namespace quon
