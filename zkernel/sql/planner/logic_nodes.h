// AND and OR over plan nodes. Operands answered from an index are cheap over
// the whole table and run first, on all records; operands that read records
// (searches without an index, scans) run afterwards and only over the
// records that can still change the outcome: an AND hands each one what all
// earlier operands accepted and stops at the first empty answer, an OR
// hands each one what no earlier operand matched. An OR also merges scans
// that test the same field into one scan. The sets handed on are the
// node's own copies, never the caller's selection.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/planner/plan_node.h"

namespace tqr {

class PNode_Pred : public PNode {
 public:
  ~PNode_Pred() override;

  // The node's line, then its operands one level deeper.
  void Print(I_OStream& stream) override;
  // A null operand adds nothing.
  void AddOperand(smart_ptr<PNode> operand);

  uint32_t get_OperandCount() const { return static_cast<uint32_t>(mOperands.size()); }
  // 1-based.
  PNode* get_Operand(uint32_t position) const { return mOperands[position - 1].get(); }
  // How many leading operands the last ordering found answered from an index.
  uint32_t get_IndexedCount() const { return mIndexedCount; }

 protected:
  explicit PNode_Pred(PlanContext* context);

  // Puts the indexed operands first, the unique ones first among them.
  void SortOperands();

  std::vector<smart_ptr<PNode>> mOperands;
  uint32_t mIndexedCount = 0;

 private:
  // Moves the first `count` operands that pass `test` to the front; answers
  // how many pass. Not stable.
  template <class Test>
  uint32_t Partition(uint32_t count, Test test);
};

class PNode_Pred_And final : public PNode_Pred {
 public:
  explicit PNode_Pred_And(PlanContext* context) : PNode_Pred(context) {}
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  smart_ptr<I_RowSet> FindIndexed(Node_Explain* entry);
  smart_ptr<I_RowSet> FindNonIndexed(smart_ptr<I_RowSet> working, Node_Explain* entry);
};

class PNode_Pred_Or final : public PNode_Pred {
 public:
  explicit PNode_Pred_Or(PlanContext* context) : PNode_Pred(context) {}
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  smart_ptr<I_RowSet> FindIndexed(Node_Explain* entry);
  // Adds to `found` what the non-indexed operands find among `working`
  // (every record when null).
  void FindNonIndexed(smart_ptr<I_RowSet> working, smart_ptr<I_RowSet>& found, Node_Explain* entry);
  // Scans among the non-indexed operands that test the same field (or no
  // single field) become one scan over the OR of their expressions; the
  // plan keeps the merge.
  void MergeScans();
};

}  // namespace tqr
