#include "zkernel/catalog/fields/stored_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zkernel/text/strings/converter_icu.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// The converter types of UTF-16 in a named byte order.
constexpr int kTypeUtf16BigEndian = 5;
constexpr int kTypeUtf16LittleEndian = 6;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One conversion that stops at a character it cannot carry. The kernel's
// converters stop through their callbacks; another converter is trusted only
// when its bytes give the units back.
int Encode(I_Converter& converter, char* bytes, int capacity, char16_t const* units, int count,
           int32_t* status) {
  if (auto* icu = dynamic_cast<Converter_ICU*>(&converter))
    return icu->FromUnicodeStrict(bytes, capacity, units, count, status);
  int const length = converter.FromUnicode(bytes, capacity, units, count, status);
  if (*status > 0 || length < 0 || length > capacity) return length;
  std::u16string back(static_cast<size_t>(length) + 1, u'\0');
  int32_t backStatus = 0;
  int const backLength =
      converter.ToUnicode(back.data(), static_cast<int>(back.size()), bytes, length, &backStatus);
  if (backStatus > 0 || backLength != count || std::memcmp(back.data(), units, size_t(count) * 2) != 0)
    *status = U_INVALID_CHAR_FOUND;
  return length;
}

int Decode(I_Converter& converter, char16_t* units, int capacity, char const* bytes, int size,
           int32_t* status) {
  if (auto* icu = dynamic_cast<Converter_ICU*>(&converter))
    return icu->ToUnicodeStrict(units, capacity, bytes, size, status);
  return converter.ToUnicode(units, capacity, bytes, size, status);
}

// The whole stored form of the units, or a failure status.
std::vector<char> EncodeAll(I_Converter& converter, char16_t const* units, uint32_t count, int32_t* status) {
  std::vector<char> bytes(size_t{count} * StoredBytesPerUnit(&converter) + 1);
  *status = 0;
  int length =
      Encode(converter, bytes.data(), static_cast<int>(bytes.size()), units, static_cast<int>(count), status);
  if (*status == kStatusBufferOverflow && length > 0) {
    bytes.resize(static_cast<size_t>(length) + 1);
    *status = 0;
    length = Encode(converter, bytes.data(), static_cast<int>(bytes.size()), units, static_cast<int>(count),
                    status);
  }
  if (*status <= 0 && (length < 0 || static_cast<size_t>(length) > bytes.size()))
    *status = U_INTERNAL_PROGRAM_ERROR;
  bytes.resize(*status > 0 ? 0 : static_cast<size_t>(length));
  return bytes;
}

// "U+20AC", the first character of the units that does not convert alone;
// empty when each does (the text as a whole did not).
std::string FirstUnconverted(I_Converter& converter, char16_t const* units, uint32_t count) {
  for (uint32_t i = 0; i < count;) {
    uint32_t const width = i + 1 < count && IsHighSurrogate(units[i]) && IsLowSurrogate(units[i + 1]) ? 2 : 1;
    int32_t status = 0;
    EncodeAll(converter, units + i, width, &status);
    if (status > 0) {
      uint32_t const code =
          width == 2 ? 0x10000 + ((uint32_t{units[i]} - 0xD800) << 10) + (uint32_t{units[i + 1]} - 0xDC00)
                     : uint32_t{units[i]};
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X", code);
      return text;
    }
    i += width;
  }
  return {};
}

}  // namespace

I_Converter* StoredTextConverter(I_Converter* converter) {
  if (!converter) return nullptr;
  if (converter->get_IsNotUTF16()) return converter;
  return IsStoredUtf16(converter) ? converter : nullptr;
}

std::unique_ptr<I_Converter> MakeStoredTextConverter(char const* name) {
  if (name == nullptr || *name == 0) return nullptr;
  std::unique_ptr<I_Converter> converter(CreateConverter(name));
  if (!StoredTextConverter(converter.get())) return nullptr;
  return converter;
}

bool IsStoredUtf16(I_Converter* converter) {
  int const type = converter ? converter->get_Type() : -1;
  return type == kTypeUtf16BigEndian || type == kTypeUtf16LittleEndian;
}

uint32_t StoredBytesPerUnit(I_Converter* converter) {
  converter = StoredTextConverter(converter);
  return converter ? static_cast<uint32_t>(std::max(1, converter->get_MaxCharSize())) : 2;
}

bool StoredTextHoldsZeroBytes(I_Converter* converter) {
  converter = StoredTextConverter(converter);
  if (!converter) return true;
  // A letter is one byte in every encoding that never holds a zero byte.
  char16_t const letter = u'A';
  int32_t status = 0;
  std::vector<char> const bytes = EncodeAll(*converter, &letter, 1, &status);
  return status > 0 || bytes.empty() || std::find(bytes.begin(), bytes.end(), '\0') != bytes.end();
}

std::vector<char> EncodeStoredText(I_Converter* converter, char16_t const* units, uint32_t count,
                                   std::function<String()> const& owner, uint32_t recID) {
  if (count == 0) return {};
  converter = StoredTextConverter(converter);
  if (!converter) {
    std::vector<char> bytes(size_t{count} * 2);
    std::memcpy(bytes.data(), units, bytes.size());
    return bytes;
  }
  int32_t status = 0;
  std::vector<char> bytes = EncodeAll(*converter, units, count, &status);
  if (status > 0) {
    std::string const character = FirstUnconverted(*converter, units, count);
    String reason(character.empty() ? u"the text" : u"the character ");
    for (char const c : character) reason += static_cast<char16_t>(c);
    reason += u" has no form in ";
    reason += converter->get_DisplayName();
    String record;
    record.setUInt(recID);
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, owner().c_str(), record.c_str(), reason.c_str());
  }
  return bytes;
}

std::u16string DecodeStoredText(I_Converter* converter, char const* bytes, size_t size,
                                std::function<String()> const& owner) {
  std::u16string units;
  converter = StoredTextConverter(converter);
  if (!converter) {
    units.resize(size / 2);
    if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * 2);
    return units;
  }
  if (size == 0) return units;
  // No encoding makes more UTF-16 units than bytes.
  units.resize(size + 1);
  int32_t status = 0;
  int const length = Decode(*converter, units.data(), static_cast<int>(units.size()), bytes,
                            static_cast<int>(size), &status);
  if (status > 0 || length < 0 || static_cast<size_t>(length) > units.size())
    ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, "tqr::DecodeStoredText", __LINE__,
                       owner().c_str());
  units.resize(static_cast<size_t>(length));
  return units;
}

}  // namespace tqr
