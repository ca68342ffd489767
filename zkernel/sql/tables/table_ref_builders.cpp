#include "zkernel/sql/tables/table_ref_builders.h"

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/queries/node_query_table.h"

namespace tqr::zsql {
namespace {

// Names come from the scanner, whose UTF-8 is well formed: they read as the
// walker reads every other name.
String Utf8(std::string const& text) {
  return Utf8ToString(text);
}

// Most tables are named without an alias: no text is made for the empty one.
String AliasOf(std::string const& alias) {
  return alias.empty() ? String() : Utf8(alias);
}

}  // namespace

TableRefsPtr CreateTableRefArray() {
  return TableRefsPtr(new Pooled<ArrayOfSmartPtrsWithRoom<smart_ptr<Node_TableRef>, 10>>());
}

TableRefPtr CreateNode_Table_NonJoin_Local(std::string const& name, std::string const& alias) {
  return TableRefPtr(new Node_Table_NonJoin(String(), Utf8(name), AliasOf(alias)));
}

TableRefPtr CreateNode_Table_NonJoin_Qualified(std::string const& qualifier, std::string const& name,
                                               std::string const& alias) {
  return TableRefPtr(new Node_Table_NonJoin(Utf8(qualifier), Utf8(name), AliasOf(alias)));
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
