#include "zkernel/text/strings/string_factory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "zkernel/text/strings/ascii_text.h"
#include "zkernel/text/strings/string_icu.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

I_String* Filled(int capacity, char16_t fill, int count) {
  capacity = std::max(capacity, 0);
  count = (count == -1) ? capacity : std::clamp(count, 0, capacity);
  auto* text = new String_ICU();
  char16_t* buffer = text->getBuffer(capacity);
  std::fill(buffer, buffer + count, fill);
  text->releaseBuffer(count);
  return text;
}

// Whether an encoding name says UTF-8 ("UTF-8", "utf8", any letter case).
// Every text a client binds asks: the letters are compared in place, the
// case bit set, and no length is taken.
bool IsUtf8Name(char const* encoding) {
  if (!encoding) return false;
  auto is = [](char c, char lower) { return (c | 0x20) == lower; };
  if (!is(encoding[0], 'u') || !is(encoding[1], 't') || !is(encoding[2], 'f')) return false;
  char const* const digit = encoding[3] == '-' ? encoding + 4 : encoding + 3;
  return digit[0] == '8' && digit[1] == '\0';
}

I_String* Copy(char16_t const* text, int32_t length) {
  return new String_ICU(text, length);
}

}  // namespace

StringFactory* StringFactory::Get() {
  // Never released: strings may outlive every other kernel object.
  static StringFactory* factory = [] {
    auto* f = new StringFactory();
    f->AddRef();
    return f;
  }();
  return factory;
}

INTERFACE_ITEM const* StringFactory::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1904, FaceOffset<I_StringFactory>(this)}, {0, 0}};
  return table;
}

I_String* StringFactory::MakeString(int capacity, char fill, int count) {
  // A fill byte stands for the code point of its value.
  return Filled(capacity, static_cast<char16_t>(static_cast<unsigned char>(fill)), count);
}

I_String* StringFactory::MakeString(int capacity, char16_t fill, int count) {
  return Filled(capacity, fill, count);
}

I_String* StringFactory::MakeString(char const* text, int length, I_Converter* converter) {
  if (!text) return new String_ICU();
  if (!converter) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "No converter.");
  if (length < -1) length = 0;
  int32_t status = 0;
  int capacity = length + 1;
  if (length == -1) {
    capacity = converter->ToUnicode(nullptr, 0, text, -1, &status) + 1;
    status = 0;
  }
  for (;;) {
    String_ICU::Units buffer = String_ICU::NewUnits(capacity);
    int n = converter->ToUnicode(buffer.get(), capacity, text, length, &status);
    if (status <= 0 && n >= 0 && n < capacity) {
      buffer[n] = 0;
      return new String_ICU(std::move(buffer), capacity, n);
    }
    if (status > 0 && status != kStatusBufferOverflow) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR);
    if (n < capacity) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR);
    capacity = n + 1;
    status = 0;
  }
}

I_String* StringFactory::MakeString(char const* text, int length, char const* encoding) {
  if (!text) return new String_ICU();
  // Most texts made here are names and keywords in UTF-8, and pure ASCII
  // reads the same in UTF-16: a converter costs far more than the copy.
  if (length >= -1 && IsUtf8Name(encoding)) {
    const size_t n = length == -1 ? std::strlen(text) : static_cast<size_t>(length);
    if (IsAscii(text, n)) {
      auto* ascii = new String_ICU();
      WidenAscii(text, n, ascii->getBuffer(static_cast<int>(n)));
      ascii->releaseBuffer(static_cast<int>(n));
      return ascii;
    }
  }
  StToUTF16 wide(text, length, encoding);
  return Copy(wide.c_str(), wide.length());
}

I_String* StringFactory::MakeString(char16_t const* text, int length) {
  if (!text) return new String_ICU();
  return Copy(text, TextLength(text, length));
}

I_String* StringFactory::MakeString(char16_t const* first, char16_t const* last) {
  if (!first || last < first) return new String_ICU();
  return Copy(first, static_cast<int32_t>(last - first));
}

I_String* StringFactory::MakeString(char16_t const* text) {
  if (!text) return new String_ICU();
  return Copy(text, TextLength(text, -1));
}

}  // namespace tqr
