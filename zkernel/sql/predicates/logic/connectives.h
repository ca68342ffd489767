// The logical connectives NOT, AND and OR. They evaluate their operands in
// argument order, in SQL's three-valued logic, and stop as soon as the
// result is decided: AND at its first FALSE operand, OR at its first TRUE
// one. An UNKNOWN operand decides nothing by itself: the evaluation goes on,
// and the connective is UNKNOWN (0 with the null mark) only when no later
// operand decides it.
//
//   AND        TRUE     FALSE  UNKNOWN      OR        TRUE  FALSE    UNKNOWN
//   TRUE       TRUE     FALSE  UNKNOWN      TRUE      TRUE  TRUE     TRUE
//   FALSE      FALSE    FALSE  FALSE        FALSE     TRUE  FALSE    UNKNOWN
//   UNKNOWN    UNKNOWN  FALSE  UNKNOWN      UNKNOWN   TRUE  UNKNOWN  UNKNOWN
//
// Folding (Simplify) is what makes a WHERE clause plannable: AND and OR drop
// the constant operands that do not decide them, become a constant when one
// does, splice nested connectives of their own kind into one flat list, and
// AND rebuilds the comparisons that restrict one field from the intersection
// of their value ranges, so that contradictory bounds make it FALSE. After
// folding, the operands may stand in another order than written.
#pragma once

#include <cstdint>

#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/values/ranges/range.h"

namespace tqr {

// NOT ("NOT", exactly one argument): TRUE and FALSE exchanged, UNKNOWN kept.
class ENode_Pred_Not final : public ENode_Pred {
 public:
  // Without its operand: the catalogue adds it.
  ENode_Pred_Not();
  explicit ENode_Pred_Not(smart_ptr<I_ENode> operand);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Not(*this); }

  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_Not; }

 private:
  ENode_Pred_Not(ENode_Pred_Not const&) = default;
};

// AND ("AND", two or more arguments).
class ENode_Pred_And final : public ENode_Pred {
 public:
  ENode_Pred_And();
  explicit ENode_Pred_And(smart_ptr<ArrayOfENodes> operands);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_And(*this); }

  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_And; }
  // Folds the operands, then the AND itself; ends with MergeFieldRanges.
  smart_ptr<I_ENode> Simplify() override;

  // Replaces every group of two or more operands that restrict one field by
  // value ranges (comparisons of the field with constants) with the
  // comparisons of the groups' intersected ranges, appended at the end.
  // Answers the constant FALSE when an intersection is empty, the one
  // operand left, else null (the AND stays, changed in place). Needs the
  // comparison factory
  // (kCmpPredicateMaker): without it nothing is merged.
  smart_ptr<I_ENode> MergeFieldRanges();

 private:
  ENode_Pred_And(ENode_Pred_And const&) = default;
};

// OR ("Or", two or more arguments).
class ENode_Pred_Or final : public ENode_Pred {
 public:
  ENode_Pred_Or();
  explicit ENode_Pred_Or(smart_ptr<ArrayOfENodes> operands);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Or(*this); }

  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_Or; }
  smart_ptr<I_ENode> Simplify() override;

 private:
  ENode_Pred_Or(ENode_Pred_Or const&) = default;
};

// The comparisons of `fieldRef` with constants that accept exactly the
// values of the ranges, range after range.
smart_ptr<ArrayOfENodes> RangesToPredicates(ArrayOfENodeRanges const& ranges,
                                            smart_ptr<I_ENode> const& fieldRef);
// Of one range: none for the empty range; two for a range bounded on both
// sides by different values (the lower bound first); the equality for a
// single included value; one bound for a range open on one side; IS NOT
// NULL for a range open on both. A single value that an end excludes gives
// "above it" and "below it", which accept nothing, as the range does. A
// bound of type LLong stays a 64-bit integer, a Double a double; other types
// keep their own constant.
smart_ptr<ArrayOfENodes> RangeToPredicates(Range const& range, smart_ptr<I_ENode> const& fieldRef);

}  // namespace tqr
