// The rows of a join as the grouping and the window functions read them. A
// join result's row is a number in the join's rows, not a record of any one
// table: an expression is read at a row by binding its field references to
// that row's record of each joined table (0, read as NULL, for the missing
// side of an outer join) and evaluating it at record 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {
class TableStorage_Join_Array;
}

namespace tqr::zsql {

class JoinRows {
 public:
  explicit JoinRows(smart_ptr<TableStorage_Join_Array> rows);
  ~JoinRows();

  // Binds the node to the row (from 1); the record to read the node at.
  uint32_t Bind(I_ENode& node, uint32_t row) const;
  // The row's record of each joined table, valid until the next call.
  std::span<uint32_t const> Records(uint32_t row) const;

 private:
  smart_ptr<TableStorage_Join_Array> mRows;
  // The bound records, reused from row to row.
  mutable std::vector<uint32_t> mRecords;
};

// The record at which `node` reads row `row`: the row itself outside a join.
inline uint32_t BindRow(JoinRows const* rows, I_ENode& node, uint32_t row) {
  return rows ? rows->Bind(node, row) : row;
}

}  // namespace tqr::zsql
