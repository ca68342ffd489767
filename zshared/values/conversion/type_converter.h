// The converter of one fixed pair of type codes, for a pair that is
// converted again and again (a column of values into a field's type). Only a
// pair that converts may be held: the constructor raises xValueError ERR_VALUE_INVALID
// for any other.
#pragma once

#include <cstdint>

#include "zshared/values/conversion/convert_value.h"

namespace tqr {

class TypeConverter {
 public:
  TypeConverter(uint32_t sourceType, uint32_t targetType);

  // Writes source into target; NULL states are the caller's.
  void DoConversion(const I_Value* source, I_Value* target) const { mConverter(source, target); }

 private:
  ValueConverter mConverter;
};

}  // namespace tqr
