// The base of every predicate: an integer function whose value is a truth
// value. get_Long answers 1 for TRUE and 0 for FALSE and for UNKNOWN; the
// null mark, read right after, tells UNKNOWN from FALSE. A filter keeps a
// record when get_Long is not 0, so UNKNOWN rejects as FALSE does.
//
// What a concrete predicate does: derive from ENode_Pred, run a base
// constructor, then set its display name, counts and texts (Describe); give
// get_Long (the base's reads as NULL), Clone, and GetPredicateKind when it is
// one of the kinds the search planner knows. The NOT form of a predicate is a
// flag of its own, not a NOT node around it.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

class PlanContext;

enum TruthValue : int32_t { kTruth_False = 0, kTruth_True = 1, kTruth_Unknown = 2 };

// What a predicate reports to the search planner; 1 to 9 are also the
// comparison operator codes.
enum PredicateKind : int32_t {
  kPred_None = 0,
  kPred_Less = 1,
  kPred_LessEqual = 2,
  kPred_NotEqual = 3,
  kPred_GreaterEqual = 4,
  kPred_Greater = 5,
  kPred_Equal = 6,
  kPred_StarEqual = 7,
  kPred_EqualStar = 8,
  kPred_StarEqualStar = 9,
  kPred_And = 10,
  kPred_Or = 11,
  kPred_Not = 12,
  kPred_IsNull = 13,
  kPred_Between = 14,
  kPred_In = 15,
  kPred_Like = 16,
  kPred_ILike = 17,
  kPred_RegEx = 18,
  kPred_Exists = 19,
  kPred_TruthValue = 20,
};

// The truth of any node for a record: get_Long, then its null mark.
TruthValue TruthOf(I_ENode& node, uint32_t record);

class ENode_Pred : public ENode_Func_Int {
 public:
  // The base has no value of its own: NULL.
  int32_t get_Long(uint32_t record) override;
  // get_Long widened with its sign.
  int64_t get_LLong(uint32_t record) override;
  // No replacement; connectives and tests that can fold say otherwise.
  smart_ptr<I_ENode> Simplify() override { return nullptr; }

  // Whether the predicate is written against the NULL literal: for an
  // equality, exactly one of its two operands is; for the others, any operand.
  virtual bool HasNullLiteral() const;
  virtual PredicateKind GetPredicateKind() const { return kPred_None; }
  // Called by the search planner before it plans from the predicate; a
  // predicate that keeps per-search state clears it here.
  virtual void ResetSearchState() {}
  // A ready-made plan node in the plan's context, or null: the planner then
  // builds one from the kind. The handle is the callee's; the base releases it.
  virtual smart_ptr<I_Unknown> MakePlanNode(PlanContext* context, smart_ptr<I_Unknown> handle);
  // Re-points what the predicate keeps of its operands' fields to `table`
  // (RebindNodeToTable re-points the field references themselves); true
  // when the predicate keeps such state, which its search state then
  // depends on. The comparison core gives it; the others keep nothing.
  virtual bool RebindToTable(I_Table*) { return false; }

  // Nested predicates of the same kind splice into this one.
  FlattenKey get_FlattenKey() const override { return {kFlatten_Predicate, GetPredicateKind()}; }

 protected:
  // Each leaves category 9, "PREDICATE", any number of arguments, the
  // parameter text "[arg1 [, ... , argN]]" and no help text.
  ENode_Pred();
  explicit ENode_Pred(smart_ptr<I_ENode> arg1);
  ENode_Pred(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  ENode_Pred(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3);
  explicit ENode_Pred(smart_ptr<ArrayOfENodes> arguments);
  ENode_Pred(ENode_Pred const&) = default;
  // For a class whose constructor describes the node itself: the preset
  // would only be written over, for every comparison of every statement.
  struct DescribedByClass {};
  ENode_Pred(DescribedByClass, smart_ptr<I_ENode>&& arg1, smart_ptr<I_ENode>&& arg2);

 private:
  void Preset();
};

}  // namespace tqr
