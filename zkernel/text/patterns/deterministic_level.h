// Names of the deterministic levels of functions, as the messages about
// calculated fields, constraints and indexes write them.
#pragma once

#include <cstdint>

namespace tqr {

// 1 "Volatile", 2 "Stable", 3 "Immutable", 4 "Const"; null for any other level.
char const* DeterministicLevel2String(int32_t level);

}  // namespace tqr
