// Turning a condition written against one table to another table with the
// same columns: every field reference of the tree is pointed at the field of
// the other table that stands for its own, and predicates that keep state
// over their fields rebind it and reset their search state.
//
// A field stands for another when both have the same id in their tables and
// the same identity: the same name (letter case ignored) and value type.
#pragma once

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

// Rebinds the field reference `node`, or the predicate, then every argument
// below it. `parent` is the node whose argument `node` is (null at the root).
void RebindNodeToTable(I_Table* table, I_ENode* node, I_ENode* parent);

// Points the field reference at its field's counterpart in `table` and
// answers it; null, leaving it as it was, when the table has none (or
// `fieldRef` is no field reference).
I_ENode* RebindFieldToTable(I_Table* table, I_ENode* fieldRef);

// The counterpart in `table` of the field the reference reads, or null.
smart_ptr<I_Field> FindMatchingField(I_Table* table, I_ENode* fieldRef);

bool IsSameFieldIdentity(I_Field const* fieldA, I_Field const* fieldB);

}  // namespace tqr
