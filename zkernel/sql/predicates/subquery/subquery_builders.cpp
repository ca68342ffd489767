#include "zkernel/sql/predicates/subquery/subquery_builders.h"

#include "zkernel/sql/predicates/subquery/enode_array_by_query.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/predicates/subquery/subquery_predicates.h"

namespace tqr::zsql {
namespace {

smart_ptr<ArrayOfENodes> CopyRow(ArrayOfENodes const& row) {
  smart_ptr<ArrayOfENodes> copy(new ArrayOfENodes(row.get_Count()));
  for (uint32_t i = 1; i <= row.get_Count(); ++i) copy->AddItem(row.get_ItemAt(i));
  return copy;
}

}  // namespace

smart_ptr<I_ENode> MakeScalarSubquery(smart_ptr<Node_QueryExpr> query) {
  return smart_ptr<I_ENode>(new ENode_QExpr(std::move(query)));
}

smart_ptr<I_ENode> MakeArrayByQuery(smart_ptr<Node_QueryExpr> query) {
  return smart_ptr<I_ENode>(new ENode_Array_By_Query(std::move(query)));
}

smart_ptr<I_ENode> CreateInSubqueryPredicate(ArrayOfENodes const& left, smart_ptr<Node_QueryExpr> query,
                                             bool negated) {
  return smart_ptr<I_ENode>(new ENode_Pred_In_Subq(CopyRow(left), std::move(query), negated));
}

smart_ptr<Node_QueryExpr> QueryOfSoleSubquery(ArrayOfENodes const& items) {
  auto* subquery = items.get_Count() == 1 ? dynamic_cast<ENode_QExpr*>(items.get_ItemAt(1).get()) : nullptr;
  return subquery ? smart_ptr<Node_QueryExpr>(subquery->get_Query()) : nullptr;
}

smart_ptr<I_ENode> MakeExistsPredicate(smart_ptr<Node_QueryExpr> query) {
  return smart_ptr<I_ENode>(new ENode_Pred_Exists(std::move(query), false));
}

smart_ptr<I_ENode> CreateQuantifiedPredicate(ArrayOfENodes const& left, uint32_t comparison,
                                             uint32_t quantifier, smart_ptr<Node_QueryExpr> query) {
  return smart_ptr<I_ENode>(
      new ENode_Pred_Row_QuantCmp(CopyRow(left), std::move(query), comparison, quantifier));
}

}  // namespace tqr::zsql
