#include "zkernel/sql/predicates/membership/between.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

namespace {

constexpr char16_t const* kParams = u"arg1, arg2, arg3 [, arg4]";

// How the operands compare where a pair has no kind of `<=`: dates, times
// and date-times beside each other or texts as `=` compares them; otherwise
// by the tested value's type as ValueKindOf says, every other type read as a
// 64-bit integer; an INT value meeting a fractional bound compares as a
// double; three operands of raw bytes compare as bytes.
ValueKind EvaluationKindOf(I_ENode& value, I_ENode& low, I_ENode& high) {
  I_ENode* const operands[] = {&value, &low, &high};
  if (ValueKind const calendar = CalendarKind(operands); calendar != ValueKind::kNone) return calendar;
  I_ENode::ResultType const type = value.get_ResultType();
  ValueKind const kind = ValueKindOf(type);
  if (kind == ValueKind::kNone) return ValueKind::kInteger;
  if (kind == ValueKind::kString) return BytesKind(kind, operands);
  if (type != I_ENode::kResult_INT) return RefuseBytesAsNumbers(kind, operands);
  return RefuseBytesAsNumbers(WidenKind(WidenKind(kind, low.get_ResultType()), high.get_ResultType()),
                              operands);
}

// The kinds of low <= value and of value <= high, each as `<=` compares the
// pair, so that the predicate answers as the two comparisons do. A pair
// without one is UNKNOWN as its comparison is, and stays kNone, which reads
// as NULL (an enumeration's item and a date); only one with a VARIANT, whose
// comparison takes the type each record holds, or a NULL takes the
// operands' kind as a whole, and a VARIANT only until its record is known:
// there the held values decide, and a pair = leaves UNKNOWN (a held date
// beside a held number) stays so.
struct BoundKinds {
  PairKind mLow;
  PairKind mHigh;

  bool IsKnown() const { return mLow.mKind != ValueKind::kNone && mHigh.mKind != ValueKind::kNone; }
};

bool TakesWholeKind(I_ENode& value, I_ENode& bound, bool held) {
  auto const loose = [held](I_ENode::ResultType type) {
    return type == I_ENode::kResult_NULL || (!held && type == I_ENode::kResult_VARIANT);
  };
  return loose(value.get_ResultType()) || loose(bound.get_ResultType());
}

// With a record, a VARIANT's kind is that of the value it holds there.
BoundKinds BoundKindsOf(I_ENode& value, I_ENode& low, I_ENode& high, uint32_t const* record = nullptr) {
  BoundKinds kinds{PairKindOf(value, low, record), PairKindOf(value, high, record)};
  bool const held = record != nullptr;
  bool const lowWhole = kinds.mLow.mKind == ValueKind::kNone && TakesWholeKind(value, low, held);
  bool const highWhole = kinds.mHigh.mKind == ValueKind::kNone && TakesWholeKind(value, high, held);
  if (lowWhole || highWhole) {
    ValueKind const whole = EvaluationKindOf(value, low, high);
    if (lowWhole) kinds.mLow.mKind = whole;
    if (highWhole) kinds.mHigh.mKind = whole;
  }
  return kinds;
}

bool IsConstant(I_ENode const* node) {
  return node->get_Stability() == kStability_Constant;
}

bool IsSameField(I_ENode* a, I_ENode* b) {
  if (a->get_NodeType() != kENode_FieldRef || b->get_NodeType() != kENode_FieldRef) return false;
  I_Field* const field = a->FindField();
  return field != nullptr && field == b->FindField();
}

// IS NOT NULL over the node, folded when the node says so.
smart_ptr<I_ENode> IsNotNull(I_ENode* node) {
  smart_ptr<I_ENode> test = MakeIsNullPredicate(smart_ptr<I_ENode>(node), true);
  smart_ptr<I_ENode> folded = test->Simplify();
  return folded ? folded : test;
}

}  // namespace

ENode_Pred_Between::ENode_Pred_Between(uint8_t flag) : mIsNot(flag != 0) {
  Describe(mIsNot ? "NOT BETWEEN" : "BETWEEN", kFuncCat_Predicates, 3, 4, kParams, u"");
}

ENode_Pred_Between::ENode_Pred_Between(smart_ptr<I_ENode> value, smart_ptr<I_ENode> low,
                                       smart_ptr<I_ENode> high, uint8_t flag)
    : ENode_Pred(std::move(value), std::move(low), std::move(high)), mIsNot(flag != 0) {
  Describe(mIsNot ? "NOT BETWEEN" : "BETWEEN", kFuncCat_Predicates, 3, 4, kParams, u"");
}

ENode_Pred_Between::ENode_Pred_Between(ENode_Pred_Between const& other)
    : I_Unknown(other), ENode_Pred(other), mIsNot(other.mIsNot) {}

