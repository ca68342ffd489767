#include "zkernel/sql/views/view_builders.h"

#include "zkernel/sql/views/node_view_def.h"
#include "zkernel/sql/views/node_view_drop.h"

namespace tqr::zsql {
namespace {

String ViewNameText(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

}  // namespace

smart_ptr<I_SqlNode> CreateNode_ViewDef(std::string const& name, smart_ptr<ColumnName_List> columns,
                                        smart_ptr<Node_QueryExpr> query, bool temporary, bool ifNotExists,
                                        bool orReplace) {
  return smart_ptr<I_SqlNode>(new Node_ViewDef(ViewNameText(name), std::move(columns), std::move(query),
                                               false, orReplace, ifNotExists, temporary));
}

smart_ptr<I_SqlNode> CreateNode_ViewDef_Alter(std::string const& name, smart_ptr<ColumnName_List> columns,
                                              smart_ptr<Node_QueryExpr> query) {
  return smart_ptr<I_SqlNode>(
      new Node_ViewDef(ViewNameText(name), std::move(columns), std::move(query), true, true, false, false));
}

smart_ptr<I_SqlNode> CreateNode_ViewDrop(smart_ptr<ViewName_List> names, int32_t behaviour, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_ViewDrop(std::move(names), behaviour, ifExists));
}

}  // namespace tqr::zsql
