// Converters from UTF-16 text and from bytes: numbers parsed from text, text
// and bytes copied, and any value through the target's text reader. Parsing
// never fails: text that is not a number gives 0 (an unsigned 64-bit target
// read from bytes keeps its value). Text whose first four characters are
// "TRUE" in any case gives 1, except into a Byte.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/conversion/number_converters.h"
#include "zshared/values/conversion/text_buffer.h"
#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/numeric/numeric_parse.h"

namespace tqr {

class I_Value;

// SC: text copied unit by unit, cut to the target's maximal characters.
void Convert_str_str(const I_Value* source, I_Value* target);

namespace conversion {

// The most UTF-16 units any text parser reads, and the most bytes read as
// 8-bit text.
inline constexpr uint32_t kParsedUnits = 40;
inline constexpr size_t kParsedBytes = 255;

// S: the target reads the source's text form.
void ConvertThroughText(const I_Value* source, I_Value* target);

// P into Boolean ("1" or "TRUE") and into Byte (8-bit atol of 11 units).
void ConvertTextToBoolean(const I_Value* source, I_Value* target);
void ConvertTextToByte(const I_Value* source, I_Value* target);

template <class T>
T ParseUnits(const char16_t* text) {
  if constexpr (std::is_same_v<T, uint32_t>)
    return u_ustoul(text);
  else if constexpr (std::is_same_v<T, int64_t>)
    return u_utoll(text);
  else if constexpr (std::is_same_v<T, uint64_t>)
    return u_ustoull(text);
  else if constexpr (std::is_same_v<T, float>)
    return NarrowToFloat(u_utof(text));
  else if constexpr (std::is_same_v<T, double>)
    return u_utof(text);
  else
    return static_cast<T>(u_utol(text));
}

// P: UTF-16 text parsed by the target type's parser.
template <class T>
void ConvertTextToNumber(const I_Value* source, I_Value* target) {
  char16_t text[kParsedUnits + 1];
  TextUnits(*source).CopyTerminated(text, kParsedUnits);
  WritePayload<T>(*target, numparse::StartsWithTrue(text) ? T(1) : ParseUnits<T>(text));
}

// A into Boolean and into Byte.
void ConvertBytesToBoolean(const I_Value* source, I_Value* target);
void ConvertBytesToByte(const I_Value* source, I_Value* target);

template <class T>
T ParseBytes(const char* text) {
  if constexpr (std::is_same_v<T, uint32_t>)
    return numparse::Strtoul(text);
  else if constexpr (std::is_same_v<T, int64_t>)
    return numparse::Atoi64(text);
  else if constexpr (std::is_same_v<T, float>)
    return NarrowToFloat(numparse::Atof(text));
  else if constexpr (std::is_same_v<T, double>)
    return numparse::Atof(text);
  else
    return static_cast<T>(numparse::Atol(text));
}

// A: the source's bytes read as 8-bit text and parsed.
template <class T>
void ConvertBytesToNumber(const I_Value* source, I_Value* target) {
  char text[kParsedBytes + 1];
  CopyBytesAsText(*source, kParsedBytes, text);
  if (numparse::StartsWithTrue(text)) {
    WritePayload<T>(*target, T(1));
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    uint64_t value = 0;
    if (numparse::ScanULLong(text, value)) WritePayload<T>(*target, value);
  } else {
    WritePayload<T>(*target, ParseBytes<T>(text));
  }
}

// X: bytes into text, through the target's 8-bit converter when its locale
// has one, else as UTF-16 units.
void ConvertBytesToText(const I_Value* source, I_Value* target);
// Y: bytes copied whole (zero bytes included), cut to the target's room.
void ConvertBytesToBytes(const I_Value* source, I_Value* target);

}  // namespace conversion
}  // namespace tqr
