#include "zkernel/sql/planner/where_resolver.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/planner/field_nodes.h"
#include "zkernel/sql/planner/logic_nodes.h"
#include "zkernel/sql/planner/node_class_cast.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/planner/scan_node.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/membership/between.h"
#include "zkernel/sql/predicates/membership/in_list.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"
#include "zkernel/sql/predicates/pattern/like_predicates.h"
#include "zkernel/sql/predicates/pattern/regex_predicate.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"

namespace tqr {

namespace {

bool IsConstant(I_ENode const* node) {
  return node && node->get_Stability() == kStability_Constant;
}

bool IsTextField(I_FieldEx& field) {
  return field.QueryInterface(kIID_FldString) != nullptr;
}

// Whether a plain integer of a type, read as its 64 bits, lies inside the
// range of a plain integer field type.
bool FitsPlainInteger(uint32_t fieldType, uint32_t constantType, int64_t bits) {
  // The Boolean and the 24-bit kinds go the long way.
  auto plain = [](uint32_t type, IntegerRange& range) {
    return type != kTypeMedium && type != kTypeUMedium && IntegerRangeOf(type, range);
  };
  IntegerRange field{}, own{};
  if (!plain(fieldType, field) || !plain(constantType, own)) return false;
  if (constantType == kTypeULLong) return static_cast<uint64_t>(bits) <= field.mHighest;
  return bits >= field.mLowest && (bits < 0 || static_cast<uint64_t>(bits) <= field.mHighest);
}

bool FitsPlainInteger(uint32_t fieldType, I_Value const& constant) {
  return FitsPlainInteger(fieldType, constant.get_Type(), constant.get_LLong());
}

// Whether the field's searches and the predicate read the constant alike:
// the same kind of value (an integer also for a fraction field), and a
// value that survives the trip into the field's type and back unchanged.
bool ReadsAlike(I_FieldEx& field, I_Value const& constant) {
  const I_ENode::ResultType fieldKind = FieldTypeToResultType(field.get_Type());
  const I_ENode::ResultType constantKind = FieldTypeToResultType(constant.get_Type());
  switch (fieldKind) {
    case I_ENode::kResult_INT:
    case I_ENode::kResult_STRING:
    case I_ENode::kResult_DATE:
    case I_ENode::kResult_TIME:
    case I_ENode::kResult_DATETIME:
      if (constantKind != fieldKind) return false;
      break;
    case I_ENode::kResult_DOUBLE:
      if (constantKind != I_ENode::kResult_DOUBLE && constantKind != I_ENode::kResult_INT) return false;
      break;
    default:
      return false;
  }
  // The two 64-bit kinds hold each other's bits, so the trip below cannot
  // tell -1 from 2^64 - 1: a number only one of them holds is scanned.
  if (fieldKind == I_ENode::kResult_INT &&
      (field.get_Type() == kTypeULLong) != (constant.get_Type() == kTypeULLong) && constant.get_LLong() < 0)
    return false;
  // A plain integer inside the field's range makes the trip unchanged: the
  // common key search needs no copies to know it.
  if (fieldKind == I_ENode::kResult_INT && FitsPlainInteger(field.get_Type(), constant)) return true;
  try {
    smart_ptr<I_Value> fieldValue = field.get_Value();
    if (!fieldValue) return false;
    smart_ptr<I_Value> converted = fieldValue->Clone(false);
    converted->Assign(constant);
    if (converted->get_IsNull()) return false;
    smart_ptr<I_Value> back = constant.Clone(false);
    back->Assign(*converted);
    return !back->get_IsNull() && constant.Compare(*back) == 0 &&
           (constantKind != I_ENode::kResult_STRING || constant.get_String(-1) == back->get_String(-1));
  } catch (xException const&) {
    return false;
  }
}

// The constant's value when a field search on the field can take it; null
// when the predicate must be scanned instead.
smart_ptr<I_Value> SearchConstant(I_FieldEx& field, I_ENode* node) {
  if (!IsConstant(node)) return nullptr;
  // An integer literal that the field's type holds is made in that type at
  // once: the search would otherwise convert a value of the literal's type
  // into it, and the two hold the same number.
  if (typeid(*node) == typeid(ENode_UInt) || typeid(*node) == typeid(ENode_Int)) {
    uint32_t const fieldType = field.get_Type();
    int64_t const bits = node->get_LLong(0);
    if (!node->get_IsNull() && FitsPlainInteger(fieldType, node->get_ValueType(), bits))
      if (smart_ptr<I_Value> value = MakePlainIntegerValue(fieldType, bits)) return value;
  }
  smart_ptr<I_Value> value = node->get_Value();
  if (!value || value->get_IsNull() || node->get_IsNull()) return nullptr;
  return ReadsAlike(field, *value) ? value : nullptr;
}

// A constant that ReadsAlike let through, made a value of the field's type,
// which holds the same number; null where the field cannot take it.
smart_ptr<I_Value> InFieldType(I_FieldEx& field, smart_ptr<I_Value> const& constant) {
  try {
    smart_ptr<I_Value> fieldValue = field.get_Value();
    if (!fieldValue) return nullptr;
    smart_ptr<I_Value> value = fieldValue->Clone(false);
    value->Assign(*constant);
    return value->get_IsNull() ? nullptr : value;
  } catch (xException const&) {
    return nullptr;
  }
}

// A text constant for the text searches: not NULL, not empty. A bound value
// is refilled in place at each run of a kept plan, which a copy would miss.
smart_ptr<I_Value> TextConstant(I_FieldEx& field, I_ENode* node, String& text) {
  if (!IsConstant(node) || !IsLiteralNode(*node)) return nullptr;
  text = node->get_String(0, -1);
  if (node->get_IsNull() || text.isEmpty()) return nullptr;
  smart_ptr<I_Value> fieldValue = field.get_Value();
  if (!fieldValue) return nullptr;
  smart_ptr<I_Value> value = fieldValue->Clone(true);
  value->put_String(text);
  return value->get_String(-1) == text ? value : nullptr;
}

// A text end of a range in the field's own value, which orders texts by the
// field's collation as its search does; null where the text does not fit it.
smart_ptr<I_Value> InFieldCollation(I_FieldEx& field, smart_ptr<I_Value> const& end) {
  smart_ptr<I_Value> fieldValue = field.get_Value();
  if (!fieldValue) return nullptr;
  String const text = end->get_String(-1);
  smart_ptr<I_Value> value = fieldValue->Clone(true);
  value->put_String(text);
  return value->get_String(-1) == text ? value : nullptr;
}

PlanRange MakeRange(bool leftIncluded, smart_ptr<I_Value> const& left, smart_ptr<I_Value> const& right,
                    bool rightIncluded) {
  return PlanRange{leftIncluded, left, right, rightIncluded};
}

// Predicates that answer true or false, never UNKNOWN: a record that their
// search did not find is one for which they are false.
bool IsNeverUnknown(ENode_Pred const& predicate) {
  return predicate.GetPredicateKind() == kPred_Exists || dynamic_cast<ENode_Pred_In const*>(&predicate) ||
         dynamic_cast<ENode_Pred_IsNull const*>(&predicate) ||
         dynamic_cast<ENode_Pred_Between const*>(&predicate);
}

}  // namespace

WhereResolver::WhereResolver(I_Table* table, smart_ptr<ENode_Pred> condition,
                             std::unique_ptr<PlanContext> context)
    : mTable(table), mCondition(std::move(condition)), mContext(std::move(context)) {}

WhereResolver::~WhereResolver() {
  if (mContext) mContext->put_Root(nullptr);
}

std::unique_ptr<PlanContext> WhereResolver::TakeContext() {
  return std::move(mContext);
}

I_ENode* WhereResolver::get_Condition() const {
  return mCondition.get();
}

smart_ptr<PNode> WhereResolver::Scan(I_ENode& predicate) {
  return smart_ptr<PNode>(
      new PNode_Scan(mContext.get(), smart_ptr<I_ENode>(&predicate), PNode_Scan::kColumn));
}

smart_ptr<PNode> WhereResolver::Negated(smart_ptr<PNode> node, bool negate) {
  if (!negate || !node) return node;
  // The operand is a field node: the field's inversion needs no predicate.
  return smart_ptr<PNode>(new PNode_Not(mContext.get(), std::move(node), nullptr));
}

WhereResolver::FieldOperand WhereResolver::FieldOf(I_ENode* operand) const {
  FieldOperand found;
  // Every operand of a condition passes here: the final class is known by its
  // exact type, as a failed cast searches the operand's whole class tree. A
  // field, the common operand, is asked first: comparing two types that
  // differ compares their names.
  if (!operand) return found;
  if (auto* reference = CastByClass<ENode_Field>(operand)) {
    if (reference->get_Referencing() != kTriggerReferencing_None) return found;
    I_FieldEx* field = reference->get_BoundField();
    if (field && field->get_TablePtr() == mTable) found.field = field;
    return found;
  }
  if (typeid(*operand) == typeid(ENode_Pointed_Field)) {
    auto* pointed = static_cast<ENode_Pointed_Field*>(operand);
    auto* target = dynamic_cast<ENode_Field*>(pointed->get_TargetNode());
    if (!target || target->get_Referencing() != kTriggerReferencing_None || !target->get_BoundField())
      return found;
    found.field = target->get_BoundField();
    found.pointed = pointed;
  }
  return found;
}

smart_ptr<PNode> WhereResolver::WrapPointedField(smart_ptr<PNode> node, FieldOperand const& operand) {
  if (!operand.pointed || !node) return node;
  smart_ptr<ArrayOfPointedOperations> path(operand.pointed->get_Links());
  return smart_ptr<PNode>(new PNode_Field_Point(mContext.get(), smart_ptr<I_FieldEx>(operand.field),
                                                std::move(node), std::move(path),
                                                operand.field->get_Table()));
}

smart_ptr<PNode> WhereResolver::Resolve(I_ENode* node) {
  if (!node) return nullptr;
  auto* predicate = CastByClass<ENode_Pred>(node);
  // An expression where a condition stands is scanned as its truth: the
  // plan must not lose it.
  if (!predicate) return Scan(*node);
  predicate->ResetSearchState();
  if (IsConstant(predicate)) {
    if (TruthOf(*predicate, 0) == kTruth_True) return smart_ptr<PNode>(new PNode_Select_All(mContext.get()));
    return smart_ptr<PNode>(new PNode_Select_None(mContext.get()));
  }
  // A stored table is its own kernel face: only another class is asked.
  I_TableEx* kernel = ExactCast<Table>(mTable);
  if (!kernel && mTable) kernel = static_cast<I_TableEx*>(mTable->QueryInterface(kIID_TableEx));
  if (!kernel || kernel->get_IsIndirect()) return Scan(*predicate);
  if (smart_ptr<I_Unknown> ready = predicate->MakePlanNode(mContext.get(), nullptr))
    if (auto* planned = dynamic_cast<PNode*>(ready.get())) return smart_ptr<PNode>(planned);

  const PredicateKind kind = predicate->GetPredicateKind();
  switch (kind) {
    case kPred_And:
      return ResolveAnd(*predicate);
    case kPred_Or:
      return ResolveOr(*predicate);
    case kPred_Not:
      return ResolveNot(*predicate);
    case kPred_Equal:
      return ResolveEqual(*predicate);
    case kPred_NotEqual:
      return ResolveNotEqual(*predicate);
    case kPred_Less:
    case kPred_LessEqual:
    case kPred_GreaterEqual:
    case kPred_Greater:
      return ResolveComparison(*predicate, kind);
    case kPred_IsNull:
      if (auto* test = dynamic_cast<ENode_Pred_IsNull*>(predicate)) return ResolveIsNull(*test);
      return Scan(*predicate);
    case kPred_Between:
      if (auto* between = dynamic_cast<ENode_Pred_Between*>(predicate)) return ResolveBetween(*between);
      return Scan(*predicate);
    case kPred_In:
      return ResolveIn(*predicate);
    case kPred_Like:
    case kPred_ILike:
      if (auto* like = dynamic_cast<ENode_Pred_Like*>(predicate))
        return ResolveLike(*like, kind == kPred_ILike);
      return Scan(*predicate);
    case kPred_RegEx:
      if (auto* regex = dynamic_cast<ENode_Pred_RegEx*>(predicate)) return ResolveRegEx(*regex);
      return Scan(*predicate);
    default:
      return Scan(*predicate);
  }
}

smart_ptr<PNode> WhereResolver::ResolveAnd(ENode_Pred& predicate) {
  smart_ptr<PNode_Pred_And> all(new PNode_Pred_And(mContext.get()));
  for (uint32_t i = 1; i <= predicate.get_ArgCount(); ++i) all->AddOperand(Resolve(predicate.get_Arg(i)));
  return smart_ptr<PNode>(all.get());
}

bool WhereResolver::GatherOrOperand(I_ENode* operand, I_FieldEx*& field, smart_ptr<I_Value>& value,
                                    std::optional<PlanRange>& range) {
  auto* predicate = CastByClass<ENode_Pred>(operand);
  if (!predicate || predicate->get_ArgCount() != 2 || IsConstant(predicate)) return false;
  const PredicateKind kind = predicate->GetPredicateKind();
  // <> is planned alone: its search leaves out the NULLs, two ranges would not.
  if (kind != kPred_Equal && kind != kPred_Less && kind != kPred_LessEqual && kind != kPred_GreaterEqual &&
      kind != kPred_Greater)
    return false;
  I_ENode* right = predicate->get_Arg(2);
  if (!IsConstant(right)) return false;
  // A pointed field is searched in the other table: planned alone.
  FieldOperand found = FieldOf(predicate->get_Arg(1));
  if (!found.field || found.pointed || found.field->get_Type() == kTypeRecID) return false;
  smart_ptr<I_Value> constant = SearchConstant(*found.field, right);
  if (!constant) return false;
  field = found.field;
  switch (kind) {
    case kPred_Equal:
      value = std::move(constant);
      break;
    case kPred_Less:
      range = MakeRange(false, nullptr, constant, false);
      break;
    case kPred_LessEqual:
      range = MakeRange(false, nullptr, constant, true);
      break;
    case kPred_GreaterEqual:
      range = MakeRange(true, constant, nullptr, false);
      break;
    default:
      range = MakeRange(false, constant, nullptr, false);
      break;
  }
  return true;
}

smart_ptr<PNode> WhereResolver::MakeFieldOrNode(I_FieldEx& field, PlanValues values, PlanRanges ranges) {
  smart_ptr<I_FieldEx> searched(&field);
  if (ranges.empty() && values.size() == 1)
    return smart_ptr<PNode>(new PNode_Field_Value(mContext.get(), searched, std::move(values.front())));
  if (ranges.empty())
    return smart_ptr<PNode>(new PNode_Field_AV(mContext.get(), searched, std::move(values)));
  if (values.empty() && ranges.size() == 1)
    return smart_ptr<PNode>(new PNode_Field_Range(mContext.get(), searched, std::move(ranges.front())));
  if (values.empty())
    return smart_ptr<PNode>(new PNode_Field_AR(mContext.get(), searched, std::move(ranges)));
  return smart_ptr<PNode>(
      new PNode_Field_AVR(mContext.get(), searched, std::move(values), std::move(ranges)));
}

smart_ptr<PNode> WhereResolver::ResolveOr(ENode_Pred& predicate) {
  struct Group {
    I_FieldEx* field;
    PlanValues values;
    PlanRanges ranges;
    size_t slot;
  };
  std::vector<Group> groups;
  // The planned operands in order; a group's slot waits for its search.
  std::vector<smart_ptr<PNode>> planned;
  for (uint32_t i = 1; i <= predicate.get_ArgCount(); ++i) {
    I_ENode* operand = predicate.get_Arg(i);
    I_FieldEx* field = nullptr;
    smart_ptr<I_Value> value;
    std::optional<PlanRange> range;
    if (!GatherOrOperand(operand, field, value, range)) {
      planned.push_back(Resolve(operand));
      continue;
    }
    auto group = std::find_if(groups.begin(), groups.end(), [&](Group const& g) { return g.field == field; });
    if (group == groups.end()) {
      groups.push_back(Group{field, {}, {}, planned.size()});
      planned.emplace_back();
      group = groups.end() - 1;
    }
    if (value) group->values.push_back(std::move(value));
    if (range) group->ranges.push_back(std::move(*range));
  }
  for (Group& group : groups)
    planned[group.slot] = MakeFieldOrNode(*group.field, std::move(group.values), std::move(group.ranges));
  if (planned.size() == 1 && planned.front()) return planned.front();
  smart_ptr<PNode_Pred_Or> any(new PNode_Pred_Or(mContext.get()));
  for (smart_ptr<PNode>& node : planned) any->AddOperand(std::move(node));
  return smart_ptr<PNode>(any.get());
}

smart_ptr<PNode> WhereResolver::ResolveNot(ENode_Pred& predicate) {
  I_ENode* operand = predicate.get_Arg(1);
  smart_ptr<PNode> inner = Resolve(operand);
  if (!inner) return Scan(predicate);
  // IS NULL is never UNKNOWN, so its negation is its other form; the
  // field's inversion would leave out the NULLs that NOT (x IS NOT NULL)
  // finds.
  if (auto* test = dynamic_cast<PNode_Field_IsNull*>(inner.get()))
    return smart_ptr<PNode>(new PNode_Field_IsNull(
        mContext.get(), smart_ptr<I_FieldEx>(&test->get_SearchedField()), !test->get_Negation()));
  // IN and BETWEEN are false, never UNKNOWN, for a NULL operand: their
  // negation holds the NULLs that the field's inversion leaves out.
  auto* searched = dynamic_cast<PNode_Field*>(inner.get());
  if (searched && !dynamic_cast<PNode_Field_Point*>(searched) &&
      !dynamic_cast<PNode_RecIDField_In*>(searched) &&
      (dynamic_cast<ENode_Pred_In*>(operand) || dynamic_cast<ENode_Pred_Between*>(operand))) {
    smart_ptr<I_FieldEx> field(&searched->get_SearchedField());
    smart_ptr<PNode_Pred_Or> any(new PNode_Pred_Or(mContext.get()));
    any->AddOperand(Negated(std::move(inner), true));
    any->AddOperand(smart_ptr<PNode>(new PNode_Field_IsNull(mContext.get(), std::move(field), false)));
    return smart_ptr<PNode>(any.get());
  }
  // The operand's predicate decides among the complement's records where
  // the operand is no field search of this table; one that is never
  // UNKNOWN would only be asked again what its search already answered.
  smart_ptr<ENode_Pred> negated(dynamic_cast<ENode_Pred*>(operand));
  if (!negated) return Scan(predicate);
  if (IsNeverUnknown(*negated)) negated = nullptr;
  return smart_ptr<PNode>(new PNode_Not(mContext.get(), std::move(inner), std::move(negated)));
}

smart_ptr<PNode> WhereResolver::ResolveEqual(ENode_Pred& predicate) {
  I_ENode* left = predicate.get_Arg(1);
  I_ENode* right = predicate.get_Arg(2);
  if (predicate.get_ArgCount() != 2 || !IsConstant(right)) return Scan(predicate);
  FieldOperand operand = FieldOf(left);
  if (operand.field) {
    smart_ptr<I_Value> value = SearchConstant(*operand.field, right);
    if (!value) return Scan(predicate);
    return WrapPointedField(smart_ptr<PNode>(new PNode_Field_Value(
                                mContext.get(), smart_ptr<I_FieldEx>(operand.field), std::move(value))),
                            operand);
  }
  if (left && left->get_NodeType() == kENode_Function) {
    switch (left->get_SpecialKind()) {
      case kSpecial_Prefix:
        return ResolveLeftEqual(predicate, *left, false);
      case kSpecial_Right:
        return ResolveLeftEqual(predicate, *left, true);
      default:
        break;
    }
  }
  return Scan(predicate);
}

smart_ptr<PNode> WhereResolver::ResolveNotEqual(ENode_Pred& predicate) {
  I_ENode* left = predicate.get_Arg(1);
  I_ENode* right = predicate.get_Arg(2);
  if (predicate.get_ArgCount() != 2 || !IsConstant(right)) return Scan(predicate);
  FieldOperand operand = FieldOf(left);
  if (operand.field) {
    smart_ptr<I_Value> value = SearchConstant(*operand.field, right);
    if (!value) return Scan(predicate);
    return WrapPointedField(smart_ptr<PNode>(new PNode_Field_NotValue(
                                mContext.get(), smart_ptr<I_FieldEx>(operand.field), std::move(value))),
                            operand);
  }
  if (left && left->get_NodeType() == kENode_Function && left->get_SpecialKind() == kSpecial_Locate)
    return ResolveLocate(predicate, *left, *right);
  return Scan(predicate);
}

smart_ptr<PNode> WhereResolver::ResolveComparison(ENode_Pred& predicate, int32_t kind) {
  I_ENode* left = predicate.get_Arg(1);
  I_ENode* right = predicate.get_Arg(2);
  if (predicate.get_ArgCount() != 2 || !IsConstant(right)) return Scan(predicate);
  FieldOperand operand = FieldOf(left);
  if (operand.field) {
    smart_ptr<I_Value> value = SearchConstant(*operand.field, right);
    if (!value) return Scan(predicate);
    PlanRange range;
    switch (kind) {
      case kPred_Less:
        range = MakeRange(false, nullptr, value, false);
        break;
      case kPred_LessEqual:
        range = MakeRange(false, nullptr, value, true);
        break;
      case kPred_GreaterEqual:
        range = MakeRange(true, value, nullptr, false);
        break;
      default:
        range = MakeRange(false, value, nullptr, false);
        break;
    }
    return WrapPointedField(smart_ptr<PNode>(new PNode_Field_Range(
                                mContext.get(), smart_ptr<I_FieldEx>(operand.field), std::move(range))),
                            operand);
  }
  // locate(S, X) > 0 asks whether X contains S; the other comparisons of a
  // position are scanned.
  if (left && left->get_NodeType() == kENode_Function && left->get_SpecialKind() == kSpecial_Locate &&
      kind == kPred_Greater)
    return ResolveLocate(predicate, *left, *right);
  return Scan(predicate);
}

smart_ptr<PNode> WhereResolver::ResolveBetween(ENode_Pred_Between& predicate) {
  FieldOperand operand = FieldOf(predicate.get_Arg(1));
  if (!operand.field || predicate.get_ArgCount() != 3) return Scan(predicate);
  smart_ptr<I_Value> low = SearchConstant(*operand.field, predicate.get_Arg(2));
  smart_ptr<I_Value> high = SearchConstant(*operand.field, predicate.get_Arg(3));
  if (!low || !high) return Scan(predicate);
  // The ends made anew below are copies: a bound value refilled in place
  // at the next run of the kept plan would not reach them.
  bool const copiable = IsLiteralNode(*predicate.get_Arg(2)) && IsLiteralNode(*predicate.get_Arg(3));
  bool const textField = IsTextField(*operand.field);
  if (!copiable && (textField || low->get_Type() != high->get_Type())) return Scan(predicate);
  if (textField) {
    low = InFieldCollation(*operand.field, low);
    high = InFieldCollation(*operand.field, high);
    if (!low || !high) return Scan(predicate);
  } else if (low->get_Type() != high->get_Type()) {
    // A range's ends are of one type: with ends of two (-2 and 1.0E19
    // beside a DOUBLE) the field's search found no record.
    low = InFieldType(*operand.field, low);
    high = InFieldType(*operand.field, high);
    if (!low || !high) return Scan(predicate);
  }
  smart_ptr<PNode> node(new PNode_Field_Range(mContext.get(), smart_ptr<I_FieldEx>(operand.field),
                                              MakeRange(true, low, high, true)));
  return WrapPointedField(Negated(std::move(node), predicate.get_IsNot()), operand);
}

smart_ptr<PNode> WhereResolver::ResolveIsNull(ENode_Pred_IsNull& predicate) {
  FieldOperand operand = FieldOf(predicate.get_Arg(1));
  // A pointed field is also NULL where the path reaches no record, which
  // no search of the other table finds; a NOT NULL variant's blank holds no
  // value, which the column keeps no null map for.
  if (!operand.field || operand.pointed ||
      (operand.field->get_Type() == kTypeVariant && !operand.field->get_Nullable()))
    return Scan(predicate);
  return smart_ptr<PNode>(
      new PNode_Field_IsNull(mContext.get(), smart_ptr<I_FieldEx>(operand.field), predicate.get_IsNot()));
}

smart_ptr<PNode> WhereResolver::ResolveIn(ENode_Pred& predicate) {
  auto* in = dynamic_cast<ENode_Pred_In*>(&predicate);
  if (!in) return Scan(predicate);
  FieldOperand operand = FieldOf(in->get_Left());
  if (!operand.field) return Scan(predicate);
  const uint32_t count = predicate.get_ArgCount();
  for (uint32_t i = 1; i <= count; ++i)
    if (!IsConstant(predicate.get_Arg(i))) return Scan(predicate);
  // A NULL item leaves a record that matches no other item UNKNOWN, which
  // no search tells from FALSE: such a list is scanned.
  PlanValues values;
  values.reserve(10);
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Value> value = SearchConstant(*operand.field, predicate.get_Arg(i));
    if (!value) return Scan(predicate);
    values.push_back(std::move(value));
  }
  if (values.empty()) return Scan(predicate);
  if (operand.field->get_Type() == kTypeRecID) {
    if (operand.pointed) return Scan(predicate);
    return smart_ptr<PNode>(new PNode_RecIDField_In(mContext.get(), smart_ptr<I_FieldEx>(operand.field),
                                                    std::move(values), in->get_IsNot()));
  }
  smart_ptr<PNode> node(
      new PNode_Field_AV(mContext.get(), smart_ptr<I_FieldEx>(operand.field), std::move(values)));
  return WrapPointedField(Negated(std::move(node), in->get_IsNot()), operand);
}

