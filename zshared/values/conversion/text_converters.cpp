#include "zshared/values/conversion/text_converters.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

void Convert_str_str(const I_Value* source, I_Value* target) {
  const conversion::TextUnits units(*source);
  conversion::WriteUnits(*target, units.data(), units.size());
}

namespace conversion {

void ConvertThroughText(const I_Value* source, I_Value* target) {
  target->put_String(source->get_String(-1));
}

void ConvertTextToBoolean(const I_Value* source, I_Value* target) {
  char16_t text[5];
  TextUnits(*source).CopyTerminated(text, 4);
  WritePayload<uint8_t>(*target, text[0] == u'1' || numparse::StartsWithTrue(text) ? 1 : 0);
}

void ConvertTextToByte(const I_Value* source, I_Value* target) {
  char16_t units[numparse::kUnitsAtol + 1];
  TextUnits(*source).CopyTerminated(units, numparse::kUnitsAtol);
  char text[numparse::kUnitsAtol + 1];
  int i = 0;
  for (; units[i] != 0; ++i) text[i] = units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
  text[i] = 0;
  WritePayload<uint8_t>(*target, static_cast<uint8_t>(numparse::Atol(text)));
}

void ConvertBytesToBoolean(const I_Value* source, I_Value* target) {
  char text[5];
  CopyBytesAsText(*source, 4, text);
  WritePayload<uint8_t>(*target, text[0] == '1' || numparse::StartsWithTrue(text) ? 1 : 0);
}

void ConvertBytesToByte(const I_Value* source, I_Value* target) {
  char text[kParsedBytes + 1];
  CopyBytesAsText(*source, kParsedBytes, text);
  WritePayload<uint8_t>(*target, static_cast<uint8_t>(numparse::Atol(text)));
}

void ConvertBytesToText(const I_Value* source, I_Value* target) {
  const char* first = source->begin();
  const size_t available = first && source->end() > first ? static_cast<size_t>(source->end() - first) : 0;
  if (available == 0) {
    WriteUnits(*target, nullptr, 0);
    return;
  }
  const auto* text = dynamic_cast<const Value_string*>(target);
  const I_Localizable* locale = text ? text->get_Localizable() : nullptr;
  if (locale && locale->get_IOConverter()) {
    target->put_String(first, first + available);
    return;
  }
  std::u16string units(available / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), first, units.size() * sizeof(char16_t));
  const size_t end = units.find(u'\0');
  WriteUnits(*target, units.data(), static_cast<uint32_t>(end == std::u16string::npos ? units.size() : end));
}

void ConvertBytesToBytes(const I_Value* source, I_Value* target) {
  const char* first = source->begin();
  const size_t available = first && source->end() > first ? static_cast<size_t>(source->end() - first) : 0;
  char* out = const_cast<char*>(target->begin());
  const size_t room = out ? target->get_Allocated() : 0;
  // Binary data holds zero bytes: the whole run is copied.
  const size_t n = std::min(available, room);
  if (n) std::memmove(out, first, n);
  if (n < room) out[n] = 0;
  target->put_ByteLength(static_cast<uint32_t>(n));
}

}  // namespace conversion
}  // namespace tqr
