// Conversion of values between type codes through the conversion matrix.
// A converter overwrites the target's payload with the source's content in
// the target's type and never touches either value's NULL state; the entry
// points below decide about NULL. No entry point throws for a pair that does
// not convert: the bool forms answer false and leave the target untouched.
// Errors of a text or enumeration reader pass through.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Type_Enumerated;
class I_Value;

// A cell of the matrix: writes source into target.
using ValueConverter = void (*)(const I_Value* source, I_Value* target);

// The converter for the pair, or null when the pair does not convert.
ValueConverter get_Convertor(uint32_t sourceType, uint32_t targetType);

// Lets a value family fill a cell that the built-in matrix leaves empty
// (at start-up, before values are converted); false when the cell already
// has a converter or a code lies outside the matrix.
bool RegisterConverter(uint32_t sourceType, uint32_t targetType, ValueConverter converter);

// Converts source (of sourceType) into target (of targetType). A Variant
// source converts its content; a Variant target takes the source as content.
bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target);
// The same with the two values' own type codes.
bool ConvertValue(const I_Value* source, I_Value* target);

// A new value of the code holding the source's content: NULL and nullable
// for a NULL source, not nullable otherwise; as created (0, empty) when the
// pair does not convert; null when the code has no factory.
smart_ptr<I_Value> ConvertValue(const I_Value& source, uint32_t targetType);
// A new enumerated value of the type holding the source's content; null when
// the source does not convert.
smart_ptr<I_Value> ConvertValue(const I_Value& source, smart_ptr<I_Type_Enumerated> type);

// The error for a pair that does not convert: xValueError ERR_VALUE_INVALID naming
// both types.
[[noreturn]] void ThrowNotConvertible(uint32_t sourceType, uint32_t targetType);
[[noreturn]] void ThrowNotConvertible(const I_Value& source, const I_Value& target);

}  // namespace tqr
