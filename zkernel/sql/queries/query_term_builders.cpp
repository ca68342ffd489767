#include "zkernel/sql/queries/query_term_builders.h"

#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/queries/node_query_call_procedure.h"
#include "zkernel/sql/queries/node_query_link.h"
#include "zkernel/sql/queries/node_query_recursive.h"
#include "zkernel/sql/queries/node_query_set_operation.h"
#include "zkernel/sql/queries/node_query_tref.h"
#include "zkernel/sql/queries/node_query_with.h"
#include "zkernel/sql/tables/node_table_ref.h"

namespace tqr::zsql {

smart_ptr<Node_QueryExpr> CreateNode_QueryUnion(smart_ptr<Node_QueryExpr> left,
                                                smart_ptr<Node_QueryExpr> right, bool all) {
  return smart_ptr<Node_QueryExpr>(new Node_QueryUnion(std::move(left), std::move(right), all));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryExcept(smart_ptr<Node_QueryExpr> left,
                                                 smart_ptr<Node_QueryExpr> right, bool all) {
  return smart_ptr<Node_QueryExpr>(new Node_QueryExcept(std::move(left), std::move(right), all));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryIntersect(smart_ptr<Node_QueryExpr> left,
                                                    smart_ptr<Node_QueryExpr> right, bool all) {
  return smart_ptr<Node_QueryExpr>(new Node_QueryIntersect(std::move(left), std::move(right), all));
}

namespace {

String TermText(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

}  // namespace

smart_ptr<Node_QueryExpr> CreateNode_QueryRecursive(int32_t direction, smart_ptr<I_ENode> start,
                                                    smart_ptr<I_ENode> level, bool onLevel,
                                                    std::string const& linkName,
                                                    smart_ptr<I_ENode> linkCondition, bool roots,
                                                    RecursiveColumnSpecs const& columns) {
  std::vector<Node_QueryRecursive::ExtraColumn> extra;
  for (RecursiveColumnSpec const& column : columns) extra.push_back({column.kind, TermText(column.alias)});
  return smart_ptr<Node_QueryExpr>(
      new Node_QueryRecursive(direction, std::move(start), std::move(level), onLevel, TermText(linkName),
                              std::move(linkCondition), roots, std::move(extra)));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryTRef(smart_ptr<Node_TableRef> tableRef) {
  return smart_ptr<Node_QueryExpr>(new Node_QueryTRef(std::move(tableRef)));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryCallProcedure(std::string const& name,
                                                        smart_ptr<ArrayOfENodes> arguments) {
  smart_ptr<Node_CallProcedureDef> call(new Node_CallProcedureDef(TermText(name), std::move(arguments)));
  return smart_ptr<Node_QueryExpr>(new Node_QueryCallProcedure(std::move(call)));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryLink(std::string const& name) {
  return smart_ptr<Node_QueryExpr>(new Node_QueryLink(TermText(name)));
}

smart_ptr<Node_QueryExpr> CreateNode_QueryWith(std::string const& name, smart_ptr<ColumnName_List> columns,
                                               smart_ptr<Node_QueryExpr> query,
                                               smart_ptr<Node_QueryExpr> body) {
  return smart_ptr<Node_QueryExpr>(
      new Node_QueryWith(TermText(name), std::move(columns), std::move(query), std::move(body)));
}

}  // namespace tqr::zsql
