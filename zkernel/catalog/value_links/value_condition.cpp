#include "zkernel/catalog/value_links/value_condition.h"

#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/type_names.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowWrongType(I_Field& field, uint32_t type) {
  throw xFieldError(ERR_FIELD_WRONG_TYPE, field.get_Name().c_str(), TypeCode2String(type, "en_US").c_str());
}

// The constant for a value of the field's type.
smart_ptr<I_ENode> ConstantFor(I_Field& field, smart_ptr<I_Value> const& value) {
  const uint32_t type = value->get_Type();
  const bool isNull = value->get_IsNull();
  smart_ptr<I_ENode> constant;
  try {
    switch (type) {
      case kTypeFixedBinary:
      case kTypeVarBinary:
        // Binary values stand as their hexadecimal text; a NULL one as the
        // NULL literal, which has no bytes to show.
        constant = isNull ? smart_ptr<I_ENode>(new ENode_Null()) : MakeConstNodeFromValue(value);
        break;
      default:
        constant = MakeENodeFromValue(value, nullptr, nullptr, type);
        break;
    }
  } catch (xFeatureError const&) {
    // The constants' own refusal of the type: the link names the field.
    ThrowWrongType(field, type);
  }
  if (!constant) ThrowWrongType(field, type);
  if (isNull) constant->SetNull();
  return constant;
}

smart_ptr<I_ENode> Reference(ValueSide const& side, uint32_t position) {
  smart_ptr<ENode_Field> reference =
      MakeFieldNode(nullptr, &side.FieldEx(position), kTriggerReferencing_None);
  if (!reference) throw xFieldError(ERR_FIELD_NOT_FOUND);
  return smart_ptr<I_ENode>(reference.get());
}

// The records of the side's table for which the condition holds, as a set.
smart_ptr<I_Set> FindWhere(ValueSide const& side, smart_ptr<I_ENode> condition) {
  StGlobalEngineLock lock;
  // Asked for each record a change reaches: the change around it decides
  // when a cancel may stop it.
  StCancellableSearch const held(false);
  WhereCondition where(smart_ptr<I_Table>(static_cast<I_Table*>(side.get_Table())), std::move(condition));
  smart_ptr<I_RowSet> found;
  ResolveWhere(where, found, nullptr);
  return found ? found->get_Set() : nullptr;
}

smart_ptr<I_ENode> JoinedByAnd(smart_ptr<ArrayOfENodes> operands) {
  if (operands->get_Count() == 1) return operands->get_ItemAt(1);
  return smart_ptr<I_ENode>(new ENode_Pred_And(std::move(operands)));
}

}  // namespace

smart_ptr<I_ENode> MakeEqualValuesCondition(ValueSide const& target, ValueSide const& source,
                                            ValueTuple const& values) {
  if (target.get_Count() == 0 || values.size() != target.get_Count() ||
      source.get_Count() != target.get_Count())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"MakeEqualValuesCondition");
  smart_ptr<ArrayOfENodes> pairs(new ArrayOfENodes());
  for (uint32_t i = 0; i < target.get_Count(); ++i) {
    smart_ptr<I_ENode> constant = ConstantFor(*source.get_Field(i), values[i]);
    pairs->AddItem(MakeCmpPredicate(Reference(target, i), std::move(constant), kPred_Equal));
  }
  return JoinedByAnd(std::move(pairs));
}

smart_ptr<I_ENode> MakeNotNullsCondition(ValueSide const& side) {
  if (side.get_Count() == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"MakeNotNullsCondition");
  smart_ptr<ArrayOfENodes> tests(new ArrayOfENodes());
  for (uint32_t i = 0; i < side.get_Count(); ++i)
    tests->AddItem(MakeIsNullPredicate(Reference(side, i), true));
  return JoinedByAnd(std::move(tests));
}

smart_ptr<I_Set> FindByCondition(ValueSide const& target, ValueSide const& source, ValueTuple const& values) {
  if (NullsOf(values) == kTuple_SomeNull) return nullptr;
  return FindWhere(target, MakeEqualValuesCondition(target, source, values));
}

smart_ptr<I_Set> FindNotNullsByCondition(ValueSide const& side) {
  return FindWhere(side, MakeNotNullsCondition(side));
}

}  // namespace tqr
