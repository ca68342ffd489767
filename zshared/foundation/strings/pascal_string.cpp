#include "zshared/foundation/strings/pascal_string.h"

#include <cstring>

namespace tqr {

void c2pstrcpy(const char* src, unsigned char* dst, unsigned short max) {
  if (src == nullptr || dst == nullptr) return;
  const unsigned limit = max < 255 ? max : 255;
  unsigned count = 0;
  while (count < limit && src[count] != 0) {
    dst[count + 1] = static_cast<unsigned char>(src[count]);
    ++count;
  }
  dst[0] = static_cast<unsigned char>(count);
}

void p2cstrcpy(const unsigned char* src, char* dst, unsigned short size) {
  if (src == nullptr || dst == nullptr) return;
  const unsigned count = src[0] < size ? src[0] : size;
  std::memcpy(dst, src + 1, count);
  dst[count] = 0;
}

}  // namespace tqr
