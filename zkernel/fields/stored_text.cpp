#include "zkernel/fields/stored_text.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowConversion(String const& owner, char const* function, int line) {
  ThrowInternalError(ERR_INTERNAL_DATA_CORRUPTED, __FILE__, function, line, owner.c_str());
}

}  // namespace

I_Converter* StoredTextConverter(I_Converter* converter) {
  return converter && converter->get_IsNotUTF16() ? converter : nullptr;
}

std::vector<char> EncodeStoredText(I_Converter* converter, char16_t const* units, uint32_t count,
                                   String const& owner) {
  if (count == 0) return {};
  converter = StoredTextConverter(converter);
  if (!converter) {
    std::vector<char> bytes(size_t{count} * 2);
    std::memcpy(bytes.data(), units, bytes.size());
    return bytes;
  }
  size_t const perChar = static_cast<size_t>(std::max(1, converter->get_MaxCharSize()));
  std::vector<char> bytes(size_t{count} * perChar + 1);
  int32_t status = 0;
  int length = converter->FromUnicode(bytes.data(), static_cast<int>(bytes.size()), units,
                                      static_cast<int>(count), &status);
  if (status == kStatusBufferOverflow && length > 0) {
    bytes.resize(static_cast<size_t>(length) + 1);
    status = 0;
    length = converter->FromUnicode(bytes.data(), static_cast<int>(bytes.size()), units,
                                    static_cast<int>(count), &status);
  }
  if (status > 0 || length < 0) ThrowConversion(owner, "tqr::EncodeStoredText", __LINE__);
  bytes.resize(static_cast<size_t>(length));
  return bytes;
}

std::u16string DecodeStoredText(I_Converter* converter, char const* bytes, size_t size, String const& owner) {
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
  int const length = converter->ToUnicode(units.data(), static_cast<int>(units.size()), bytes,
                                          static_cast<int>(size), &status);
  if (status > 0 || length < 0 || static_cast<size_t>(length) > units.size())
    ThrowConversion(owner, "tqr::DecodeStoredText", __LINE__);
  units.resize(static_cast<size_t>(length));
  return units;
}

}  // namespace tqr
