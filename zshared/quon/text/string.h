// The String and ByteArray handles: immutable text (UTF-8 or UTF-16 objects)
// and bytes. Text given without content yields the shared empty objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zshared/quon/core/any.h"

namespace quon {

namespace internal {
class object_value_string;
class object_value_byte_array;
}  // namespace internal

class String : public Any {
 public:
  String() noexcept;  // the shared empty string
  explicit String(Any value) noexcept : Any(std::move(value)) {}
  String(char const* text) : Any(text) {}
  String(char const* text, int length) : Any(text, length) {}
  String(char16_t const* text) : Any(text) {}
  String(char16_t const* text, int length) : Any(text, length) {}
  String(std::string_view text) : Any(text) {}
  String(std::u16string_view text) : Any(text) {}

  internal::object_value_string* object() const noexcept;
  int length() const;           // UTF-16 units
  std::string_view u8() const;  // UTF-8 bytes
  std::u16string_view u16() const;
  std::string toStdString() const { return std::string(u8()); }

  // Each "{}" replaced in order by the display text of the next argument.
  template <class... A>
  String arg(A const&... args) const {
    Any const values[sizeof...(A) + 1] = {Any(args)..., Any()};
    return arg_n(values, sizeof...(A));
  }
  String arg_n(Any const* values, unsigned count) const;
  // A copy with every character mapped to its lower-case form (Unicode
  // simple case mapping, so the length in characters stays the same).
  String toLower() const;

  // The digits of the integer in the radix (2 to 36), "-" first when
  // negative.
  static String fromInteger(int64_t value, int radix = 10);
  // The double in fixed notation (see internal::float_text).
  static String fromFloat(double value);
  // Valid UTF-16 gives a string, an unpaired surrogate an Error object.
  static Any tryFromUtf16(std::u16string_view text);
  static String fromUtf32(char32_t const* text, int length);
  static String fromWideString(wchar_t const* text, int length);
  static Type const& getType();
};

class ByteArray : public Any {
 public:
  ByteArray() noexcept;  // the shared empty byte array
  explicit ByteArray(Any value) noexcept : Any(std::move(value)) {}
  ByteArray(char const* data, unsigned length);

  internal::object_value_byte_array* object() const noexcept;
  std::string_view bytes() const;
  unsigned length() const;
};

// The display text of a value, used in messages.
String display(Any const& value);

}  // namespace quon
