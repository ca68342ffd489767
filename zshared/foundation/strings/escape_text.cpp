#include "zshared/foundation/strings/escape_text.h"

#include <string>

namespace tqr {
namespace {

template <typename Char>
unsigned Escape(Char* dst, const Char* src, size_t length) {
  unsigned out = 0;
  for (size_t i = 0; i < length; ++i) {
    if (src[i] == Char('\'') || src[i] == Char('\\')) dst[out++] = Char('\\');
    dst[out++] = src[i];
  }
  dst[out] = 0;
  return out;
}

template <typename Char>
Char* EscapeToNew(const Char* src, unsigned length) {
  if (src == nullptr) return nullptr;
  size_t n = length != 0 ? length : std::char_traits<Char>::length(src);
  Char* dst = new Char[n * 2 + 1];
  Escape(dst, src, n);
  return dst;
}

}  // namespace

unsigned EscapeStringU(char16_t* dst, const char16_t* src, unsigned) {
  return Escape(dst, src, std::char_traits<char16_t>::length(src));
}

unsigned EscapeStringA(char* dst, const char* src, unsigned) {
  return Escape(dst, src, std::char_traits<char>::length(src));
}

char16_t* EscapeStringU(const char16_t* src, unsigned length) {
  return EscapeToNew(src, length);
}

char* EscapeStringA(const char* src, unsigned length) {
  return EscapeToNew(src, length);
}

}  // namespace tqr
