#include "zkernel/sql/expressions/variables/declared_value.h"

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

smart_ptr<I_Value> ValueOfDeclaredType(DeclaredType const& declared) {
  using namespace internal;
  switch (declared.typeCode) {
    case kTypeString:
      return CreateValue_String(kValueNullable, static_cast<int32_t>(declared.length), nullptr);
    case kTypeVarChar:
      return CreateValue_VarChar(kValueNullable, static_cast<int32_t>(declared.length), nullptr);
    default:
      return CreateValue(declared.typeCode, kValueNullable);
  }
}

bool IsText(DeclaredType const& declared) {
  return (declared.typeCode == kTypeString || declared.typeCode == kTypeVarChar) && declared.length > 0;
}

bool IsCalendar(I_ENode::ResultType kind) {
  return kind == I_ENode::kResult_DATE || kind == I_ENode::kResult_TIME || kind == I_ENode::kResult_DATETIME;
}

// The result kind of a date, time or date-time type; kResult_NULL for the others.
I_ENode::ResultType CalendarKindOf(uint32_t code) {
  I_ENode::ResultType const kind = FieldTypeToResultType(code);
  return IsCalendar(kind) ? kind : I_ENode::kResult_NULL;
}

bool IsCalendarOrText(I_ENode::ResultType kind) {
  return kind == I_ENode::kResult_STRING || IsCalendar(kind);
}

bool IsNumber(I_ENode const& node) {
  I_ENode::ResultType const kind = node.get_ResultType();
  return kind == I_ENode::kResult_INT || kind == I_ENode::kResult_DOUBLE || kind == I_ENode::kResult_MONEY;
}

}  // namespace

std::optional<DeclaredType> DeclaredTypeOf(I_ENode const* typeDefinition) {
  auto const* definition = dynamic_cast<ENode_TypeDef const*>(typeDefinition);
  if (!definition || definition->mDataType == ENode_TypeDef::kUserDefinedDataType) return std::nullopt;
  DeclaredType declared;
  declared.typeCode = definition->mDataType;
  declared.length = definition->mLength;
  declared.userType = definition->get_UserType();
  declared.arraySize = definition->mArrayItemsCount;
  return declared;
}

smart_ptr<I_ENode> ConstantOfDeclaredType(DeclaredType const& declared, I_ENode& node) {
  if (declared.arraySize != 0) return nullptr;
  uint32_t const code = declared.typeCode;
  // The node is read once: it may call a function.
  if (code == kTypeFloat) {
    // Kept as the double it is; only infinity would stand for a larger one.
    if (!IsNumber(node)) return nullptr;
    double const number = node.get_Double(0);
    if (node.get_IsNull()) return new ENode_Null();
    zsql::CheckFitsFloat(number);
    return new ENode_Double(number);
  }
  if (I_ENode::ResultType const kind = CalendarKindOf(code); kind != I_ENode::kResult_NULL) {
    // A text is read as a value of the type, by the database's date format,
    // as a column of the type reads it, and another calendar kind narrowed
    // or widened as there; numbers keep their own reading.
    if (node.get_ResultType() == kind || !IsCalendarOrText(node.get_ResultType())) return nullptr;
    smart_ptr<I_Value> value(internal::CreateValue(code, internal::kValueNullable, GetCurrentDb()));
    if (!value) return nullptr;
    value->put_IsNull(false);
    EvaluateNodeIntoValue(*value, &node, 0, false);
    if (node.get_IsNull()) return new ENode_Null();
    return ValueToENode(value);
  }
  IntegerRange range{};
  bool const integer = IntegerRangeOf(code, range);
  if (!integer && !AltersValues(declared) && code != kTypeMoney) return nullptr;
  smart_ptr<I_Value> value = ValueOfDeclaredType(declared);
  if (!value) return nullptr;
  if (!zsql::EvaluateIntoIntegerValue(*value, node)) EvaluateNodeIntoValue(*value, &node, 0, false);
  if (value->get_IsNull()) return new ENode_Null();
  // The number as a whole one: a constant made from a BYTE value would
  // read 255 as -1.
  if (integer && value->get_Category() == VALUE_CATEGORY::UInteger)
    return new ENode_UInt(value->get_ULLong());
  if (integer) return new ENode_Int(value->get_LLong());
  return ValueToENode(value);
}

bool AltersValues(DeclaredType const& declared) {
  return declared.arraySize == 0 && (declared.typeCode == kTypeBoolean || IsText(declared));
}

bool IsHeldValue(I_ENode const& node) {
  return dynamic_cast<ENode_Const const*>(&node) && node.get_Stability() == kStability_Constant &&
         node.get_SpecialKind() == 0;
}

}  // namespace tqr
