// The scan of a comparison of whole numbers whose operands are stored
// integer columns of the scanned table, values that hold still for the whole
// scan (a literal, or a value of the enclosing query's row in a correlated
// subquery: `q.b < p.a`), and sums, differences and products of them
// (`q.v + q.b = p.x * 3`). The columns' items are read a stretch of records
// at a time straight from their data files, and each record's operands are
// computed and compared as the comparison computes and compares them, so
// the records found, and the record whose sum goes beyond the range and
// fails, are the ones that asking the comparison of every record finds. A
// still value is read where the comparison would read it first.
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
  // condition has not that form (an integer comparison of such operands, no
  // column unsigned 64-bit, no operator computing unsigned, at least one
  // column).
  static std::unique_ptr<NumberComparisonScan> Of(I_ENode& condition, I_Table const& table);

  // Appends to `result` the records of `selection` (in ascending order) for
  // which the comparison holds, the first `wanted` of them (0: all); `walk`
  // is an iterator of the selection at its first record.
  virtual void Scan(I_RowSet const& selection, I_SetIterator& walk, I_RowSet& result, uint32_t wanted) = 0;
};

}  // namespace tqr
