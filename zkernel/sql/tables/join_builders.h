// The builders the walker's join rule calls: the join clause of ON,
// ON a link, USING or NATURAL, and the chain a JOIN extends. A JOIN whose
// left side is a chain already joins on at its end, so that a chain of any
// length is one node.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/tables/node_join_spec.h"
#include "zkernel/sql/tables/node_table_join.h"
#include "zkernel/sql/tables/table_ref_builders.h"

namespace tqr::zsql {

using JoinSpecPtr = smart_ptr<Node_JoinSpec>;

JoinSpecPtr CreateJoinSpec_On(smart_ptr<I_ENode> condition);
// ON a link name (UTF-8), with 1 for ParentDirection, -1 ChildDirection.
JoinSpecPtr CreateJoinSpec_OnLink(std::string const& linkName, int32_t direction);
JoinSpecPtr CreateJoinSpec_Using(smart_ptr<ColumnName_List> const& columns);
// `kind`: 0 LEFT, 1 RIGHT, 2 FULL, 3 INNER (also without a kind word), 4
// CROSS. Without a join clause the join is NATURAL, or on the only link
// between the two tables. Either side may be a join in parentheses: on the
// left it is the chain this JOIN extends, on the right an operand that the
// chain flattens; a table in parentheses without an alias joins as itself.
TableRefPtr CreateNode_Table_Join(TableRefPtr left, TableRefPtr right, JoinSpecPtr spec, bool natural,
                                  int32_t kind);

}  // namespace tqr::zsql
