// How a link between two tables is oriented against a pair of tables a
// caller names. The link gives the tables of its branches 1 and 2.
#pragma once

#include <cstdint>

namespace tqr {

class I_Table;

inline constexpr uint32_t kLinkFromAToB = 1;
inline constexpr uint32_t kLinkFromBToA = 2;
inline constexpr uint32_t kLinkToItselfAtB = 4;
inline constexpr uint32_t kLinkNotBetween = 5;

// For a link whose branch 1 is `branch1` and branch 2 is `branch2`: a link
// of one table to itself answers 4 when that table is `b`, else 5; else 1
// when it runs from `a` to `b`, 2 when from `b` to `a`, and 5 otherwise.
uint32_t LinkDirection(I_Table const* branch1, I_Table const* branch2, I_Table const* a, I_Table const* b);

}  // namespace tqr
