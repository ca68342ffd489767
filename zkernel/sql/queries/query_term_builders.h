// The builders the walker's rules call for the query terms of this folder:
// each hands what the rule collected to the node's constructor.
#pragma once

#include <string>

#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

// `all` is true when ALL was written.
smart_ptr<Node_QueryExpr> CreateNode_QueryUnion(smart_ptr<Node_QueryExpr> left,
                                                smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> CreateNode_QueryExcept(smart_ptr<Node_QueryExpr> left,
                                                 smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> CreateNode_QueryIntersect(smart_ptr<Node_QueryExpr> left,
                                                    smart_ptr<Node_QueryExpr> right, bool all);

// WITH name (columns) AS (query) body.
smart_ptr<Node_QueryExpr> CreateNode_QueryWith(std::string const& name, smart_ptr<ColumnName_List> columns,
                                               smart_ptr<Node_QueryExpr> query,
                                               smart_ptr<Node_QueryExpr> body);

}  // namespace tqr::zsql
