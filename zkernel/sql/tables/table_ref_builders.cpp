#include "zkernel/sql/tables/table_ref_builders.h"

#include "zkernel/sql/queries/node_query_table.h"

namespace tqr::zsql {
namespace {

String Utf8(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

}  // namespace

TableRefsPtr CreateTableRefArray() {
  return TableRefsPtr(new TableRefArray());
}

TableRefPtr CreateNode_Table_NonJoin_Local(std::string const& name, std::string const& alias) {
  return TableRefPtr(new Node_Table_NonJoin(String(), Utf8(name), Utf8(alias)));
}

TableRefPtr CreateNode_Table_NonJoin_Qualified(std::string const& qualifier, std::string const& name,
                                               std::string const& alias) {
  return TableRefPtr(new Node_Table_NonJoin(Utf8(qualifier), Utf8(name), Utf8(alias)));
}

TableRefPtr CreateNode_Table_Derived(smart_ptr<Node_QueryExpr> query, std::string const& alias) {
  return TableRefPtr(new Node_Table_NonJoin(Utf8(alias), std::move(query)));
}

TableExprPtr CreateNode_TableExpr(TableRefsPtr from, smart_ptr<I_ENode> where, bool fromDistinct) {
  return TableExprPtr(new Node_TableExpr(fromDistinct, std::move(from), std::move(where), nullptr, nullptr));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryTable(std::string const& name) {
  return smart_ptr<Node_QueryExpr>(new Node_QueryTable(Utf8(name)));
}

}  // namespace tqr::zsql
