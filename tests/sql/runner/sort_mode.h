// The orders of a query's values before they are compared: nosort keeps the
// engine's order, rowsort sorts the rows (compared value by value as texts),
// valuesort sorts every value on its own. Both sorts compare bytes.
#pragma once

#include <string>
#include <vector>

#include "sql/runner/record.h"

namespace tqr::sqltest {

// values holds the rows one after the other, columnCount values each.
void SortValues(SortMode mode, size_t columnCount, std::vector<std::string>& values);

}  // namespace tqr::sqltest
