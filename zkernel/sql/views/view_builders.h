// The builders the walker's rules call for the view statements.
#pragma once

#include <string>

#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

smart_ptr<I_SqlNode> CreateNode_ViewDef(std::string const& name, smart_ptr<ColumnName_List> columns,
                                        smart_ptr<Node_QueryExpr> query, bool temporary, bool ifNotExists,
                                        bool orReplace);
smart_ptr<I_SqlNode> CreateNode_ViewDef_Alter(std::string const& name, smart_ptr<ColumnName_List> columns,
                                              smart_ptr<Node_QueryExpr> query);
smart_ptr<I_SqlNode> CreateNode_ViewDrop(smart_ptr<ViewName_List> names, int32_t behaviour, bool ifExists);

}  // namespace tqr::zsql
