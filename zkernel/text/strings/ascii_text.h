// Text of bytes below 0x80, which UTF-8 and the encodings that keep ASCII as
// it is read unit for unit as UTF-16: most text that clients bind, write and
// run is such, and a copy costs far less than a converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tqr {

// Eight bytes at a time: a byte loop with an early exit costs about eight
// instructions a byte.
[[gnu::always_inline]] inline bool IsAscii(char const* text, size_t n) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    high |= word;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ull) == 0;
}

// The bytes as UTF-16 units, into room for n of them; a plain loop, which
// the compiler widens many bytes at a time.
[[gnu::always_inline]] inline void WidenAscii(char const* text, size_t n, char16_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

}  // namespace tqr
