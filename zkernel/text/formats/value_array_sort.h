// Ordering and searching runs of values in place. A run is given by its
// first and its last element (inclusive); elements are compared with the
// values' own comparison (NatureCompare). Both hold the global engine lock.
#pragma once

#include <cstdint>

#include "zshared/values/core/i_value.h"

namespace tqr {

// Sorts first..last ascending by moving the pointers (a heap sort: not stable).
void QuickSort(I_Value** first, I_Value** last);

// The 1-based position of an element of the ascending run first..last that
// compares equal to the value, or 0; with equal elements, whichever the
// bisection meets first.
uint32_t BinarySearch(I_Value** first, I_Value** last, I_Value const* value);

}  // namespace tqr
