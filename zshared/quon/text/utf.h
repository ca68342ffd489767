// UTF-8 and UTF-16 measuring, validation and conversion. Invalid input (a bad
// UTF-8 sequence, a lone surrogate) is never dropped: each maximal invalid
// subpart becomes U+FFFD, so lengths and converted text always agree. ASCII
// runs take a fast path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quon::internal::utf {

bool is_ascii(char const* data, std::size_t length) noexcept;
bool is_valid_utf8(char const* data, std::size_t length) noexcept;
bool is_valid_utf16(char16_t const* data, std::size_t length) noexcept;

// Units (bytes) that the conversion below writes for the input.
std::size_t utf16_length_of_utf8(char const* data, std::size_t length) noexcept;
std::size_t utf8_length_of_utf16(char16_t const* data, std::size_t length) noexcept;

// Convert; `out` must have room for the length given above. Returns the count
// written.
std::size_t utf8_to_utf16(char const* data, std::size_t length, char16_t* out) noexcept;
std::size_t utf16_to_utf8(char16_t const* data, std::size_t length, char* out) noexcept;

// Decodes one code point at `data[i]`, advancing `i`; U+FFFD for an invalid
// subpart. `i` must be below `length`.
char32_t decode_utf8(char const* data, std::size_t length, std::size_t& i) noexcept;
// Length in bytes of the UTF-8 sequence that starts at data[i] as decoded above.
std::size_t utf8_sequence_length(char const* data, std::size_t length, std::size_t i) noexcept;

inline bool is_high_surrogate(char16_t u) noexcept {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low_surrogate(char16_t u) noexcept {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace quon::internal::utf
