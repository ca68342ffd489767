#include "zkernel/sql/planner/where_condition.h"

#include <utility>

#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/resolve_where.h"
#include "zkernel/sql/predicates/truth_tests.h"

namespace tqr {

namespace {

smart_ptr<ENode_Pred> AsPredicate(smart_ptr<I_ENode> node) {
  if (!node) return nullptr;
  if (auto* predicate = dynamic_cast<ENode_Pred*>(node.get())) return smart_ptr<ENode_Pred>(predicate);
  return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(std::move(node)));
}

}  // namespace

WhereCondition::WhereCondition() = default;

WhereCondition::WhereCondition(smart_ptr<I_Table> table, smart_ptr<I_ENode> predicate)
    : mTable(std::move(table)), mPredicate(AsPredicate(std::move(predicate))) {}

WhereCondition::~WhereCondition() {
  mPlan.reset();
  mPredicate = nullptr;
  mTable = nullptr;
}

WhereCondition::WhereCondition(WhereCondition&& other) noexcept = default;
WhereCondition& WhereCondition::operator=(WhereCondition&& other) noexcept = default;

void WhereCondition::Assign(smart_ptr<I_Table> table, smart_ptr<I_ENode> predicate) {
  mPlan.reset();
  mPredicate = AsPredicate(std::move(predicate));
  mTable = std::move(table);
}

void WhereCondition::BuildPlan() {
  if (!mPredicate) {
    mPlan.reset();
    return;
  }
  mPlan = std::make_unique<PlanContext>(mTable.get());
}

void ResolveWhere(WhereCondition& condition, smart_ptr<I_RowSet>& result, Node_Explain* explainParent) {
  result = nullptr;
  smart_ptr<Node_Explain> entry;
  if (explainParent && condition.get_Table())
    entry = Node_Explain::AddEntry(explainParent, u"Table", condition.get_Table()->get_Name());
  if (!condition.get_Plan() && condition.get_Predicate()) condition.BuildPlan();
  if (condition.get_Plan()) result = ResolveWhere(condition.get_Table(), condition.get_Predicate());
  if (entry) {
    entry->Finish(u"resolve WHERE statement");
    entry->mRows = result ? result->get_Count() : 0;
    entry->mHasRows = true;
  }
}

}  // namespace tqr
