// `value [NOT] BETWEEN low AND high`, both ends included. The operands are
// arguments 1 to 3; a fourth, which the count admits, takes no part. It
// answers as low <= value AND value <= high do: each bound meets the tested
// value in the kind in which `<=` compares the pair (value_kinds.h), so that
// x'10' BETWEEN 15 AND 17 reads the literal as the number 16 and an
// enumeration's item lies between two names by the type's order. A pair
// without such a kind is UNKNOWN, as its comparison is (an item and a date,
// or a VARIANT's held date and a held number, as `=` has them), unless a
// NULL is in it, or a VARIANT before its record is known: it then compares
// in the kind of the tested value's result type (DOUBLE and MONEY as
// doubles, STRING as texts, every other type as 64-bit integers, which
// orders dates and times by their encoding; an INT value with a DOUBLE or
// MONEY bound as doubles). Texts compare as `>=` and `<=` compare them: by
// the collation the operands share (a column's), else the database's. A
// NULL operand or an UNKNOWN pair makes the predicate 0 in both forms; it is
// never NULL itself.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>

#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"

namespace tqr {

class ENode_Pred_Between final : public ENode_Pred {
 public:
  // Without operands, for a maker that adds them; a flag byte other than 0
  // makes the NOT form.
  explicit ENode_Pred_Between(uint8_t flag = 0);
  ENode_Pred_Between(smart_ptr<I_ENode> value, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, uint8_t flag);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Between(*this); }

  // The lowest of the three operands' stabilities.
  int32_t get_Stability() const override;
  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_Between; }
  // The tested value's text, else the low bound's, else the high bound's.
  String get_TextBelowStability(int32_t level) override;
  // Decides or simplifies what the constant operands allow: a value outside
  // a constant bound, an empty or one-value constant range (the latter
  // becomes an equality, through the comparison factory when there is one),
  // the same field three times; a constant predicate becomes its value.
  smart_ptr<I_ENode> Simplify() override;

  bool get_IsNot() const { return mIsNot; }

 private:
  // Bounds that are both literals, read once in the kinds the tested value
  // meets them in; kept while the three operands are the nodes they were
  // read for (held, so that no other node can take their addresses) and
  // the tested value gives the same result type.
  struct ConstantBounds {
    smart_ptr<I_ENode> mValue;
    smart_ptr<I_ENode> mLow;
    smart_ptr<I_ENode> mHigh;
    I_ENode::ResultType mValueType = I_ENode::kResult_NULL;
    // False where a bound is no literal or reading one failed: the bounds
    // are read at every row then.
    bool mUsable = false;
    PairKind mLowKind;
    PairKind mHighKind;
    KindValue mLowest;
    KindValue mHighest;
  };

  // The bounds' copy starts empty: a clone's operands are nodes of its own.
  ENode_Pred_Between(ENode_Pred_Between const& other);
  // The bounds read once for these operands; null where they are read at every row.
  ConstantBounds const* BoundsFor(I_ENode& value, I_ENode& low, I_ENode& high);
  smart_ptr<I_ENode> Decided(bool inside) const;
  // Texts by the predicate's collation (their units without one); other
  // kinds as CompareInKind.
  std::partial_ordering Compare(KindValue const& left, KindValue const& right, ValueKind kind);

  bool mIsNot;
  std::unique_ptr<ConstantBounds> mBounds;
};

}  // namespace tqr
