// Finding the records of one table for which a condition holds: the least of
// search planning that the kernel's own callers need (the links on values of
// several fields among them), below the statement layer's planner.
//
// The condition is an expression tree whose field references read fields of
// the table. An equality of an indexed field of the table with a constant (the
// condition itself, or one operand of a top-level AND) narrows the records
// through that field's index, and `field IS NOT NULL` through the field's own
// search for values; without either every record is a candidate. Every one
// is then bound as the current row the way a formula reads one (each field
// reference loads the record's stored value) and kept only when the tree is
// TRUE for it: FALSE and UNKNOWN reject, so an equality with a NULL constant
// finds what the equality node's rule says, whatever an index holds for NULL.
#pragma once

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

// The records of `table` for which `condition` is TRUE, in RecID order; null
// when none is, and for a missing table or condition. Errors of reading a
// field or evaluating the tree pass to the caller. Takes the engine lock.
smart_ptr<I_RowSet> ResolveWhere(I_Table* table, I_ENode* condition);

}  // namespace tqr
