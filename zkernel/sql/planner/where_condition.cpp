#include "zkernel/sql/planner/where_condition.h"

#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/sql/planner/node_class_cast.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/planner/plan_node.h"
#include "zkernel/sql/planner/where_resolver.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

smart_ptr<ENode_Pred> AsPredicate(smart_ptr<I_ENode> node) {
  if (!node) return nullptr;
  if (auto* predicate = CastByClass<ENode_Pred>(node.get())) {
    // The node's count passes to the predicate's handle, not counted again.
    node.detach();
    smart_ptr<ENode_Pred> held;
    held.attach(predicate);
    return held;
  }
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
  WhereResolver resolver(mTable.get(), mPredicate, std::make_unique<PlanContext>(mTable.get()));
  smart_ptr<PNode> root = resolver.Resolve(mPredicate.get());
  std::unique_ptr<PlanContext> plan = resolver.TakeContext();
  plan->put_Root(std::move(root));
  mPlan = std::move(plan);
}

namespace {

// The root of the condition's plan, built at the first resolution; null
// when the condition selects every record.
PNode* PlanRootOf(WhereCondition& condition) {
  if (!condition.get_Plan() && condition.get_Predicate()) condition.BuildPlan();
  PlanContext* plan = condition.get_Plan();
  return plan ? plan->get_Root() : nullptr;
}

}  // namespace

void ResolveWhere(WhereCondition& condition, smart_ptr<I_RowSet>& result, Node_Explain* explainParent) {
  StGlobalEngineLock lock;
  StCancellableSearch const search(true);
  result = nullptr;
  if (!condition.get_Table()) return;
  smart_ptr<Node_Explain> entry;
  if (explainParent)
    entry = Node_Explain::AddEntry(explainParent, u"Table", condition.get_Table()->get_Name());
  if (PNode* root = PlanRootOf(condition)) result = root->Find(nullptr, entry.get());
  if (result && result->get_IsEmpty()) result = nullptr;
  if (entry) {
    entry->Finish(u"resolve WHERE statement");
    entry->mRows = result ? result->get_Count() : 0;
    entry->mHasRows = true;
  }
}

smart_ptr<I_Set> ResolveWhereSet(WhereCondition& condition, Node_Explain* explainParent,
                                 uint32_t recordsWanted) {
  if (explainParent) {
    smart_ptr<I_RowSet> rows;
    ResolveWhere(condition, rows, explainParent);
    return rows ? rows->get_Set() : nullptr;
  }
  StGlobalEngineLock lock;
  StCancellableSearch const search(true);
  if (!condition.get_Table()) return nullptr;
  PNode* root = PlanRootOf(condition);
  if (!root) return nullptr;
  StRecordsWanted const wanted(*root->get_Context(), root, recordsWanted);
  return root->FindSet(nullptr, nullptr);
}

bool ResolveWhereInSortOrder(WhereCondition& condition, smart_ptr<I_RowSet>& result,
                             Node_Explain* explainParent, I_Field const* field, bool ascending) {
  if (explainParent || !field || !condition.get_Table()) {
    ResolveWhere(condition, result, explainParent);
    return false;
  }
  StGlobalEngineLock lock;
  StCancellableSearch const search(true);
  result = nullptr;
  PNode* root = PlanRootOf(condition);
  if (!root) return false;
  bool const ordered = root->FindInSortOrder(field, ascending, result);
  if (!ordered) result = root->Find(nullptr, nullptr);
  if (result && result->get_IsEmpty()) result = nullptr;
  return ordered;
}

}  // namespace tqr
