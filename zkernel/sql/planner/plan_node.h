// The nodes of a search plan: the tree that the WHERE resolver builds from
// one table's condition. Running the root (Find) answers the records of the
// table that satisfy the condition. Every node answers one question about
// one table: which of the given records (or of all records) qualify. Leaves
// ask a field (field_nodes.h) or evaluate an expression per record
// (scan_node.h); inner nodes combine their operands (logic_nodes.h, and NOT
// here).
//
// Find's contract: the selection (not owned; null for every record of the
// table) is only read, never changed: a node that needs to change a set
// works on its own copy. The result holds only records of the selection and
// is the caller's to change; null stands for no record. With an explain
// parent the node adds its own entry under it, its operands theirs under
// the node's. Failures of the searches called pass through unchanged.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/node.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class ENode_Pred;
class PlanContext;

class PNode : public Node {
 public:
  // One line: the indentation and the class name.
  void Print(I_OStream& stream) override { PrintSelf(stream); }
  // Plan nodes are never copied.
  smart_ptr<I_Node> Clone() const override { return nullptr; }

  virtual void PrintSelf(I_OStream& stream) = 0;
  virtual smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain);
  // Find's records as a plain set, null when there are none, for a caller
  // that wants no row set: a node that searches a field answers with the
  // field's own set instead of wrapping and unwrapping it.
  virtual smart_ptr<I_Set> FindSet(I_RowSet const* selection, Node_Explain* explain);
  // Find over every record, with the records in the order a sort by the
  // field alone gives them (ascending or not) instead of ascending ids;
  // false, having found nothing, when the node cannot list that order.
  virtual bool FindInSortOrder(I_Field const* /*field*/, bool /*ascending*/,
                               smart_ptr<I_RowSet>& /*result*/) {
    return false;
  }
  // Whether the node is answered from an index, and whether that index
  // holds unique values: what AND and OR order their operands by.
  virtual bool get_IsIndexed() const { return false; }
  virtual bool get_IsUnique() const { return false; }
  // The single field and the constant of a value node.
  virtual smart_ptr<I_FieldEx> get_Field() const { return nullptr; }
  virtual smart_ptr<I_Value> get_Value() const { return nullptr; }

  PlanContext* get_Context() const { return mContext; }
  // The table of the plan.
  I_Table* get_PlanTable() const;
  bool get_IsActive() const { return mActive; }
  void put_IsActive(bool active) { mActive = active; }

 protected:
  explicit PNode(PlanContext* context) : mContext(context) {}

 private:
  PlanContext* mContext;
  bool mActive = true;
};

// Every record of the selection (of the table without one), as a new set.
class PNode_Select_All final : public PNode {
 public:
  explicit PNode_Select_All(PlanContext* context) : PNode(context) {}
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;
};

// No record; adds no entry.
class PNode_Select_None final : public PNode {
 public:
  explicit PNode_Select_None(PlanContext* context) : PNode(context) {}
  void PrintSelf(I_OStream& stream) override;
};

// The records for which the operand's condition is FALSE. Over a field node
// the field's inversion does it: the records outside the operand's answer
// whose value is not NULL. Over any other operand the complement within the
// table would also take the records for which the condition is UNKNOWN, so
// the negated predicate decides among the complement's records.
class PNode_Not final : public PNode {
 public:
  // `predicate`: the condition the operand was built from, which decides
  // among the records the operand did not find; null where the operand is a
  // field node or the condition is never UNKNOWN.
  PNode_Not(PlanContext* context, smart_ptr<PNode> operand, smart_ptr<ENode_Pred> predicate);
  ~PNode_Not() override;

  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;
  bool get_IsIndexed() const override { return mOperand->get_IsIndexed(); }
  bool get_IsUnique() const override { return mOperand->get_IsUnique(); }

  PNode* get_Operand() const { return mOperand.get(); }

 private:
  smart_ptr<PNode> mOperand;
  smart_ptr<ENode_Pred> mPredicate;
};

// Helpers the nodes share.

// The table's kernel face; an internal error for a table without one.
class I_TableEx;
I_TableEx& KernelTable(I_Table& table);
// Every record of the table as a new row set, null when it has none.
smart_ptr<I_RowSet> AllRecords(I_Table& table);
// A new row set holding a copy of the selection's records (null for null).
smart_ptr<I_RowSet> CopyOf(I_RowSet const* selection);
// The set a field search takes as its selection.
smart_ptr<const I_Set> SearchSelection(I_RowSet const* selection);
// A field search's answer as a row set; null for null or empty.
smart_ptr<I_RowSet> AsRowSet(smart_ptr<I_Set> found);
// Keeps only the records of the selection, in place (nothing without one).
void RestrictTo(smart_ptr<I_RowSet>& result, I_RowSet const* selection);
// Stamps the end time, the action and the row count of an entry.
void FinishEntry(Node_Explain* entry, String const& action, I_RowSet const* result);

}  // namespace tqr
