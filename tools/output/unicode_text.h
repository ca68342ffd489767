// UTF-8 and UTF-16 conversions of the output side. Widths are counted in
// UTF-16 units, so the formatters work on UTF-16 text and write UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace ZCLI {

// Malformed input and unpaired surrogates become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);

inline bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
// Whether the unit at the index is half of a surrogate pair without its other half.
bool isUnpairedSurrogate(std::u16string_view text, size_t index);

}  // namespace ZCLI
