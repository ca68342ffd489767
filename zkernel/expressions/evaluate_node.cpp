#include "zkernel/expressions/evaluate_node.h"

#include "zshared/foundation/enums/value_types.h"

namespace tqr {

void EvaluateNodeIntoValue(I_ENode& node, I_Value& value, uint32_t record) {
  switch (value.get_Category()) {
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time: {
      // Dates and times are one packed 32-bit word.
      const int32_t word = node.get_Long(record);
      if (node.get_IsNull())
        value.put_IsNull(true);
      else
        value.put_Long(word);
      return;
    }
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
    case VALUE_CATEGORY::Enum:
    case VALUE_CATEGORY::DateTime: {
      const int64_t number = node.get_LLong(record);
      if (node.get_IsNull())
        value.put_IsNull(true);
      else
        value.put_LLong(number);
      return;
    }
    case VALUE_CATEGORY::Real:
    case VALUE_CATEGORY::Money: {
      const double number = node.get_Double(record);
      if (node.get_IsNull())
        value.put_IsNull(true);
      else
        value.put_Double(number);
      return;
    }
    case VALUE_CATEGORY::Array:
    case VALUE_CATEGORY::Variant: {
      smart_ptr<I_Value> result =
          value.get_Category() == VALUE_CATEGORY::Array ? node.get_Array(record) : node.get_Variant(record);
      if (node.get_IsNull() || !result)
        value.put_IsNull(true);
      else
        value.Assign(*result);
      return;
    }
    default: {
      const String text = node.get_String(record, -1);
      if (node.get_IsNull())
        value.put_IsNull(true);
      else
        value.put_String(text);
      return;
    }
  }
}

}  // namespace tqr
