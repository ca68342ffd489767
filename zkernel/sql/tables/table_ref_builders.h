// The builders the walker's rules call for table expressions and the table
// references of FROM: each hands what the rule collected to the node's
// constructor, in the node's order.
#pragma once

#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zkernel/sql/tables/node_table_ref.h"

namespace tqr::zsql {

// Single-word names for the walker's rule signatures.
using TableRefPtr = smart_ptr<Node_TableRef>;
using TableRefsPtr = smart_ptr<TableRefArray>;
using TableExprPtr = smart_ptr<Node_TableExpr>;

TableRefsPtr CreateTableRefArray();
// A table of the statement's own database; texts are the walker's UTF-8.
TableRefPtr CreateNode_Table_NonJoin_Local(std::string const& name, std::string const& alias);
// database.table [alias].
TableRefPtr CreateNode_Table_NonJoin_Qualified(std::string const& qualifier, std::string const& name,
                                               std::string const& alias);
TableRefPtr CreateNode_Table_Derived(smart_ptr<Node_QueryExpr> query, std::string const& alias);
TableExprPtr CreateNode_TableExpr(TableRefsPtr from, smart_ptr<I_ENode> where, bool fromDistinct);
// TABLE name.
smart_ptr<Node_QueryExpr> CreateNode_QueryTable(std::string const& name);

}  // namespace tqr::zsql