int32_t ENode_Pred_Between::get_Stability() const {
  int32_t stability = kStability_Constant;
  for (uint32_t i = 1; i <= 3 && i <= get_ArgCount(); ++i)
    stability = std::min(stability, get_Arg(i)->get_Stability());
  return stability;
}

int32_t ENode_Pred_Between::get_Long(uint32_t record) {
  mIsNull = false;
  if (get_ArgCount() < 3) return 0;
  I_ENode& value = *get_Arg(1);
  I_ENode& low = *get_Arg(2);
  I_ENode& high = *get_Arg(3);
  ConstantBounds const* const bounds = BoundsFor(value, low, high);
  BoundKinds const kinds =
      bounds ? BoundKinds{bounds->mLowKind, bounds->mHighKind} : BoundKindsOf(value, low, high, &record);
  if (!bounds) {
    // A VARIANT's held date beside a text meets it as <= does.
    std::optional<HeldComparison> const lowHeld =
        CompareHeldDateBesideText(low, value, record, kPred_LessEqual);
    std::optional<HeldComparison> const highHeld =
        CompareHeldDateBesideText(value, high, record, kPred_LessEqual);
    if (lowHeld || highHeld) {
      auto holds = [this, record](std::optional<HeldComparison> const& held, I_ENode& a, I_ENode& b,
                                  PairKind const& kind) -> std::optional<bool> {
        if (held) return held->mIsNull ? std::nullopt : std::optional<bool>(held->mResult != 0);
        KindValue const x = ReadInKind(a, record, kind);
        if (x.mIsNull) return std::nullopt;
        KindValue const y = ReadInKind(b, record, kind);
        if (y.mIsNull) return std::nullopt;
        return Compare(x, y, kind.mKind) <= 0;
      };
      std::optional<bool> const aboveLow = holds(lowHeld, low, value, kinds.mLow);
      if (!aboveLow) return 0;
      std::optional<bool> const belowHigh = holds(highHeld, value, high, kinds.mHigh);
      if (!belowHigh) return 0;
      return (*aboveLow && *belowHigh) != mIsNot ? 1 : 0;
    }
  }
  KindValue const tested = ReadInKind(value, record, kinds.mLow);
  if (tested.mIsNull) return 0;
  KindValue lowRead;
  KindValue highRead;
  if (!bounds) {
    lowRead = ReadInKind(low, record, kinds.mLow);
    if (lowRead.mIsNull) return 0;
    highRead = ReadInKind(high, record, kinds.mHigh);
  }
  KindValue const& lowest = bounds ? bounds->mLowest : lowRead;
  KindValue const& highest = bounds ? bounds->mHighest : highRead;
  if (lowest.mIsNull || highest.mIsNull) return 0;
  // The tested value once more only where the high bound meets it in
  // another kind.
  KindValue const testedHigh =
      kinds.mHigh == kinds.mLow ? KindValue() : ReadInKind(value, record, kinds.mHigh);
  KindValue const& againstHigh = kinds.mHigh == kinds.mLow ? tested : testedHigh;
  if (againstHigh.mIsNull) return 0;
  bool const inside =
      Compare(lowest, tested, kinds.mLow.mKind) <= 0 && Compare(againstHigh, highest, kinds.mHigh.mKind) <= 0;
  return inside != mIsNot ? 1 : 0;
}

ENode_Pred_Between::ConstantBounds const* ENode_Pred_Between::BoundsFor(I_ENode& value, I_ENode& low,
                                                                        I_ENode& high) {
  if (mBounds && mBounds->mValue.get() == &value && mBounds->mLow.get() == &low &&
      mBounds->mHigh.get() == &high && mBounds->mValueType == value.get_ResultType())
    return mBounds->mUsable ? mBounds.get() : nullptr;
  auto bounds = std::make_unique<ConstantBounds>();
  bounds->mValue = smart_ptr<I_ENode>(&value);
  bounds->mLow = smart_ptr<I_ENode>(&low);
  bounds->mHigh = smart_ptr<I_ENode>(&high);
  bounds->mValueType = value.get_ResultType();
  if (IsLiteralNode(low) && IsLiteralNode(high) && HasSteadyKinds(value)) {
    try {
      BoundKinds const kinds = BoundKindsOf(value, low, high);
      bounds->mLowKind = kinds.mLow;
      bounds->mHighKind = kinds.mHigh;
      bounds->mLowest = ReadInKind(low, 0, kinds.mLow);
      bounds->mHighest = ReadInKind(high, 0, kinds.mHigh);
      bounds->mUsable = true;
    } catch (xException const&) {
      // A pair that <= refuses, or a name that no item of an enumeration
      // has, fails where a row reaches that bound, not before: such bounds
      // are read at each row.
      bounds->mUsable = false;
    }
  }
  mBounds = std::move(bounds);
  return mBounds->mUsable ? mBounds.get() : nullptr;
}

