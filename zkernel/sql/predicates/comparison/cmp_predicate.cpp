#include "zkernel/sql/predicates/comparison/cmp_predicate.h"

#include <compare>
#include <string>
#include <utility>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/comparison/number_operands.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"
#include "zkernel/startup/kernel_globals.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"

namespace tqr {

namespace {

// MakeCmpPredicate's node, known as a comparison without a cast. With a
// record, a VARIANT operand counts as the type of the value it holds there.
ENode_Pred_CmpOp* NewCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op,
                                  bool onlyTyped, uint32_t const* record = nullptr);

// The kind of a pair of operand types, held ones taken where `variant` (one
// operand is a VARIANT).
CmpKind HeldCmpKind(I_ENode::ResultType leftType, I_ENode::ResultType rightType, bool variant);

// NewCmpPredicate's node for operands of the kind; op 1 to 9.
ENode_Pred_CmpOp* NewCmpPredicateOfKind(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op,
                                        bool onlyTyped, CmpKind kind);

}  // namespace

CmpKind GetCmpKind(I_ENode::ResultType left, I_ENode::ResultType right) {
  return static_cast<CmpKind>(GetComparisonKind(left, right));
}

namespace {

bool IsDateOrTime(I_ENode::ResultType type) {
  return type == I_ENode::kResult_DATETIME || type == I_ENode::kResult_DATE || type == I_ENode::kResult_TIME;
}

// The type a VARIANT's value of a record, read with its null mark, counts as.
I_ENode::ResultType HeldTypeOfValue(I_Value const* variant, bool isNull, bool dates) {
  I_ENode::ResultType const type = I_ENode::kResult_VARIANT;
  auto const* held =
      variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
  if (!held || isNull) return type;
  I_ENode::ResultType const heldType = FieldTypeToResultType(held->get_VariantValueType());
  bool const readable = heldType == I_ENode::kResult_INT || heldType == I_ENode::kResult_DOUBLE ||
                        heldType == I_ENode::kResult_MONEY || heldType == I_ENode::kResult_STRING ||
                        (dates && IsDateOrTime(heldType));
  return readable ? heldType : type;
}

I_ENode::ResultType HeldTypeOf(I_ENode& node, I_ENode::ResultType type, uint32_t record, bool dates) {
  if (type != I_ENode::kResult_VARIANT) return type;
  smart_ptr<I_Value> const variant = node.get_Variant(record);
  return HeldTypeOfValue(variant.get(), node.get_IsNull(), dates);
}

// An operand of a comparison retyped at each row: of its own type, or a
// VARIANT's value of the row, read once, and the type it holds.
struct RowOperand {
  I_ENode::ResultType mType;
  smart_ptr<I_Value> mVariant;
  bool mIsNull = false;
};

RowOperand ReadRowOperand(I_ENode& node, uint32_t record) {
  RowOperand operand{node.get_ResultType(), nullptr, false};
  if (operand.mType != I_ENode::kResult_VARIANT) return operand;
  operand.mVariant = node.get_Variant(record);
  operand.mIsNull = node.get_IsNull();
  operand.mType = HeldTypeOfValue(operand.mVariant.get(), operand.mIsNull, true);
  return operand;
}

// The operand as a number, a VARIANT from the value already read.
NumberOperand NumberOfRowOperand(I_ENode& node, uint32_t record, RowOperand const& operand) {
  NumberOperand number;
  if (node.get_ResultType() == I_ENode::kResult_VARIANT)
    TakeHeldNumberOperand(node, record, operand.mVariant.get(), operand.mIsNull, number);
  else
    ReadNumberOperand(node, record, number);
  return number;
}

}  // namespace

bool DecideOrder(PredicateKind op, int32_t order) {
  switch (op) {
    case kPred_Less:
      return ENode_Pred_Less::Decide(order);
    case kPred_LessEqual:
      return ENode_Pred_LessEqual::Decide(order);
    case kPred_NotEqual:
      return ENode_Pred_NotEqual::Decide(order);
    case kPred_GreaterEqual:
      return ENode_Pred_GreaterEqual::Decide(order);
    case kPred_Greater:
      return ENode_Pred_Greater::Decide(order);
    default:
      return ENode_Pred_Equal::Decide(order);
  }
}

