#include "zshared/values/core/value_text.h"

#include "zshared/foundation/strings/string.h"

namespace tqr {

String ValueTextToString(const char* text, int length, int limit) {
  if (limit == 0) return String();
  const int n = (limit > 0 && limit < length) ? limit : length;
  return String(text, n);
}

template <class C>
static C* CopyOut(const char* text, int length, C* buffer, int max) {
  if (!buffer) return nullptr;
  if (max <= 0) return buffer;
  const int n = max < length ? max : length;
  for (int i = 0; i < n; ++i) buffer[i] = static_cast<C>(static_cast<unsigned char>(text[i]));
  buffer[n] = 0;
  return buffer + n;
}

char* ValueTextToBuffer(const char* text, int length, char* buffer, int max) {
  return CopyOut(text, length, buffer, max);
}

char16_t* ValueTextToBuffer(const char* text, int length, char16_t* buffer, int max) {
  return CopyOut(text, length, buffer, max);
}

size_t NarrowValueText(const char16_t* text, const char16_t* end, size_t maxUnits, char* out) {
  size_t n = 0;
  if (text) {
    for (; n < maxUnits && (end ? text + n < end : true) && text[n] != 0; ++n)
      out[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
  }
  out[n] = 0;
  return n;
}

}  // namespace tqr
