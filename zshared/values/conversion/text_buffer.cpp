#include "zshared/values/conversion/text_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr::conversion {

TextUnits::TextUnits(const I_Value& source) {
  const char* first = source.begin();
  const char* last = source.end();
  const auto* text = dynamic_cast<const Value_string*>(&source);
  const bool aligned = reinterpret_cast<uintptr_t>(first) % alignof(char16_t) == 0;
  if ((text && text->get_IsSingleByte()) || !aligned) {
    // 8-bit text decodes through its own locale.
    mHeld = source.get_String(-1);
    mData = mHeld.c_str();
    mSize = mData ? static_cast<uint32_t>(mHeld.length()) : 0;
    return;
  }
  if (!first || last <= first) return;
  mData = reinterpret_cast<const char16_t*>(first);
  // A zero unit inside the text is one of its characters: it runs to its end.
  mSize = static_cast<uint32_t>((last - first) / 2);
}

void TextUnits::CopyTerminated(char16_t* out, uint32_t count) const {
  const uint32_t n = std::min(count, mSize);
  if (n) std::memcpy(out, mData, n * sizeof(char16_t));
  out[n] = 0;
}

void WriteUnits(I_Value& target, const char16_t* units, uint32_t count) {
  auto* text = dynamic_cast<Value_string*>(&target);
  if (!text) {
    // A text class of another family takes the text through its reader.
    const uint32_t n = UnitsWithinLimit(units, count, target.get_MaxChars());
    target.put_String(units, units + n);
    return;
  }
  if (auto* growable = dynamic_cast<Value_text_null*>(text)) {
    // Growing replaces the buffer, which may be where the units are.
    const char* own = target.begin();
    const auto* bytes = reinterpret_cast<const char*>(units);
    if (own && bytes >= own && bytes < own + target.get_Allocated()) {
      const std::u16string copy(units, count);
      WriteUnits(target, copy.data(), count);
      return;
    }
    growable->ResizeChars(static_cast<int>(std::min<uint32_t>(count, 0x3FFFFFFEu)));
  }
  text->put_IsSingleByte(false);
  char* buffer = const_cast<char*>(target.begin());
  const uint32_t allocated = buffer ? target.get_Allocated() : 0;
  const uint32_t room = allocated >= 2 ? allocated / 2 - 1 : 0;
  const uint32_t n = UnitsWithinLimit(units, count, std::min(room, target.get_MaxChars()));
  if (n) std::memmove(buffer, units, n * sizeof(char16_t));
  if (buffer && allocated >= 2 * n + 2) buffer[2 * n] = buffer[2 * n + 1] = 0;
  target.put_ByteLength(2 * n);
}

void WriteAsciiText(I_Value& target, const char* text, int length) {
  char16_t units[64];
  const int n = std::clamp(length, 0, static_cast<int>(sizeof units / sizeof units[0]));
  for (int i = 0; i < n; ++i) units[i] = static_cast<unsigned char>(text[i]);
  WriteUnits(target, units, static_cast<uint32_t>(n));
}

}  // namespace tqr::conversion