I_ENode::ResultType HeldResultType(I_ENode& node, I_ENode::ResultType type, uint32_t record) {
  return HeldTypeOf(node, type, record, false);
}

I_ENode::ResultType HeldComparedType(I_ENode& node, I_ENode::ResultType type, uint32_t record) {
  return HeldTypeOf(node, type, record, true);
}

bool MeetsDates(I_ENode::ResultType left, I_ENode::ResultType right) {
  return IsDateOrTime(left) || IsDateOrTime(right);
}

bool ComparesHeldDates(I_ENode::ResultType left, I_ENode::ResultType right) {
  return IsDateOrTime(left) && IsDateOrTime(right);
}

DateBesideText MeetDateBesideText(I_ENode& left, I_ENode& right) {
  bool const leftIsDate = IsDateOrTime(left.get_ResultType());
  I_ENode& date = leftIsDate ? left : right;
  I_ENode& text = leftIsDate ? right : left;
  if (!IsDateOrTime(date.get_ResultType()) || text.get_ResultType() != I_ENode::kResult_STRING)
    return DateBesideText::kOtherPair;
  String const written = text.get_String(0, -1);
  if (text.get_IsNull()) return DateBesideText::kAsDates;
  try {
    DateTimeOfText(written, date.get_ResultType() == I_ENode::kResult_TIME);
    return DateBesideText::kAsDates;
  } catch (xException const&) {
    // A text that reads as no date is no error beside a VARIANT's date,
    // only not that date.
    return DateBesideText::kNoDate;
  }
}

std::optional<bool> NoDateHolds(PredicateKind op) {
  if (op == kPred_Equal) return false;
  if (op == kPred_NotEqual) return true;
  return std::nullopt;
}

// ---- the predicate bases

ENode_Pred_Primary::ENode_Pred_Primary(smart_ptr<I_ENode> arg1) : ENode_Pred(std::move(arg1)) {}
ENode_Pred_Primary::ENode_Pred_Primary(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Pred(std::move(arg1), std::move(arg2)) {}
ENode_Pred_Primary::ENode_Pred_Primary(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2,
                                       smart_ptr<I_ENode> arg3)
    : ENode_Pred(std::move(arg1), std::move(arg2), std::move(arg3)) {}
ENode_Pred_Primary::ENode_Pred_Primary(smart_ptr<ArrayOfENodes> arguments)
    : ENode_Pred(std::move(arguments)) {}
ENode_Pred_Primary::ENode_Pred_Primary(DescribedByClass described, smart_ptr<I_ENode>&& arg1,
                                       smart_ptr<I_ENode>&& arg2)
    : ENode_Pred(described, std::move(arg1), std::move(arg2)) {}

ENode_Pred_CmpOp::ENode_Pred_CmpOp(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_Primary(DescribedByClass{}, std::move(left), std::move(right)) {}
ENode_Pred_CmpOp::ENode_Pred_CmpOp(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3)
    : ENode_Pred_Primary(std::move(arg1), std::move(arg2), std::move(arg3)) {}

double ENode_Pred_CmpOp::get_Double(uint32_t record) {
  return get_Long(record);
}

String ENode_Pred_CmpOp::get_String(uint32_t record, int32_t maxLength) {
  std::string text = std::to_string(get_Long(record));
  if (maxLength != -1 && maxLength >= 0 && static_cast<size_t>(maxLength) < text.size())
    text.resize(static_cast<size_t>(maxLength));
  return String(text.c_str());
}

void ENode_Pred_CmpOp::AdoptPreprocessing(Environment* environment) {
  FindField();
  get_Localizable();
  if (!mLocalizable && environment && environment->get_Database()) {
    // Borrowed as every function node borrows it: the database outlives its statements.
    mLocalizable = static_cast<I_Localizable*>(
        environment->get_Database()->QueryInterface(static_cast<uint32_t>(kIID_Localizable)));
  }
}

void ENode_Pred_CmpOp::TakeLocaleOf(ENode_Pred_CmpOp const& other) {
  mLocalizable = other.mLocalizable;
}

void ENode_Pred_CmpOp::DescribeOperator(char const* displayName) {
  Describe(displayName, kFuncCat_Predicates, 2, 2, u"arg1, arg2", u"");
}

void ENode_Pred_CmpOp::DescribeUntyped() {
  // Three are announced though it always holds two: its own preprocessing
  // replaces the count check of the base.
  Describe("CmpOp_Desc", kFuncCat_Predicates, 3, 3, u"arg1, arg2, arg3", u"");
}

smart_ptr<ArrayOfENodeRanges> ENode_Pred_CmpOp::RangesAgainstRight(PredicateKind kind) {
  I_ENode* right = get_Arg(2);
  smart_ptr<I_Value const> const value = right ? right->get_Value() : nullptr;
  smart_ptr<ArrayOfENodeRanges> ranges(new ArrayOfENodeRanges);
  auto add = [&](bool leftIncluded, smart_ptr<I_Value const> const& low, smart_ptr<I_Value const> const& high,
                 bool rightIncluded) {
    ranges->AddItem(smart_ptr<Range>(new Range(leftIncluded, low, high, rightIncluded)));
  };
  switch (kind) {
    case kPred_Less:
      add(false, nullptr, value, false);
      break;
    case kPred_LessEqual:
      add(false, nullptr, value, true);
      break;
    case kPred_NotEqual:
      add(false, nullptr, value, false);
      add(false, value, nullptr, false);
      break;
    case kPred_GreaterEqual:
      add(true, value, nullptr, false);
      break;
    case kPred_Greater:
      add(false, value, nullptr, false);
      break;
    case kPred_Equal:
      add(true, value, value, true);
      break;
    default:
      break;
  }
  return ranges;
}

// ---- the operator bases

ENode_Pred_Less::ENode_Pred_Less(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator("<");
}
ENode_Pred_LessEqual::ENode_Pred_LessEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator("<=");
}
ENode_Pred_NotEqual::ENode_Pred_NotEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator("<>");
}
ENode_Pred_GreaterEqual::ENode_Pred_GreaterEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator(">=");
}
ENode_Pred_Greater::ENode_Pred_Greater(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator(">");
}
ENode_Pred_Equal::ENode_Pred_Equal(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator("EQUAL");
}

