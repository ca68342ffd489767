#include "zkernel/sql/planner/plan_context.h"

#include <utility>

#include "zkernel/sql/planner/plan_node.h"

namespace tqr {

PlanContext::PlanContext(I_Table* table) : mTable(table) {}

PlanContext::~PlanContext() = default;

void PlanContext::put_Root(smart_ptr<PNode> root) {
  mRoot = std::move(root);
}

}  // namespace tqr
