// A table's WHERE condition as its users hold it: the table, the predicate
// and the search plan built from the predicate at its first resolution. The
// plan keeps the indexes and the constants of that first resolution; it is
// never rebuilt, so a condition lives no longer than the statement (or the
// link) it was made for.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class ENode_Pred;
class PlanContext;

class WhereCondition {
 public:
  WhereCondition();
  // A condition that is an expression rather than a predicate (`WHERE a`)
  // is taken as its truth: kept when not NULL and not 0.
  WhereCondition(smart_ptr<I_Table> table, smart_ptr<I_ENode> predicate);
  // Releases the plan (its root, then the context), the predicate, the table.
  ~WhereCondition();
  WhereCondition(WhereCondition&& other) noexcept;
  WhereCondition& operator=(WhereCondition&& other) noexcept;
  WhereCondition(WhereCondition const&) = delete;
  WhereCondition& operator=(WhereCondition const&) = delete;

  // A new table and predicate; the plan of the old ones goes.
  void Assign(smart_ptr<I_Table> table, smart_ptr<I_ENode> predicate);

  I_Table* get_Table() const { return mTable.get(); }
  // Null for a condition without one.
  ENode_Pred* get_Predicate() const { return mPredicate.get(); }
  // The stored plan; null before the first resolution and without a predicate.
  PlanContext* get_Plan() const { return mPlan.get(); }

  // Builds the plan from the predicate and stores it, replacing one stored
  // before; without a predicate the stored plan is none. Errors of
  // evaluating the constants pass to the caller and store nothing.
  void BuildPlan();

  // The users' own word; the planner never reads it.
  uint32_t mWord = 0;

 private:
  smart_ptr<I_Table> mTable;
  smart_ptr<ENode_Pred> mPredicate;
  std::unique_ptr<PlanContext> mPlan;
};

// The records of the condition's table that satisfy it: `result` receives a
// row set, or null for none (callers treat null as no matching record; a
// condition without a predicate answers null). The plan is built on the
// first call. With an explain parent, one "Table" entry named after the
// table records the step's time and row count, the plan nodes' entries
// below it. Takes the engine lock.
void ResolveWhere(WhereCondition& condition, smart_ptr<I_RowSet>& result, Node_Explain* explainParent);
// ResolveWhere's records as a plain set, null when there are none. With
// `recordsWanted` not 0 the set may hold only that many of them, the first
// in ascending order, for a caller that reads no more (EXPLAIN lists all).
smart_ptr<I_Set> ResolveWhereSet(WhereCondition& condition, Node_Explain* explainParent,
                                 uint32_t recordsWanted = 0);

// ResolveWhere for a caller that sorts the records by one field alone: when
// the plan's root can list them in that sort's order (a range of the field
// that its index answers), `result` holds them so and the answer is true;
// otherwise the records come in ascending order as from ResolveWhere. An
// explained resolution always takes ResolveWhere's way, so that its entries
// stay those of the plan.
bool ResolveWhereInSortOrder(WhereCondition& condition, smart_ptr<I_RowSet>& result,
                             Node_Explain* explainParent, I_Field const* field, bool ascending);

}  // namespace tqr
