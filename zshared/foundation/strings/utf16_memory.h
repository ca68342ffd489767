// Copy and fill of UTF-16 code units.
#pragma once

#include <cstddef>

namespace tqr {

inline char16_t* zu_memcpy(char16_t* dst, const char16_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i];
  return dst;
}

inline char16_t* zu_memset(char16_t* dst, char16_t ch, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = ch;
  return dst;
}

}  // namespace tqr