smart_ptr<I_Value> ENode_Pred_Equal::get_Value() {
  I_ENode* right = get_Arg(2);
  return right ? right->get_Value() : nullptr;
}

// ---- the outer-join markers

ENode_Pred_OuterJoinMarker::ENode_Pred_OuterJoinMarker(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right,
                                                       char const* displayName)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
  DescribeOperator(displayName);
}

int32_t ENode_Pred_OuterJoinMarker::get_Long(uint32_t) {
  return 0;
}

ENode_Pred_StarEqual::ENode_Pred_StarEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_OuterJoinMarker(std::move(left), std::move(right), "*=") {}
ENode_Pred_EqualStar::ENode_Pred_EqualStar(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_OuterJoinMarker(std::move(left), std::move(right), "*=") {}
ENode_Pred_StarEqualStar::ENode_Pred_StarEqualStar(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
    : ENode_Pred_OuterJoinMarker(std::move(left), std::move(right), "*=*") {}

// ---- the comparison of operands without a kind yet

ENode_Pred_CmpOp_Desc::ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right,
                                             PredicateKind op)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)), mOperator(op) {
  DescribeUntyped();
}

int32_t ENode_Pred_CmpOp_Desc::get_Long(uint32_t record) {
  return EvaluateRetyped(record, mOperator);
}

smart_ptr<I_ENode> ENode_Pred_CmpOp_Desc::Preprocess_alg(Environment* environment) {
  return PreprocessProvisional(environment, kCmp_None);
}

