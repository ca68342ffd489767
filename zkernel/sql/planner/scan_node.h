// The plan node of last resort: a condition that no field or index search
// answers, evaluated once per record of the selection. The resolver makes
// one for every predicate it does not recognise, so a plan never loses a
// condition, it only gets slower; AND and OR run scans last and over the
// smallest selection they can. A NULL (UNKNOWN) outcome counts as false.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/planner/plan_node.h"

namespace tqr {

class PNode_Scan final : public PNode {
 public:
  // What the scan walks: the table's own records, or the rows of a join
  // table, each binding one record per joined table.
  enum EKind : int32_t { kColumn = 0, kJoinTable = 1 };

  PNode_Scan(PlanContext* context, smart_ptr<I_ENode> expression, int32_t kind);
  ~PNode_Scan() override;

  // "PNode_Scan", then the expression one level deeper ("NUL" without one).
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

  int32_t get_Kind() const { return mKind; }
  I_ENode* get_Expression() const { return mExpression.get(); }
  // An OR that merges scans gives the merged expression.
  void put_Expression(smart_ptr<I_ENode> expression);

 private:
  smart_ptr<I_RowSet> ScanRecords(I_RowSet const* selection);

  int32_t mKind;
  smart_ptr<I_ENode> mExpression;
};

}  // namespace tqr
