// The kernel's entry for joins. The SQL layer hands the join steps, the
// aliases in the order it wants for the result's columns and the fields it
// wants; it receives a new join table whose rows are the rows of the join:
// row k holds, in column j, the record of alias j that the row joins (0,
// reading as NULL, for the NULL record of an outer join). The table is named
// "tmp_table_" and a number, and is not registered in its database: it lives
// as long as its holders.
//
// An all-inner chain is ordered so that each step's first operand is joined
// already (a step whose two operands are, becomes a filter), starting, for a
// tree, with the step of the smallest row set; the first step runs as a
// pair join, every further one as a chain step. A chain with an outer step
// runs its steps in the order given: a step of two operands not joined yet
// starts a joined row set of its own, one across two joined row sets
// combines them, so that a join in parentheses keeps or NULL-extends all of
// its tables at once. A step's match restrictions and row condition decide
// which of the rows its link matches take part.
#pragma once

#include <vector>

#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

// The pairs are consumed. `fields` empty: every field of every table.
// `tables` null: the first pair's first alias, then every pair's second.
// Null when there is nothing to join.
smart_ptr<Table_Join> Join(JoinPairs pairs, bool distinct, std::vector<smart_ptr<I_Field>> const& fields,
                           smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain);
smart_ptr<Table_Join> Join(JoinPair pair, bool distinct, std::vector<smart_ptr<I_Field>> const& fields,
                           smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain);

}  // namespace tqr
