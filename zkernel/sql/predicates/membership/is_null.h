// `x IS [NOT] NULL`: 1 or 0, never NULL itself. The NOT form is a flag of
// the predicate, printed "IS NOT NUL".
#pragma once

#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr {

class ENode_Pred_IsNull final : public ENode_Pred {
 public:
  // Without its operand, for a maker that adds it.
  explicit ENode_Pred_IsNull(bool isNot = false);
  ENode_Pred_IsNull(smart_ptr<I_ENode> operand, bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_IsNull(*this); }

  // Evaluates the operand (its value unused; an ARRAY or VARIANT one as
  // what it is, since read as a number it is NULL): 1 when its null mark
  // differs from the NOT flag.
  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_IsNull; }
  // A field reference to a field that admits no NULL decides the test: the
  // constant 1 for IS NOT NULL, 0 for IS NULL. A variant field does not,
  // since its blank holds no value.
  smart_ptr<I_ENode> Simplify() override;

  bool get_IsNot() const { return mIsNot; }

 private:
  ENode_Pred_IsNull(ENode_Pred_IsNull const&) = default;

  bool mIsNot;
};

// The IS [NOT] NULL predicate over the node (the links build IS NOT NULL).
smart_ptr<I_ENode> MakeIsNullPredicate(smart_ptr<I_ENode> node, bool negate);

}  // namespace tqr