int32_t ENode_Pred_CmpOp::EvaluateRetyped(uint32_t record, PredicateKind op) {
  I_ENode* const left = get_Arg(1);
  I_ENode* const right = get_Arg(2);
  if (!left || !right || op < kPred_Less || op > kPred_Equal) return EvaluateRetypedAnew(record, op);
  RowOperand const a = ReadRowOperand(*left, record);
  RowOperand const b = ReadRowOperand(*right, record);
  RetypedComparison& kept = mRetyped;
  if (!kept.mNode || kept.mLeft != left || kept.mRight != right || kept.mLeftType != a.mType ||
      kept.mRightType != b.mType) {
    I_ENode::ResultType const leftOwn = left->get_ResultType();
    I_ENode::ResultType const rightOwn = right->get_ResultType();
    bool const variant = leftOwn == I_ENode::kResult_VARIANT || rightOwn == I_ENode::kResult_VARIANT;
    CmpKind const kind = HeldCmpKind(a.mType, b.mType, variant);
    // NULL, and a held date beside a text, are answered as before.
    if (kind == kCmp_None) return EvaluateRetypedAnew(record, op);
    kept.mNode = nullptr;
    ENode_Pred_CmpOp* const comparison = NewCmpPredicateOfKind(left, right, op, true, kind);
    if (!comparison) return EvaluateRetypedAnew(record, op);
    kept.mComparison = comparison;
    kept.mNode = smart_ptr<I_ENode>(comparison);
    kept.mLeft = left;
    kept.mRight = right;
    kept.mLeftType = a.mType;
    kept.mRightType = b.mType;
    kept.mNumbers = variant && (kind == kCmp_Double || kind == kCmp_Money) &&
                    leftOwn != I_ENode::kResult_MONEY && rightOwn != I_ENode::kResult_MONEY;
    kept.mSteady = HoldsNoChangingNode(*left) && HoldsNoChangingNode(*right);
  }
  // A comparison over a bind or a variable is made anew at the next row.
  smart_ptr<I_ENode> const made = kept.mSteady ? nullptr : std::move(kept.mNode);
  if (kept.mNumbers) {
    mIsNull = true;
    NumberOperand const leftNumber = NumberOfRowOperand(*left, record, a);
    if (leftNumber.mIsNull) return 0;
    NumberOperand const rightNumber = NumberOfRowOperand(*right, record, b);
    if (rightNumber.mIsNull) return 0;
    mIsNull = false;
    std::partial_ordering const order = OrderOfNumberOperands(leftNumber, rightNumber);
    int32_t const decided = order == std::partial_ordering::unordered ? int32_t{kOrder_Unordered}
                            : order < 0                               ? int32_t{kOrder_Less}
                            : order > 0                               ? int32_t{kOrder_Greater}
                                                                      : int32_t{kOrder_Equal};
    return DecideOrder(op, decided) ? 1 : 0;
  }
  // The comparison made for this record collates as this node would.
  ENode_Pred_CmpOp* const comparison = kept.mComparison;
  comparison->TakeLocaleOf(*this);
  int32_t const result = comparison->get_Long(record);
  mIsNull = comparison->get_IsNull();
  return result;
}

int32_t ENode_Pred_CmpOp::EvaluateRetypedAnew(uint32_t record, PredicateKind op) {
  mIsNull = true;
  ENode_Pred_CmpOp* const comparison = NewCmpPredicate(get_Arg(1), get_Arg(2), op, true, &record);
  smart_ptr<I_ENode> const typed(comparison);
  if (!typed) {
    if (!get_Arg(1) || !get_Arg(2)) return 0;
    std::optional<HeldComparison> const held =
        CompareHeldDateBesideText(*get_Arg(1), *get_Arg(2), record, op);
    if (!held) return 0;
    mIsNull = held->mIsNull;
    return held->mResult;
  }
  // The comparison made for this record collates as this node would.
  comparison->TakeLocaleOf(*this);
  int32_t const result = typed->get_Long(record);
  mIsNull = typed->get_IsNull();
  return result;
}

