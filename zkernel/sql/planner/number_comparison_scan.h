// The scan of a comparison between a stored number column of the scanned
// table and a value that holds still for the whole scan: a literal, or a
// value of the enclosing query's row in a correlated subquery (`q.b < p.a`).
// The column's items are read a stretch of records at a time straight from
// its data file, and each is compared as the comparison compares it, so the
// records found are the ones that asking the comparison of every record
// finds. The still value is read where the comparison would read it first:
// at the first record when it is the left operand, else at the first record
// whose item is not NULL.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_RowSet;

class NumberComparisonScan {
 public:
  virtual ~NumberComparisonScan() = default;

  // The scan of `condition` over records of `table`; null when the
  // condition has not that form (an integer comparison of such a column,
  // but an unsigned 64-bit one, with such a value).
  static std::unique_ptr<NumberComparisonScan> Of(I_ENode& condition, I_Table const& table);

  // Appends to `result` the records from the walk's current one on (in
  // ascending order) for which the comparison holds, the first `wanted` of
  // them (0: all).
  virtual void Scan(I_SetIterator& walk, I_RowSet& result, uint32_t wanted) = 0;
};

}  // namespace tqr
