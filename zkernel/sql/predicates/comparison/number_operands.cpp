#include "zkernel/sql/predicates/comparison/number_operands.h"

#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

void ReadHeldNumberOperand(I_ENode& node, uint32_t record, NumberOperand& number) {
  smart_ptr<I_Value> const variant = node.get_Variant(record);
  TakeHeldNumberOperand(node, record, variant.get(), node.get_IsNull(), number);
}

void TakeHeldNumberOperand(I_ENode& node, uint32_t record, I_Value const* variant, bool isNull,
                           NumberOperand& number) {
  if (isNull) return;
  auto const* held =
      variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
  uint32_t const heldType = held ? held->get_VariantValueType() : kTypeEmpty;
  I_ENode::ResultType const kind = FieldTypeToResultType(heldType);
  if (kind == I_ENode::kResult_INT || kind == I_ENode::kResult_DOUBLE) {
    smart_ptr<I_Value> const value = held->get_VariantValue();
    if (!value || value->get_IsNull()) return;
    if (kind == I_ENode::kResult_INT) {
      number.TakeWhole(value->get_LLong(), heldType == kTypeULLong);
    } else {
      number.mReal = true;
      number.mDouble = value->get_Double();
    }
    number.mIsNull = false;
    return;
  }
  // Another held value (a text, an amount) is read as the node reads it.
  number.mDouble = node.get_Double(record);
  number.mIsNull = node.get_IsNull();
}

}  // namespace tqr
