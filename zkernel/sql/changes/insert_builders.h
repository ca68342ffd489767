// The builders the walker's INSERT rule calls: the statement node and its
// source. A column list decides the source's class: with at least one
// column the rows go to those columns, without one (or with an empty one)
// to every field in order.
#pragma once

#include <string>

#include "zkernel/sql/changes/insert_action.h"
#include "zkernel/sql/changes/node_insert.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

// Single-word names for the walker's rule signatures.
using InsertPtr = smart_ptr<Node_Insert>;
using InsertActionPtr = smart_ptr<Node_Insert_Action>;

InsertPtr CreateNode_Insert(std::string const& targetName, InsertActionPtr action);
InsertActionPtr CreateNode_Insert_Default();
InsertActionPtr CreateNode_Insert_Source(smart_ptr<ArrayOfENodes> columns, smart_ptr<Node_QueryExpr> query);

}  // namespace tqr::zsql
