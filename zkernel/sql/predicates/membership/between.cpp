#include "zkernel/sql/predicates/membership/between.h"

#include <algorithm>
#include <utility>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

namespace {

constexpr char16_t const* kParams = u"arg1, arg2, arg3 [, arg4]";

// How the operands compare: dates, times and date-times beside each other
// or texts as `=` compares them; otherwise by the tested value's type as
// ValueKindOf says, every other type read as a 64-bit integer; an INT value meeting a
// fractional bound compares as a double; three operands of raw bytes
// compare as bytes.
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

int32_t ENode_Pred_Between::get_Stability() const {
  int32_t stability = kStability_Constant;
  for (uint32_t i = 1; i <= 3 && i <= get_ArgCount(); ++i)
    stability = std::min(stability, get_Arg(i)->get_Stability());
  return stability;
}

int32_t ENode_Pred_Between::get_Long(uint32_t record) {
  mIsNull = false;
  if (get_ArgCount() < 3) return 0;
  ValueKind const kind = EvaluationKindOf(*get_Arg(1), *get_Arg(2), *get_Arg(3));
  KindValue operands[3];
  for (uint32_t i = 0; i < 3; ++i) {
    operands[i] = ReadInKind(*get_Arg(i + 1), record, kind);
    if (operands[i].mIsNull) return 0;
  }
  bool const inside =
      Compare(operands[1], operands[0], kind) <= 0 && Compare(operands[0], operands[2], kind) <= 0;
  return inside != mIsNot ? 1 : 0;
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
  ValueKind const kind = ValueKindOf(value->get_ResultType()) == ValueKind::kNone
                             ? ValueKind::kNone
                             : EvaluationKindOf(*value, *low, *high);
  bool const valueFixed = IsConstant(value);
  bool const lowFixed = IsConstant(low);
  bool const highFixed = IsConstant(high);
  if (kind != ValueKind::kNone && valueFixed != (lowFixed && highFixed)) {
    KindValue const v = valueFixed ? ReadInKind(*value, 0, kind) : KindValue();
    KindValue const l = lowFixed ? ReadInKind(*low, 0, kind) : KindValue();
    KindValue const h = highFixed ? ReadInKind(*high, 0, kind) : KindValue();
    if (valueFixed && lowFixed && !v.mIsNull && !l.mIsNull && Compare(l, v, kind) > 0)
      return mIsNot ? IsNotNull(high) : Decided(false);
    if (valueFixed && highFixed && !v.mIsNull && !h.mIsNull && Compare(v, h, kind) > 0)
      return mIsNot ? IsNotNull(low) : Decided(false);
    if (!valueFixed && !l.mIsNull && !h.mIsNull) {
      std::partial_ordering const order = Compare(l, h, kind);
      if (order > 0) return mIsNot ? IsNotNull(value) : Decided(false);
      if (order == 0 && FindENodeMaker(kCmpPredicateMaker) != nullptr) {
        ENodeMakeRequest request;
        request.mOperands = {smart_ptr<I_ENode>(value), smart_ptr<I_ENode>(low)};
        request.mCode = static_cast<uint32_t>(mIsNot ? kPred_NotEqual : kPred_Equal);
        return MakeENodeOfClass(kCmpPredicateMaker, std::move(request));
      }
    }
  }
  if (get_Stability() == kStability_Constant) return new ENode_Int(get_Long(0));
  return nullptr;
}

}  // namespace tqr