std::optional<HeldComparison> CompareHeldDateBesideText(I_ENode& left, I_ENode& right, uint32_t record,
                                                        PredicateKind op) {
  if (op < kPred_Less || op > kPred_Equal) return std::nullopt;
  if (left.get_ResultType() != I_ENode::kResult_VARIANT && right.get_ResultType() != I_ENode::kResult_VARIANT)
    return std::nullopt;
  I_ENode::ResultType const leftType = HeldComparedType(left, left.get_ResultType(), record);
  I_ENode::ResultType const rightType = HeldComparedType(right, right.get_ResultType(), record);
  bool const dateBesideText = (IsDateOrTime(leftType) && rightType == I_ENode::kResult_STRING) ||
                              (IsDateOrTime(rightType) && leftType == I_ENode::kResult_STRING);
  if (!dateBesideText) return std::nullopt;
  // Each operand once, as the value it holds: it may be a subquery's.
  auto constant = [record](I_ENode& node) -> smart_ptr<I_ENode> {
    smart_ptr<I_Value> value;
    if (node.get_ResultType() == I_ENode::kResult_VARIANT) {
      smart_ptr<I_Value> const variant = node.get_Variant(record);
      auto const* held =
          variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
      if (held && !node.get_IsNull()) value = held->get_VariantValue();
    } else {
      value = MakeValueFromNode(node, record);
    }
    if (!value || value->get_IsNull()) return nullptr;
    return MakeConstNodeFromValue(std::move(value));
  };
  HeldComparison const unknown{0, true};
  smart_ptr<I_ENode> a = constant(left);
  if (!a) return unknown;
  smart_ptr<I_ENode> b = constant(right);
  if (!b) return unknown;
  DateBesideText const meeting = MeetDateBesideText(*a, *b);
  if (meeting == DateBesideText::kOtherPair) return unknown;
  if (meeting == DateBesideText::kNoDate) {
    std::optional<bool> const holds = NoDateHolds(op);
    return holds ? HeldComparison{*holds ? 1 : 0, false} : unknown;
  }
  ENode_Pred_CmpOp* const comparison = NewCmpPredicate(a, b, op, true);
  smart_ptr<I_ENode> const typed(comparison);
  if (!typed) return unknown;
  int32_t const result = typed->get_Long(0);
  return HeldComparison{result, typed->get_IsNull()};
}

smart_ptr<I_ENode> ENode_Pred_CmpOp::PreprocessProvisional(Environment* environment, CmpKind kind) {
  if (HasNullLiteral()) throw xWarning(ERR_WARNING_NULL_COMPARE);
  for (uint32_t position = 1; position <= 2; ++position) {
    I_ENode* operand = get_Arg(position);
    if (!operand) continue;
    if (smart_ptr<I_ENode> replacement = operand->Preprocess_alg(environment))
      put_Arg(position, std::move(replacement));
  }
  I_ENode* const left = get_Arg(1);
  I_ENode* const right = get_Arg(2);
  if (kind != kCmp_None && left && right &&
      GetCmpKind(left->get_ResultType(), right->get_ResultType()) == kind) {
    mProvisional = false;
    AdoptPreprocessing(environment);
    return nullptr;
  }
  ENode_Pred_CmpOp* const comparison = NewCmpPredicate(get_Arg(1), get_Arg(2), GetPredicateKind(), false);
  smart_ptr<I_ENode> made(comparison);
  if (comparison) comparison->AdoptPreprocessing(environment);
  return made;
}

// ---- the factory

namespace {

template <class Op>
ENode_Pred_CmpOp* MakeTyped(CmpKind kind, smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right) {
  switch (kind) {
    case kCmp_Int:
      return new ENode_Pred_Typed<Op, CmpInt>(std::move(left), std::move(right));
    case kCmp_Double:
    case kCmp_Money:
      return new ENode_Pred_Typed<Op, CmpDouble>(std::move(left), std::move(right));
    case kCmp_Str:
      return new ENode_Pred_Typed<Op, CmpStr<ENode_Pred_CmpOp_strdata_val_Policy>>(std::move(left),
                                                                                   std::move(right));
    case kCmp_DateTime:
      return new ENode_Pred_Typed<Op, CmpDateTime>(std::move(left), std::move(right));
    case kCmp_Enum:
      return new ENode_Pred_Typed<Op, CmpEnum>(std::move(left), std::move(right));
    case kCmp_Array:
      return new ENode_Pred_Typed<Op, CmpArray>(std::move(left), std::move(right));
    case kCmp_None:
      break;
  }
  return nullptr;
}

// The typed class of operator `op`, 1 to 6.
ENode_Pred_CmpOp* MakeTypedOfOperator(int32_t op, CmpKind kind, smart_ptr<I_ENode>&& left,
                                      smart_ptr<I_ENode>&& right) {
  switch (op) {
    case kPred_Less:
      return MakeTyped<ENode_Pred_Less>(kind, std::move(left), std::move(right));
    case kPred_LessEqual:
      return MakeTyped<ENode_Pred_LessEqual>(kind, std::move(left), std::move(right));
    case kPred_NotEqual:
      return MakeTyped<ENode_Pred_NotEqual>(kind, std::move(left), std::move(right));
    case kPred_GreaterEqual:
      return MakeTyped<ENode_Pred_GreaterEqual>(kind, std::move(left), std::move(right));
    case kPred_Greater:
      return MakeTyped<ENode_Pred_Greater>(kind, std::move(left), std::move(right));
    default:
      return MakeTyped<ENode_Pred_Equal>(kind, std::move(left), std::move(right));
  }
}

ENode_Pred_CmpOp* NewCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op,
                                  bool onlyTyped, uint32_t const* record) {
  if (op < kPred_Less || op > kPred_StarEqualStar)
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "MakeCmpPredicate", std::to_string(op).c_str());
  I_ENode::ResultType leftType = left ? left->get_ResultType() : I_ENode::kResult_NULL;
  I_ENode::ResultType rightType = right ? right->get_ResultType() : I_ENode::kResult_NULL;
  bool const variant = leftType == I_ENode::kResult_VARIANT || rightType == I_ENode::kResult_VARIANT;
  if (record && left && right && variant) {
    leftType = HeldComparedType(*left, leftType, *record);
    rightType = HeldComparedType(*right, rightType, *record);
  }
  return NewCmpPredicateOfKind(std::move(left), std::move(right), op, onlyTyped,
                               HeldCmpKind(leftType, rightType, variant));
}