smart_ptr<PNode> WhereResolver::ResolveLike(ENode_Pred_Like& predicate, bool ignoreCase) {
  FieldOperand operand = FieldOf(predicate.get_Subject());
  I_ENode* pattern = predicate.get_Pattern();
  I_ENode* escape = predicate.get_Escape();
  if (!operand.field || !IsTextField(*operand.field) || !IsConstant(pattern) ||
      (escape && !IsConstant(escape)))
    return Scan(predicate);
  smart_ptr<I_Value> value = pattern->get_Value();
  if (!value || value->get_IsNull() || pattern->get_IsNull() ||
      FieldTypeToResultType(value->get_Type()) != I_ENode::kResult_STRING)
    return Scan(predicate);
  const char16_t unit = predicate.EscapeUnit(0);
  smart_ptr<I_FieldEx> field(operand.field);
  smart_ptr<PNode> node = ignoreCase
                              ? smart_ptr<PNode>(new PNode_Field_ILike(mContext.get(), field, value, unit))
                              : smart_ptr<PNode>(new PNode_Field_Like(mContext.get(), field, value, unit));
  return WrapPointedField(Negated(std::move(node), predicate.get_IsNot()), operand);
}

smart_ptr<PNode> WhereResolver::ResolveRegEx(ENode_Pred_RegEx& predicate) {
  FieldOperand operand = FieldOf(predicate.get_Arg(1));
  I_ENode* pattern = predicate.get_Arg(2);
  if (!operand.field || !IsTextField(*operand.field) || !IsConstant(pattern)) return Scan(predicate);
  smart_ptr<I_Value> value = pattern->get_Value();
  if (!value || value->get_IsNull() || pattern->get_IsNull() ||
      FieldTypeToResultType(value->get_Type()) != I_ENode::kResult_STRING)
    return Scan(predicate);
  smart_ptr<PNode> node(new PNode_Field_RegEx(mContext.get(), smart_ptr<I_FieldEx>(operand.field), value));
  return WrapPointedField(Negated(std::move(node), predicate.get_IsNot()), operand);
}

