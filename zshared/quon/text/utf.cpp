#include "zshared/quon/text/utf.h"

#include <cstring>

namespace quon::internal::utf {

namespace {

constexpr char32_t replacement = 0xFFFD;

inline bool word_is_ascii(char const* p) noexcept {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// Length of the ASCII prefix, eight bytes at a time.
std::size_t ascii_prefix(char const* data, std::size_t length) noexcept {
  std::size_t i = 0;
  while (i + 8 <= length && word_is_ascii(data + i)) i += 8;
  while (i < length && static_cast<unsigned char>(data[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool is_ascii(char const* data, std::size_t length) noexcept {
  return ascii_prefix(data, length) == length;
}

// Follows the well-formed byte table of Unicode (no overlongs, no surrogates,
// nothing above U+10FFFF); an invalid maximal subpart is consumed as one unit.
char32_t decode_utf8(char const* data, std::size_t length, std::size_t& i) noexcept {
  auto const* s = reinterpret_cast<unsigned char const*>(data);
  unsigned char b0 = s[i];
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return replacement;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    if (j >= length) {
      i = j;
      return replacement;
    }
    unsigned char b = s[j];
    unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
    if (b < l || b > h) {
      i = j;
      return replacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i = j;
  return cp;
}

std::size_t utf8_sequence_length(char const* data, std::size_t length, std::size_t i) noexcept {
  std::size_t j = i;
  decode_utf8(data, length, j);
  return j - i;
}

bool is_valid_utf8(char const* data, std::size_t length) noexcept {
  std::size_t i = ascii_prefix(data, length);
  while (i < length) {
    std::size_t start = i;
    char32_t cp = decode_utf8(data, length, i);
    if (cp == replacement) {
      // A genuine U+FFFD is three bytes EF BF BD.
      if (!(i - start == 3 && static_cast<unsigned char>(data[start]) == 0xEF)) return false;
    }
    i += ascii_prefix(data + i, length - i);
  }
  return true;
}

bool is_valid_utf16(char16_t const* data, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    if (is_high_surrogate(data[i])) {
      if (i + 1 >= length || !is_low_surrogate(data[i + 1])) return false;
      ++i;
    } else if (is_low_surrogate(data[i])) {
      return false;
    }
  }
  return true;
}

std::size_t utf16_length_of_utf8(char const* data, std::size_t length) noexcept {
  std::size_t i = ascii_prefix(data, length), n = i;
  while (i < length) {
    char32_t cp = decode_utf8(data, length, i);
    n += cp >= 0x10000 ? 2 : 1;
    std::size_t run = ascii_prefix(data + i, length - i);
    i += run;
    n += run;
  }
  return n;
}

std::size_t utf8_to_utf16(char const* data, std::size_t length, char16_t* out) noexcept {
  char16_t* o = out;
  std::size_t i = 0;
  while (i < length) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    char32_t cp = decode_utf8(data, length, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t utf8_length_of_utf16(char16_t const* data, std::size_t length) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    char16_t u = data[i];
    if (u < 0x80) {
      n += 1;
    } else if (u < 0x800) {
      n += 2;
    } else if (is_high_surrogate(u) && i + 1 < length && is_low_surrogate(data[i + 1])) {
      n += 4;
      ++i;
    } else {
      n += 3;  // BMP unit, or a lone surrogate written as U+FFFD
    }
  }
  return n;
}

std::size_t utf16_to_utf8(char16_t const* data, std::size_t length, char* out) noexcept {
  auto* o = reinterpret_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t cp = data[i];
    if (cp < 0x80) {
      *o++ = static_cast<unsigned char>(cp);
      continue;
    }
    if (is_high_surrogate(data[i]) && i + 1 < length && is_low_surrogate(data[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (data[i + 1] - 0xDC00);
      ++i;
    } else if (is_high_surrogate(data[i]) || is_low_surrogate(data[i])) {
      cp = replacement;
    }
    if (cp < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *o++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out));
}

}  // namespace quon::internal::utf
