#include "zkernel/sql/queries/query_term_builders.h"

#include "zkernel/sql/queries/node_query_set_operation.h"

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

}  // namespace tqr::zsql
