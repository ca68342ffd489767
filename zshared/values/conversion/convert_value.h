// Conversion of a value into an existing value of another type: the cells of
// the conversion matrix that the numeric, floating-point, money and calendar
// values need. Converters write the target's payload and leave its NULL
// state to the caller; texts go through the target's own text reader.
#pragma once

#include <cstdint>

namespace tqr {

class I_Value;

// Converts source (of sourceType) into target (of targetType); false when the
// pair does not convert. Errors of a text reader pass through.
bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target);
bool ConvertValue(const I_Value* source, I_Value* target);

// A cell of the matrix: writes source into target.
using ValueConverter = void (*)(const I_Value* source, I_Value* target);

// Lets a value family add the cells of its own types (registered at start-up,
// before values are converted); false when the pair already has a converter.
bool RegisterConverter(uint32_t sourceType, uint32_t targetType, ValueConverter converter);

// The error Assign raises for a pair that does not convert: xValueError
// 0x62000 naming both types.
[[noreturn]] void ThrowNotConvertible(const I_Value& source, const I_Value& target);

} // namespace tqr
