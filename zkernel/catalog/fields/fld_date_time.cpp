#include "zkernel/catalog/fields/fld_date_time.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"

namespace tqr {

smart_ptr<I_Value> FldDateTime_Imp::ConvertValueToFieldType(const I_Value& value) const {
  if (value.get_Type() == mValue->get_Type()) return smart_ptr<I_Value>(const_cast<I_Value*>(&value));
  smart_ptr<I_Value> converted = mValue->Clone(true);
  if (value.get_IsNull())
    converted->put_IsNull(true);
  else if (value.get_Category() == VALUE_CATEGORY::String)
    converted->put_String(value.get_String(-1));
  else
    converted->Assign(value);
  return converted;
}

smart_ptr<Range> FldDateTime_Imp::ConvertRangeToFieldType(const Range& range) const {
  if (range.get_Type() == mValue->get_Type()) return smart_ptr<Range>(const_cast<Range*>(&range));
  smart_ptr<const I_Value> left = range.get_LeftValue();
  smart_ptr<const I_Value> right = range.get_RightValue();
  smart_ptr<const I_Value> newLeft =
      left ? smart_ptr<const I_Value>(ConvertValueToFieldType(*left)) : nullptr;
  smart_ptr<const I_Value> newRight =
      right ? smart_ptr<const I_Value>(ConvertValueToFieldType(*right)) : nullptr;
  return smart_ptr<Range>(
      new Range(range.get_IsLeftIncluded(), newLeft, newRight, range.get_IsRightIncluded()));
}

}  // namespace tqr
