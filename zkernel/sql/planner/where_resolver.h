// Turns the predicate tree of one table's WHERE condition into a tree of
// plan nodes. It recognises only the shape field, operator, constant (the
// constant on the right), which field searches answer; every other
// predicate becomes a scan of that predicate, so a plan never loses a
// condition, it only gets slower. Constants are evaluated here, once.
//
// A field search is made only where it answers exactly what the predicate
// does record by record: the constant is not NULL and keeps its value in
// the field's type (a fraction against an integer field, a number out of
// the field's range or a text longer than the field scans), and pattern
// and text searches need a text field. Nothing is run here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/planner/field_nodes.h"
#include "zkernel/sql/planner/plan_node.h"

namespace tqr {

class ENode_Pred;
class ENode_Pred_CmpOp;
class ENode_Pred_Between;
class ENode_Pred_In;
class ENode_Pred_IsNull;
class ENode_Pred_Like;
class ENode_Pred_RegEx;
class I_FieldEx;

class WhereResolver {
 public:
  // The context is the resolver's until TakeContext; one that is never
  // taken goes with the resolver, its root first.
  WhereResolver(I_Table* table, smart_ptr<ENode_Pred> condition, std::unique_ptr<PlanContext> context);
  ~WhereResolver();
  WhereResolver(WhereResolver const&) = delete;
  WhereResolver& operator=(WhereResolver const&) = delete;

  // The plan of a predicate (any node: one that is not a predicate is
  // scanned as its truth).
  smart_ptr<PNode> Resolve(I_ENode* node);
  std::unique_ptr<PlanContext> TakeContext();

  I_ENode* get_Condition() const;

 private:
  // The field a field operand reads (a field of this table, or of the table
  // a pointer path leads to); null for any other operand.
  struct FieldOperand {
    I_FieldEx* field = nullptr;
    // The pointed-field expression, when the operand is one.
    class ENode_Pointed_Field* pointed = nullptr;
  };
  FieldOperand FieldOf(I_ENode* operand) const;

  smart_ptr<PNode> ResolveAnd(ENode_Pred& predicate);
  // The operands that compare one field of this table with a constant
  // (=, <, <=, >=, >) become one search of that field: its values, its
  // ranges or both. Every other operand is planned alone. The searches
  // stand where their field's first operand stood; an OR node joins what is
  // left, and one search alone is the plan itself.
  smart_ptr<PNode> ResolveOr(ENode_Pred& predicate);
  // The value or the range an OR operand adds to its field's search; false
  // when it cannot be gathered.
  bool GatherOrOperand(I_ENode* operand, I_FieldEx*& field, smart_ptr<I_Value>& value,
                       std::optional<PlanRange>& range);
  smart_ptr<PNode> ResolveNot(ENode_Pred& predicate);
  // The search of one field for its values and ranges (either may be empty).
  smart_ptr<PNode> MakeFieldOrNode(I_FieldEx& field, PlanValues values, PlanRanges ranges);
  smart_ptr<PNode> ResolveEqual(ENode_Pred& predicate);
  smart_ptr<PNode> ResolveNotEqual(ENode_Pred& predicate);
  smart_ptr<PNode> ResolveComparison(ENode_Pred& predicate, int32_t kind);
  smart_ptr<PNode> ResolveBetween(ENode_Pred_Between& predicate);
  smart_ptr<PNode> ResolveIsNull(ENode_Pred_IsNull& predicate);
  smart_ptr<PNode> ResolveIn(ENode_Pred& predicate);
  smart_ptr<PNode> ResolveLike(ENode_Pred_Like& predicate, bool ignoreCase);
  smart_ptr<PNode> ResolveRegEx(ENode_Pred_RegEx& predicate);
  // left(X, n) = c and right(X, n) = c.
  smart_ptr<PNode> ResolveLeftEqual(ENode_Pred& predicate, I_ENode& call, bool fromRight);
  // locate(S, X) <> 0 and locate(S, X) > 0: X contains S.
  smart_ptr<PNode> ResolveLocate(ENode_Pred& predicate, I_ENode& call, I_ENode& compared);

  smart_ptr<PNode> Scan(I_ENode& predicate);
  smart_ptr<PNode> Negated(smart_ptr<PNode> node, bool negate);
  // The node built on the operand's field, mapped back along the pointer
  // path when the operand is a pointed field.
  smart_ptr<PNode> WrapPointedField(smart_ptr<PNode> node, FieldOperand const& operand);

  I_Table* mTable;
  smart_ptr<ENode_Pred> mCondition;
  std::unique_ptr<PlanContext> mContext;
};

}  // namespace tqr
