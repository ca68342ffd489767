#include "zkernel/sql/queries/query_term_builders.h"

#include "zkernel/sql/queries/node_query_set_operation.h"
#include "zkernel/sql/queries/node_query_with.h"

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

smart_ptr<Node_QueryExpr> CreateNode_QueryWith(std::string const& name, smart_ptr<ColumnName_List> columns,
                                               smart_ptr<Node_QueryExpr> query,
                                               smart_ptr<Node_QueryExpr> body) {
  return smart_ptr<Node_QueryExpr>(
      new Node_QueryWith(String(name.data(), static_cast<int>(name.size()), "UTF-8"), std::move(columns),
                         std::move(query), std::move(body)));
}

}  // namespace tqr::zsql
