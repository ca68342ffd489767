// Strings to and from encoded bytes. Code units and code points travel in
// the platform's byte order.
#include <cstring>
#include <cwchar>
#include <stdexcept>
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

bool valid_code_points(char32_t const* points, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (points[i] > 0x10FFFF || (points[i] >= 0xD800 && points[i] <= 0xDFFF)) return false;
  return true;
}

bool valid_code_points(std::vector<char32_t> const& points) {
  return valid_code_points(points.data(), points.size());
}

// A native text's length as the int the factories take; a text beyond
// 2^31 - 1 units cannot be a string.
int encoded_length_of(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX))
    throw Error(String("The result is too long: {} units.").arg(static_cast<unsigned long long>(size)));
  return static_cast<int>(size);
}

static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide text is read as code points");

char32_t const* as_code_points(wchar_t const* text) {
  return reinterpret_cast<char32_t const*>(text);
}

Error invalid_utf8() {
  return Error(String("Invalid UTF-8 data."));
}
Error invalid_utf16() {
  return Error(String("Invalid UTF-16 data."));
}
Error invalid_utf32() {
  return Error(String("Invalid UTF-32 data."));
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
  if (!utf::is_valid_utf8(bytes.data(), bytes.size())) return invalid_utf8();
  return fromUtf8(data);
}

Union<String, Error> String::tryFromUtf16(ByteArray const& data) {
  std::vector<char16_t> units = units_of<char16_t>(data);
  if (data.length() % 2 != 0 || !utf::is_valid_utf16(units.data(), units.size())) return invalid_utf16();
  return fromUtf16(data);
}

Union<String, Error> String::tryFromUtf32(ByteArray const& data) {
  std::vector<char32_t> points = units_of<char32_t>(data);
  if (data.length() % 4 != 0 || !valid_code_points(points)) return invalid_utf32();
  return fromUtf32(data);
}

// ---- native texts in

String String::fromUtf8(char const* text) {
  return text ? fromUtf8(text, encoded_length_of(std::strlen(text))) : String();
}

String String::fromUtf8(char const* text, int length) {
  return text && length > 0 ? String(std::string_view(text, std::size_t(length))) : String();
}

String String::fromUtf8(std::string const& text) {
  return fromUtf8(text.data(), encoded_length_of(text.size()));
}

String String::fromUtf16(char16_t const* text) {
  return text ? fromUtf16(text, encoded_length_of(std::char_traits<char16_t>::length(text))) : String();
}

String String::fromUtf16(char16_t const* text, int length) {
  return text && length > 0 ? String(std::u16string_view(text, std::size_t(length))) : String();
}

String String::fromUtf16(std::u16string const& text) {
  return String(std::u16string_view(text));
}

String String::fromUtf32(char32_t const* text) {
  return text ? fromUtf32(text, encoded_length_of(std::char_traits<char32_t>::length(text))) : String();
}

String String::fromUtf32(std::u32string const& text) {
  return fromUtf32(text.data(), encoded_length_of(text.size()));
}

String String::fromWideString(wchar_t const* text) {
  return text ? fromWideString(text, encoded_length_of(std::wcslen(text))) : String();
}

String String::fromWideString(wchar_t const* text, int length) {
  return fromUtf32(as_code_points(text), length);
}

String String::fromStdWString(std::wstring const& text) {
  return fromWideString(text.data(), encoded_length_of(text.size()));
}

Union<String, Error> String::tryFromUtf8(char const* text) {
  return text ? tryFromUtf8(text, encoded_length_of(std::strlen(text))) : String();
}

Union<String, Error> String::tryFromUtf8(char const* text, int length) {
  if (!text || length <= 0) return String();
  if (!utf::is_valid_utf8(text, std::size_t(length))) return invalid_utf8();
  return String(std::string_view(text, std::size_t(length)));
}

Union<String, Error> String::tryFromUtf8(std::string const& text) {
  if (!utf::is_valid_utf8(text.data(), text.size())) return invalid_utf8();
  return String(std::string_view(text));
}

Union<String, Error> String::tryFromUtf16(char16_t const* text) {
  return text ? tryFromUtf16(text, encoded_length_of(std::char_traits<char16_t>::length(text))) : String();
}

Union<String, Error> String::tryFromUtf16(char16_t const* text, int length) {
  if (!text || length <= 0) return String();
  return tryFromUtf16(std::u16string_view(text, std::size_t(length)));
}

Union<String, Error> String::tryFromUtf16(std::u16string const& text) {
  return tryFromUtf16(std::u16string_view(text));
}

Union<String, Error> String::tryFromUtf16(std::u16string_view text) {
  if (!utf::is_valid_utf16(text.data(), text.size())) return invalid_utf16();
  return String(text);
}

Union<String, Error> String::tryFromUtf32(char32_t const* text) {
  return text ? tryFromUtf32(text, encoded_length_of(std::char_traits<char32_t>::length(text))) : String();
}

Union<String, Error> String::tryFromUtf32(char32_t const* text, int length) {
  if (!text || length <= 0) return String();
  if (!valid_code_points(text, std::size_t(length))) return invalid_utf32();
  return fromUtf32(text, length);
}

Union<String, Error> String::tryFromUtf32(std::u32string const& text) {
  return tryFromUtf32(text.data(), encoded_length_of(text.size()));
}

// Wide text is code points here; a bad one keeps the wide text's message.
Union<String, Error> String::tryFromWideString(wchar_t const* text) {
  return text ? tryFromWideString(text, encoded_length_of(std::wcslen(text))) : String();
}

Union<String, Error> String::tryFromWideString(wchar_t const* text, int length) {
  if (!text || length <= 0) return String();
  if (!valid_code_points(as_code_points(text), std::size_t(length))) return invalid_utf16();
  return fromWideString(text, length);
}

// ---- native texts out

String::operator std::u32string() const {
  ByteArray encoded = toUtf32();
  std::string_view bytes = encoded.bytes();
  std::u32string points(bytes.size() / sizeof(char32_t), U'\0');
  if (!points.empty()) std::memcpy(points.data(), bytes.data(), points.size() * sizeof(char32_t));
  return points;
}

String::operator std::wstring() const {
  std::u32string points = static_cast<std::u32string>(*this);
  return std::wstring(points.begin(), points.end());
}

}  // namespace quon