CmpKind HeldCmpKind(I_ENode::ResultType leftType, I_ENode::ResultType rightType, bool variant) {
  CmpKind const kind = GetCmpKind(leftType, rightType);
  // Only the numbers, amounts and texts are read by their getters alone: an
  // enumeration's comparison asks an operand's own type whether it is a
  // text, which a variant is not. Dates and times meet only their like,
  // which GetDateTimeOperand reads held too.
  if (variant && (MeetsDates(leftType, rightType)
                      ? !ComparesHeldDates(leftType, rightType)
                      : kind != kCmp_Int && kind != kCmp_Double && kind != kCmp_Money && kind != kCmp_Str))
    return kCmp_None;
  return kind;
}

ENode_Pred_CmpOp* NewCmpPredicateOfKind(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op,
                                        bool onlyTyped, CmpKind kind) {
  if (kind == kCmp_None) {
    if (onlyTyped) return nullptr;
    return new ENode_Pred_CmpOp_Desc(std::move(left), std::move(right), static_cast<PredicateKind>(op));
  }
  if ((kind == kCmp_Double || kind == kCmp_Money) &&
      ((left && HoldsBytesWithoutNumber(*left)) || (right && HoldsBytesWithoutNumber(*right))))
    throw zsql::xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  switch (op) {
    case kPred_StarEqual:
      return new ENode_Pred_StarEqual(std::move(left), std::move(right));
    case kPred_EqualStar:
      return new ENode_Pred_EqualStar(std::move(left), std::move(right));
    case kPred_StarEqualStar:
      return new ENode_Pred_StarEqualStar(std::move(left), std::move(right));
    default:
      return MakeTypedOfOperator(op, kind, std::move(left), std::move(right));
  }
}

}  // namespace

smart_ptr<I_ENode> MakeProvisionalCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right,
                                               int32_t op) {
  I_ENode::ResultType const type = right ? right->get_ResultType() : I_ENode::kResult_NULL;
  if (op < kPred_Less || op > kPred_Equal || !left || GetCmpKind(type, type) != kCmp_Int)
    return MakeCmpPredicate(std::move(left), std::move(right), op);
  ENode_Pred_CmpOp* const made = MakeTypedOfOperator(op, kCmp_Int, std::move(left), std::move(right));
  made->MarkProvisional();
  return smart_ptr<I_ENode>(made);
}

smart_ptr<I_ENode> MakeCmpPredicateOfRequest(ENodeMakeRequest& request) {
  CheckArgumentCount("MakeCmpPredicate", 2, 2, static_cast<uint32_t>(request.mOperands.size()));
  return MakeCmpPredicate(std::move(request.mOperands[0]), std::move(request.mOperands[1]),
                          static_cast<int32_t>(request.mCode), request.mFlag);
}

smart_ptr<I_ENode> MakeCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op,
                                    bool onlyTyped) {
  return smart_ptr<I_ENode>(NewCmpPredicate(std::move(left), std::move(right), op, onlyTyped));
}

void RegisterComparisonClasses() {
  SetENodeMaker(kCmpPredicateMaker, &MakeCmpPredicateOfRequest);
}

}  // namespace tqr
