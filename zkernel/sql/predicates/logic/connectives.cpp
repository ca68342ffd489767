#include "zkernel/sql/predicates/logic/connectives.h"

#include <utility>

#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zshared/values/ranges/range_algebra.h"

namespace tqr {

namespace {

constexpr char16_t const* kManyArgs = u"arg1, arg2 [, ... , argN]";

smart_ptr<I_ENode> IntConstant(int64_t value) {
  return new ENode_Int(value);
}

// The steps AND and OR share: `decisive` is the truth of a constant operand
// that decides the connective (FALSE for AND, TRUE for OR); a constant of the
// other known truth is dropped; a constant UNKNOWN stays, since it still
// tells FALSE from UNKNOWN (or TRUE from UNKNOWN) under a NOT. Answers the
// replacement, or null when the connective stays.
template <class Connective>
smart_ptr<I_ENode> FoldConnective(Connective& node, TruthValue decisive) {
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i)
    if (smart_ptr<I_ENode> folded = node.get_Arg(i)->Simplify()) node.put_Arg(i, std::move(folded));

  for (uint32_t i = 1; i <= node.get_ArgCount();) {
    I_ENode* const operand = node.get_Arg(i);
    if (operand->get_Stability() != kStability_Constant) {
      ++i;
      continue;
    }
    TruthValue const truth = TruthOf(*operand, 0);
    if (truth == decisive) return IntConstant(decisive == kTruth_True ? 1 : 0);
    if (truth == kTruth_Unknown)
      ++i;
    else
      node.RemoveArgAt(i);
  }
  if (node.get_ArgCount() == 0) return IntConstant(decisive == kTruth_True ? 0 : 1);
  if (node.get_ArgCount() == 1) return smart_ptr<I_ENode>(node.get_Arg(1));

  // Nested connectives of the same kind: their operands go to the end and
  // are examined in turn, so that nesting of any depth ends up flat.
  for (uint32_t i = 1; i <= node.get_ArgCount();) {
    smart_ptr<I_ENode> operand(node.get_Arg(i));
    auto* nested = dynamic_cast<Connective*>(operand.get());
    if (nested == nullptr) {
      ++i;
      continue;
    }
    node.RemoveArgAt(i);
    for (uint32_t j = 1; j <= nested->get_ArgCount(); ++j)
      node.AddArgument(smart_ptr<I_ENode>(nested->get_Arg(j)));
  }
  return nullptr;
}

// The field reference of a merged group: the operand's own reference to the
// field when it has one (it keeps its descriptor and join position), else a
// new one; null when the field cannot be referenced.
smart_ptr<I_ENode> FieldReferenceFor(I_ENode& operand, I_Field* field) {
  for (uint32_t i = 1; i <= operand.get_ArgCount(); ++i) {
    I_ENode* const argument = operand.get_Arg(i);
    if (argument->get_NodeType() == kENode_FieldRef && argument->FindField() == field)
      return smart_ptr<I_ENode>(argument);
  }
  auto* fieldEx = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  if (fieldEx == nullptr) return nullptr;
  return MakeFieldNode(nullptr, fieldEx, kTriggerReferencing_None);
}

smart_ptr<I_ENode> BoundConstant(I_Value const& value) {
  switch (value.get_Type()) {
    case kTypeLLong:
      return IntConstant(value.get_LLong());
    case kTypeDouble:
      return new ENode_Double(value.get_Double());
    default:
      return ValueToENode(value.Clone());
  }
}

smart_ptr<I_ENode> MakeComparison(PredicateKind kind, smart_ptr<I_ENode> const& fieldRef,
                                  smart_ptr<I_ENode> constant) {
  ENodeMakeRequest request;
  request.mOperands = {fieldRef, std::move(constant)};
  request.mCode = static_cast<uint32_t>(kind);
  request.mFlag = false;
  return MakeENodeOfClass(kCmpPredicateMaker, std::move(request));
}

}  // namespace

// ---- NOT

ENode_Pred_Not::ENode_Pred_Not() {
  Describe("NOT", kFuncCat_Predicates, 1, 1, u"arg1", u"Predicate 'NOT'");
}

ENode_Pred_Not::ENode_Pred_Not(smart_ptr<I_ENode> operand) : ENode_Pred(std::move(operand)) {
  Describe("NOT", kFuncCat_Predicates, 1, 1, u"arg1", u"Predicate 'NOT'");
}

int32_t ENode_Pred_Not::get_Long(uint32_t record) {
  I_ENode* const operand = get_Arg(1);
  if (operand == nullptr) return Null(int32_t{0});
  int32_t const value = operand->get_Long(record);
  mIsNull = operand->get_IsNull();
  return value == 0 && !mIsNull ? 1 : 0;
}

// ---- AND

ENode_Pred_And::ENode_Pred_And() {
  Describe("AND", kFuncCat_Predicates, 2, kUnlimitedArgs, kManyArgs, u"");
}

ENode_Pred_And::ENode_Pred_And(smart_ptr<ArrayOfENodes> operands) : ENode_Pred(std::move(operands)) {
  Describe("AND", kFuncCat_Predicates, 2, kUnlimitedArgs, kManyArgs, u"");
}

int32_t ENode_Pred_And::get_Long(uint32_t record) {
  bool unknown = false;
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    I_ENode* const operand = get_Arg(i);
    if (operand->get_Long(record) != 0) continue;
    if (!operand->get_IsNull()) {
      mIsNull = false;
      return 0;
    }
    unknown = true;
  }
  mIsNull = unknown;
  return unknown ? 0 : 1;
}

