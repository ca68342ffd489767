// Conversion of values between type codes through the conversion matrix.
// A converter overwrites the target's payload with the source's content in
// the target's type and never touches either value's NULL state; the entry
// points below decide about NULL. No entry point throws for a pair that does
// not convert: the bool forms answer false and leave the target untouched.
// Errors of a text or enumeration reader pass through.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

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
// Empties a cell that a family filled (a plug-in that unloads); false when
// the cell holds another converter.
bool UnregisterConverter(uint32_t sourceType, uint32_t targetType, ValueConverter converter);

// Converts source (of sourceType) into target (of targetType). A Variant
// source converts its content; a Variant target takes the source as content.
bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target);
// The same with the two values' own type codes.
bool ConvertValue(const I_Value* source, I_Value* target);

// target.Assign(source), where a source that is no NULL leaves no NULL: a
// byte value assigned an empty run takes it for NULL, yet X'' given is the
// empty value.
void AssignAsGiven(I_Value& target, const I_Value& source);

// The payload that converting source into a value of targetType would leave
// in that value, read without making it: T is the target's payload type under
// its fixed-width name (PayloadCellType). Empty when the pair's cell is not a
// plain numeric cast (texts, money, enumerations, Variants, crossings between
// calendar codes) or there is none; such pairs need the value itself.
template <class T>
std::optional<T> ConvertNumberPayload(const I_Value& source, uint32_t targetType);

// The type under which the conversion cells know a payload of type T: the
// fixed-width integer of T's width and signedness (long long is int64_t).
template <class T>
using PayloadCellType = std::conditional_t<
    !std::is_integral_v<T> || std::is_same_v<T, bool>, T,
    std::conditional_t<
        std::is_signed_v<T>,
        std::conditional_t<sizeof(T) == 1, int8_t,
                           std::conditional_t<sizeof(T) == 2, int16_t,
                                              std::conditional_t<sizeof(T) == 4, int32_t, int64_t>>>,
        std::conditional_t<sizeof(T) == 1, uint8_t,
                           std::conditional_t<sizeof(T) == 2, uint16_t,
                                              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>>>;

extern template std::optional<bool> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<uint8_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<int16_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<uint16_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<int32_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<uint32_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<int64_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<uint64_t> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<float> ConvertNumberPayload(const I_Value&, uint32_t);
extern template std::optional<double> ConvertNumberPayload(const I_Value&, uint32_t);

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