smart_ptr<PNode> WhereResolver::ResolveLeftEqual(ENode_Pred& predicate, I_ENode& call, bool fromRight) {
  FieldOperand operand = FieldOf(call.get_Arg(1));
  I_ENode* count = call.get_Arg(2);
  if (!operand.field || !IsTextField(*operand.field) || call.get_ArgCount() != 2 || !IsConstant(count))
    return Scan(predicate);
  const int32_t length = count->get_Long(0);
  if (count->get_IsNull()) return Scan(predicate);
  String text;
  smart_ptr<I_Value> value = TextConstant(*operand.field, predicate.get_Arg(2), text);
  if (!value) return Scan(predicate);
  // left(X, n) holds at most n units: no longer text equals it. A shorter
  // one equals it where X is that very text, which the equality scans.
  if (length < static_cast<int32_t>(text.length()))
    return smart_ptr<PNode>(new PNode_Select_None(mContext.get()));
  if (length != static_cast<int32_t>(text.length())) return Scan(predicate);
  smart_ptr<I_FieldEx> field(operand.field);
  smart_ptr<PNode> node = fromRight ? smart_ptr<PNode>(new PNode_Field_Right(mContext.get(), field, value))
                                    : smart_ptr<PNode>(new PNode_Field_Left(mContext.get(), field, value));
  return WrapPointedField(std::move(node), operand);
}

smart_ptr<PNode> WhereResolver::ResolveLocate(ENode_Pred& predicate, I_ENode& call, I_ENode& compared) {
  FieldOperand operand = FieldOf(call.get_Arg(2));
  if (!operand.field || !IsTextField(*operand.field) || call.get_ArgCount() != 2 || !IsConstant(&compared))
    return Scan(predicate);
  const int32_t position = compared.get_Long(0);
  if (compared.get_IsNull() || position != 0) return Scan(predicate);
  String text;
  smart_ptr<I_Value> value = TextConstant(*operand.field, call.get_Arg(1), text);
  if (!value) return Scan(predicate);
  return WrapPointedField(
      smart_ptr<PNode>(new PNode_Field_Contains(mContext.get(), smart_ptr<I_FieldEx>(operand.field), value)),
      operand);
}

}  // namespace tqr