String ENode_Pred_Between::get_TextBelowStability(int32_t level) {
  for (uint32_t i = 1; i <= 3 && i <= get_ArgCount(); ++i) {
    String text = get_Arg(i)->get_TextBelowStability(level);
    if (!text.isEmpty()) return text;
  }
  return String();
}

std::partial_ordering ENode_Pred_Between::Compare(KindValue const& left, KindValue const& right,
                                                  ValueKind kind) {
  if (kind != ValueKind::kString) return CompareInKind(left, right, kind);
  // Asked each time: the column's strength may change between runs.
  I_Localizable* const locale = get_Localizable();
  I_Collator* const collator = locale ? locale->get_Collator() : nullptr;
  if (!collator) return CompareInKind(left, right, kind);
  return pzu_strcoll_ss(left.mString, right.mString, collator) <=> 0;
}

smart_ptr<I_ENode> ENode_Pred_Between::Decided(bool inside) const {
  return new ENode_Int(inside != mIsNot ? 1 : 0);
}

// Each replacement answers exactly what the evaluation would, NULL operands
// included: where that depends on whether an operand is NULL, the
// replacement is the IS NOT NULL test of that operand.
smart_ptr<I_ENode> ENode_Pred_Between::Simplify() {
  if (get_ArgCount() < 3) return nullptr;
  if (IsSameField(get_Arg(1), get_Arg(2)) && IsSameField(get_Arg(1), get_Arg(3)))
    return mIsNot ? Decided(true) : IsNotNull(get_Arg(1));

  for (uint32_t i = 1; i <= 3; ++i)
    if (smart_ptr<I_ENode> folded = get_Arg(i)->Simplify()) put_Arg(i, std::move(folded));

  I_ENode* const value = get_Arg(1);
  I_ENode* const low = get_Arg(2);
  I_ENode* const high = get_Arg(3);
  if (ValueKindOf(value->get_ResultType()) != ValueKind::kNone) {
    BoundKinds const kinds = BoundKindsOf(*value, *low, *high);
    // An enumeration's names are read at evaluation only: one that names no
    // item fails there, as the comparisons do. An UNKNOWN pair makes the
    // predicate 0 in both forms, which no fold below answers.
    bool const lowFolds = kinds.mLow.mKind != ValueKind::kEnum && kinds.IsKnown();
    bool const highFolds = kinds.mHigh.mKind != ValueKind::kEnum && kinds.IsKnown();
    bool const valueFixed = IsConstant(value);
    bool const lowFixed = IsConstant(low) && lowFolds;
    bool const highFixed = IsConstant(high) && highFolds;
    if (valueFixed && lowFixed && !IsConstant(high)) {
      KindValue const v = ReadInKind(*value, 0, kinds.mLow);
      KindValue const l = ReadInKind(*low, 0, kinds.mLow);
      if (!v.mIsNull && !l.mIsNull && Compare(l, v, kinds.mLow.mKind) > 0)
        return mIsNot ? IsNotNull(high) : Decided(false);
    }
    if (valueFixed && highFixed && !IsConstant(low)) {
      KindValue const v = ReadInKind(*value, 0, kinds.mHigh);
      KindValue const h = ReadInKind(*high, 0, kinds.mHigh);
      if (!v.mIsNull && !h.mIsNull && Compare(v, h, kinds.mHigh.mKind) > 0)
        return mIsNot ? IsNotNull(low) : Decided(false);
    }
    // Both bounds meet the tested value in one kind: they order alike.
    if (!valueFixed && lowFixed && highFixed && kinds.mLow == kinds.mHigh) {
      KindValue const l = ReadInKind(*low, 0, kinds.mLow);
      KindValue const h = ReadInKind(*high, 0, kinds.mLow);
      if (!l.mIsNull && !h.mIsNull) {
        std::partial_ordering const order = Compare(l, h, kinds.mLow.mKind);
        if (order > 0) return mIsNot ? IsNotNull(value) : Decided(false);
        if (order == 0 && FindENodeMaker(kCmpPredicateMaker) != nullptr) {
          ENodeMakeRequest request;
          request.mOperands = {smart_ptr<I_ENode>(value), smart_ptr<I_ENode>(low)};
          request.mCode = static_cast<uint32_t>(mIsNot ? kPred_NotEqual : kPred_Equal);
          return MakeENodeOfClass(kCmpPredicateMaker, std::move(request));
        }
      }
    }
  }
  if (get_Stability() == kStability_Constant) return new ENode_Int(get_Long(0));
  return nullptr;
}

}  // namespace tqr
