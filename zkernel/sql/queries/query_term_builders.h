// The builders the walker's rules call for the query terms of this folder:
// each hands what the rule collected to the node's constructor.
#pragma once

#include <string>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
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

class Node_TableRef;

// A table reference standing as a query term.
smart_ptr<Node_QueryExpr> CreateNode_QueryTRef(smart_ptr<Node_TableRef> tableRef);

// CALL name(arguments), or name(arguments) alone, standing as a query term.
smart_ptr<Node_QueryExpr> CreateNode_QueryCallProcedure(std::string const& name,
                                                        smart_ptr<ArrayOfENodes> arguments);

// LINK name.
smart_ptr<Node_QueryExpr> CreateNode_QueryLink(std::string const& name);

// WITH name (columns) AS (query) body.
smart_ptr<Node_QueryExpr> CreateNode_QueryWith(std::string const& name, smart_ptr<ColumnName_List> columns,
                                               smart_ptr<Node_QueryExpr> query,
                                               smart_ptr<Node_QueryExpr> body);

// The extra columns of a recursive link query: the token number of LEVEL or
// IS_LEAF and the alias.
struct RecursiveColumnSpec {
  int32_t kind;
  std::string alias;
};
using RecursiveColumnSpecs = std::vector<RecursiveColumnSpec>;

// DESCENDANTS (0), ANCESTORS (1) or BROTHERS (2) OF start [ON | TO level]
// USING link name or condition [ROOTS] [COLUMNS ...].
smart_ptr<Node_QueryExpr> CreateNode_QueryRecursive(int32_t direction, smart_ptr<I_ENode> start,
                                                    smart_ptr<I_ENode> level, bool onLevel,
                                                    std::string const& linkName,
                                                    smart_ptr<I_ENode> linkCondition, bool roots,
                                                    RecursiveColumnSpecs const& columns);

}  // namespace tqr::zsql
