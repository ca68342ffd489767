// The builders the walker's rules call for the query terms of this folder:
// each hands what the rule collected to the node's constructor.
#pragma once

#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

// `all` is true when ALL was written.
smart_ptr<Node_QueryExpr> CreateNode_QueryUnion(smart_ptr<Node_QueryExpr> left,
                                                smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> CreateNode_QueryExcept(smart_ptr<Node_QueryExpr> left,
                                                 smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> CreateNode_QueryIntersect(smart_ptr<Node_QueryExpr> left,
                                                    smart_ptr<Node_QueryExpr> right, bool all);

}  // namespace tqr::zsql
