// The method of a calculated column over an expression node: the column's
// value for a record is the node's answer for that record. The column keeps
// no file; it asks the node each time the record loads.
#pragma once

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

smart_ptr<I_Method> MakeNodeMethod(smart_ptr<I_ENode> node);

class TableStorage_Join_Array;

// The same over the rows of a join: the value of row r is the node's answer
// with every field reference reading the record that row r of `rows` holds
// for its table (NULL where the row holds none).
smart_ptr<I_Method> MakeJoinRowMethod(smart_ptr<I_ENode> node, smart_ptr<TableStorage_Join_Array> rows);

// The expression a calculated column computes through: the node of a node
// method, or the compiled tree of an SQL formula; null for any other method
// and for a formula not compiled yet.
I_ENode* get_MethodNode(I_Method* method);

}  // namespace tqr
