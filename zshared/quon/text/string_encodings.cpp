// Strings to and from encoded bytes. Code units and code points travel in
// the platform's byte order.
#include <cstring>
#include <string>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/text/utf.h"

namespace quon {

using namespace internal;

namespace {

template <class Unit>
std::vector<Unit> units_of(ByteArray const& data) {
  std::string_view bytes = data.bytes();
  std::vector<Unit> units(bytes.size() / sizeof(Unit));
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * sizeof(Unit));
  if (!units.empty() && units.back() == 0) units.pop_back();
  return units;
}

std::string_view text_bytes(ByteArray const& data) {
  std::string_view bytes = data.bytes();
  if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return bytes;
}

bool valid_code_points(std::vector<char32_t> const& points) {
  for (char32_t c : points)
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return true;
}

}  // namespace

ByteArray String::toUtf8() const {
  if (empty()) return ByteArray();
  object_value_byte_array* bytes = object()->u8_as_bytearray();
  if (!bytes) throw std::bad_alloc();
  bytes->add_strong();
  return ByteArray(Any(instance_ptr{bytes}));
}

ByteArray String::toUtf16() const {
  std::u16string_view units = u16();
  return ByteArray(reinterpret_cast<char const*>(units.data()), static_cast<unsigned>(units.size() * 2));
}

ByteArray String::toUtf32() const {
  std::u16string_view units = u16();
  if (!utf::is_valid_utf16(units.data(), units.size())) return ByteArray();
  std::u32string points;
  points.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (utf::is_high_surrogate(units[i]))
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[++i]) - 0xDC00);
    points += c;
  }
  return ByteArray(reinterpret_cast<char const*>(points.data()), static_cast<unsigned>(points.size() * 4));
}

String String::fromUtf8(ByteArray const& data) {
  std::string_view bytes = text_bytes(data);
  return bytes.empty() ? String() : String(bytes);
}

String String::fromUtf16(ByteArray const& data) {
  std::vector<char16_t> units = units_of<char16_t>(data);
  return units.empty() ? String() : String(std::u16string_view(units.data(), units.size()));
}

String String::fromUtf32(ByteArray const& data) {
  std::vector<char32_t> points = units_of<char32_t>(data);
  return fromUtf32(points.data(), static_cast<int>(points.size()));
}

Union<String, Error> String::tryFromUtf8(ByteArray const& data) {
  std::string_view bytes = data.bytes();
  if (!utf::is_valid_utf8(bytes.data(), bytes.size())) return Error(String("Invalid UTF-8 data."));
  return fromUtf8(data);
}

Union<String, Error> String::tryFromUtf16(ByteArray const& data) {
  std::vector<char16_t> units = units_of<char16_t>(data);
  if (data.length() % 2 != 0 || !utf::is_valid_utf16(units.data(), units.size()))
    return Error(String("Invalid UTF-16 data."));
  return fromUtf16(data);
}

Union<String, Error> String::tryFromUtf32(ByteArray const& data) {
  std::vector<char32_t> points = units_of<char32_t>(data);
  if (data.length() % 4 != 0 || !valid_code_points(points)) return Error(String("Invalid UTF-32 data."));
  return fromUtf32(data);
}

}  // namespace quon