smart_ptr<I_ENode> ENode_Pred_And::Simplify() {
  if (smart_ptr<I_ENode> replacement = FoldConnective(*this, kTruth_False)) return replacement;
  return MergeFieldRanges();
}

smart_ptr<I_ENode> ENode_Pred_And::MergeFieldRanges() {
  if (FindENodeMaker(kCmpPredicateMaker) == nullptr) return nullptr;
  smart_ptr<ArrayOfENodes> rebuilt(new ArrayOfENodes);
  for (uint32_t i = 1; i <= get_ArgCount();) {
    smart_ptr<I_ENode> first(get_Arg(i));
    I_Field* const field = first->FindField();
    smart_ptr<ArrayOfENodeRanges> ranges = field ? first->get_Ranges() : nullptr;
    smart_ptr<I_ENode> fieldRef = ranges ? FieldReferenceFor(*first, field) : nullptr;
    if (!fieldRef) {
      ++i;
      continue;
    }
    bool merged = false;
    for (uint32_t j = i + 1; j <= get_ArgCount();) {
      I_ENode* const other = get_Arg(j);
      smart_ptr<ArrayOfENodeRanges> otherRanges = other->FindField() == field ? other->get_Ranges() : nullptr;
      if (!otherRanges) {
        ++j;
        continue;
      }
      RemoveArgAt(j);
      merged = true;
      ranges = DoIntersection(ranges.get(), otherRanges.get());
      if (!ranges) return IntConstant(0);
    }
    if (!merged) {
      ++i;
      continue;
    }
    RemoveArgAt(i);
    smart_ptr<ArrayOfENodes> comparisons = RangesToPredicates(*ranges, fieldRef);
    for (uint32_t k = 1; k <= comparisons->get_Count(); ++k) rebuilt->AddItem(comparisons->get_ItemAt(k));
  }
  for (uint32_t k = 1; k <= rebuilt->get_Count(); ++k) AddArgument(rebuilt->get_ItemAt(k));
  // A group that became one comparison may leave the AND with one operand,
  // which an AND does not accept: that operand replaces it.
  if (get_ArgCount() == 1) return smart_ptr<I_ENode>(get_Arg(1));
  return nullptr;
}

// ---- OR

ENode_Pred_Or::ENode_Pred_Or() {
  Describe("Or", kFuncCat_Predicates, 2, kUnlimitedArgs, kManyArgs, u"");
}

ENode_Pred_Or::ENode_Pred_Or(smart_ptr<ArrayOfENodes> operands) : ENode_Pred(std::move(operands)) {
  Describe("Or", kFuncCat_Predicates, 2, kUnlimitedArgs, kManyArgs, u"");
}

int32_t ENode_Pred_Or::get_Long(uint32_t record) {
  bool unknown = false;
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    I_ENode* const operand = get_Arg(i);
    if (operand->get_Long(record) != 0) {
      mIsNull = false;
      return 1;
    }
    unknown = unknown || operand->get_IsNull();
  }
  mIsNull = unknown;
  return 0;
}

smart_ptr<I_ENode> ENode_Pred_Or::Simplify() {
  return FoldConnective(*this, kTruth_True);
}

// ---- comparisons from ranges

smart_ptr<ArrayOfENodes> RangesToPredicates(ArrayOfENodeRanges const& ranges,
                                            smart_ptr<I_ENode> const& fieldRef) {
  smart_ptr<ArrayOfENodes> all(new ArrayOfENodes);
  for (uint32_t i = 1; i <= ranges.get_Count(); ++i) {
    if (!ranges.get_ItemAt(i)) continue;
    smart_ptr<ArrayOfENodes> one = RangeToPredicates(*ranges.get_ItemAt(i), fieldRef);
    for (uint32_t k = 1; k <= one->get_Count(); ++k) all->AddItem(one->get_ItemAt(k));
  }
  return all;
}

smart_ptr<ArrayOfENodes> RangeToPredicates(Range const& range, smart_ptr<I_ENode> const& fieldRef) {
  smart_ptr<ArrayOfENodes> predicates(new ArrayOfENodes);
  if (range.get_IsEmpty()) return predicates;
  smart_ptr<I_Value const> const left = range.get_LeftValue();
  smart_ptr<I_Value const> const right = range.get_RightValue();
  bool const leftIn = range.get_IsLeftIncluded();
  bool const rightIn = range.get_IsRightIncluded();
  auto add = [&](PredicateKind kind, I_Value const& bound) {
    predicates->AddItem(MakeComparison(kind, fieldRef, BoundConstant(bound)));
  };
  if (left && right && left->Compare(*right) != 0) {
    add(leftIn ? kPred_GreaterEqual : kPred_Greater, *left);
    add(rightIn ? kPred_LessEqual : kPred_Less, *right);
  } else if (left && right) {
    // One value: the equality when both ends include it. Otherwise the
    // range holds nothing, and no single bound would say so: above and
    // below the value at once accepts nothing either.
    if (leftIn && rightIn) {
      add(kPred_Equal, *left);
    } else {
      add(kPred_Greater, *left);
      add(kPred_Less, *right);
    }
  } else if (left) {
    add(leftIn ? kPred_GreaterEqual : kPred_Greater, *left);
  } else if (right) {
    add(rightIn ? kPred_LessEqual : kPred_Less, *right);
  } else {
    // Every value, but still not NULL.
    predicates->AddItem(MakeIsNullPredicate(fieldRef, true));
  }
  return predicates;
}

}  // namespace tqr
