// Converters between numeric payloads: booleans, integers of every width,
// floating point, and the encoded integers of dates, times and date-times.
// Payloads are read as the source group's type and stored as the target's;
// integers keep their low bytes or extend by the source's signedness, and
// floating point goes toward zero into integers. Every conversion is defined:
// a floating-point number outside the range of the intermediate integer
// gives that integer's lowest value, as the hardware's conversion does.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "zshared/values/conversion/text_buffer.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/numeric/numeric_parse.h"
#include "zshared/values/numeric/numeric_text.h"

namespace tqr::conversion {

// The payload of a standard value; 0 when the value holds too few bytes.
template <class T>
T ReadPayload(const I_Value& value) {
  T x{};
  const char* first = value.begin();
  if (first && value.end() - first >= static_cast<std::ptrdiff_t>(sizeof(T)))
    std::memcpy(&x, first, sizeof(T));
  return x;
}

// Stores into a standard value of exactly T's width; any other target is
// left alone.
template <class T>
void WritePayload(I_Value& value, T x) {
  if (!value.begin() || value.get_ByteLength() != sizeof(T)) return;
  std::memcpy(const_cast<char*>(value.begin()), &x, sizeof(T));
}

// Double to float: beyond float's range the result is the infinity of its sign.
inline float NarrowToFloat(double x) {
  if (x > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (x < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

template <class S, class T>
T NumberCast(S x) {
  if constexpr (std::is_integral_v<S>) {
    return static_cast<T>(x);
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (std::is_same_v<T, float> && std::is_same_v<S, double>)
      return NarrowToFloat(x);
    else
      return static_cast<T>(x);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return numparse::TruncToUInt64(x);
  } else if constexpr (sizeof(T) == 8 || std::is_same_v<T, uint32_t>) {
    // Unsigned 32-bit targets keep the low half of the 64-bit result.
    return static_cast<T>(numparse::TruncToInt64(x));
  } else {
    return static_cast<T>(numparse::TruncToInt32(x));
  }
}

// R: the raw numeric conversion.
template <class S, class T>
void ConvertRaw(const I_Value* source, I_Value* target) {
  WritePayload<T>(*target, NumberCast<S, T>(ReadPayload<S>(*source)));
}

// NZ: a Boolean becomes 1 for a source that is not zero.
template <class S>
void ConvertNonZero(const I_Value* source, I_Value* target) {
  WritePayload<uint8_t>(*target, ReadPayload<S>(*source) != S{} ? 1 : 0);
}

// Z: a date into a time, or a time into a date, gives 0.
template <class T>
void ConvertZero(const I_Value*, I_Value* target) {
  WritePayload<T>(*target, T{});
}

// L, LL, DD: through the target's own setters, so that enumerations check
// their index and Money scales.
void ConvertThroughLong(const I_Value* source, I_Value* target);
void ConvertThroughLLong(const I_Value* source, I_Value* target);
void ConvertThroughDouble(const I_Value* source, I_Value* target);

// N: the number printed into the target's text.
template <class S>
void ConvertNumberToText(const I_Value* source, I_Value* target) {
  char text[numtext::kTextBuffer];
  const S x = ReadPayload<S>(*source);
  int length;
  if constexpr (std::is_same_v<S, float>)
    length = numtext::FormatG(x, 20, text);
  else if constexpr (std::is_same_v<S, double>)
    length = numtext::FormatG(x, 40, text);
  else if constexpr (std::is_signed_v<S>)
    length = numtext::FormatSigned(x, text);
  else
    length = numtext::FormatUnsigned(x, text);
  WriteAsciiText(*target, text, length);
}

// B: a Boolean as "1" or "0".
void ConvertBooleanToText(const I_Value* source, I_Value* target);

}  // namespace tqr::conversion
