// The String and ByteArray handles: immutable text (UTF-8 or UTF-16 objects)
// and bytes. Text given without content yields the shared empty objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zshared/quon/core/any.h"

namespace quon {

class List_Generic;
class Tuple_Generic;
class ByteArray;
class Integer;
class Float;
class Type;
class Class_Generic;
class Error;
template <class T>
class Computed;
template <class... T>
class Union;
class None;

namespace internal {
class object_value_string;
class object_value_byte_array;
struct Argument;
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
  String(char32_t const* text) : Any(text) {}
  String(char32_t const* text, int length) : Any(text, length) {}
  String(std::u32string_view text) : Any(text) {}
  String(wchar_t const* text) : Any(text) {}
  String(std::wstring_view text) : Any(text) {}
  // `count` copies of the unit; when they cannot be allocated the handle
  // holds the shared "Allocation failed" error instead.
  String(unsigned count, char16_t unit) noexcept;

  // Copies of the text. Explicit, so that a String never meets two standard
  // strings in one overload set or comparison.
  explicit operator std::string() const { return std::string(u8()); }
  explicit operator std::u16string() const { return std::u16string(u16()); }
  // Empty for ill-formed text.
  explicit operator std::u32string() const;
  explicit operator std::wstring() const;
  // Views of this string's own forms, so only for a string that outlives them.
  explicit operator std::string_view() const& { return u8(); }
  explicit operator std::u16string_view() const& { return u16(); }

  internal::object_value_string* object() const noexcept;
  int length() const;           // UTF-16 units
  std::string_view u8() const;  // UTF-8 bytes
  std::u16string_view u16() const;
  std::string toStdString() const { return std::string(u8()); }
  bool isEmpty() const { return length() == 0; }
  // The UTF-8 form's bytes and their number (made on first need).
  int lengthUtf8() const;
  char const* dataUtf8() const;
  // Whether the units live outside the object: views, slices, raw data,
  // literals and every UTF-8 string (whose UTF-16 form is a separate buffer).
  bool isView() const;
  // A handle may refer to an instance of a script class derived from
  // String: its text is then what the class's `toString` gives for it (the
  // empty text without one), kept with the instance so that views of it
  // live as long as the instance does. Every operation reads that text.
  String storedValue() const;
  // The string itself, or the text of an instance; for an instance whose
  // class gives no text, the logic error "[String::translate] The object is
  // invalid.".
  String toString() const;
  // The string itself (strings are immutable). An instance of a derived
  // class, or a string with methods of its own, is copied by its class's
  // clone when that is not String's; its Error is thrown.
  String clone() const;
  // This string when it holds its units itself, else a copy that does; an
  // instance of a derived class as by clone, with its class's deepClone.
  // The class's copy failing gives its Error.
  Union<String, Computed<String>, Error> deepClone() const;
  // Over the caller's memory, neither copied nor checked; it must outlive
  // the string and every slice of it.
  static String fromRawDataUnsafe(char16_t const* text, unsigned count);
  static String fromRawDataUnsafe(char const* text, int count);

  // Each "{}" replaced in order by the display text of the next argument.
  template <class... A>
  String arg(A const&... args) const {
    Any const values[sizeof...(A) + 1] = {Any(args)..., Any()};
    return arg_n(values, sizeof...(A));
  }
  // An instance of a derived class formats through its own `arg` method
  // (argImplMethod), a string object with the built-in expansion.
  String arg_n(Any const* values, unsigned count) const;
  String argImplBuiltin(Any const* values, unsigned count) const;
  // The receiver's `arg` method, when it answers a String, called with the
  // values; without one the bad option access for callables of String,
  // and its Error or a result that is no String thrown.
  String argImplMethod(Any const* values, unsigned count) const;
  // The placeholders filled from the items: a sequence is read in place,
  // any other iterable collected first (the empty string when that fails).
  String argWith(Any const& items) const;
  // A copy with every character mapped to its lower-case form (Unicode
  // simple case mapping, so the length in characters stays the same).
  String toLower() const;
  String toUpper() const;
  // The first character upper-cased and the rest lower-cased.
  String capitalized() const;

  // ---- searching (units are UTF-16; indexes below 0 count from the end)
  // The unit at the index, 0 (or `fallback`) outside the text.
  char16_t at(int index) const;
  char16_t atOr(int index, char16_t fallback) const;
  // A start outside the text (after the length is added) finds nothing.
  int indexOf(char16_t unit, int from = 0) const;
  // An empty needle is never found.
  int indexOf(String const& needle, int from = 0) const;
  // The last position at or before `from`.
  int lastIndexOf(char16_t unit, int from = INT32_MAX) const;
  int lastIndexOf(String const& needle, int from = INT32_MAX) const;
  bool contains(char16_t unit) const;
  // An empty needle is never contained.
  bool contains(String const& needle) const;
  // Non-overlapping occurrences; 0 for an empty needle.
  int count(char16_t unit) const;
  int count(String const& needle) const;
  // A null text is a prefix and a suffix of every string; byte texts are
  // UTF-8.
  bool startsWith(char16_t unit) const;
  bool startsWith(char const* prefix) const;
  bool startsWith(char16_t const* prefix) const;
  bool startsWith(String const& prefix) const;
  bool endsWith(char16_t unit) const;
  bool endsWith(char const* suffix) const;
  bool endsWith(char16_t const* suffix) const;
  bool endsWith(String const& suffix) const;
  // '?' matches one unit, '*' any run; case-sensitive, no escapes.
  bool matchesWildcard(String const& pattern) const;
  // Case-insensitive order in which equal texts before trailing numbers
  // order by those numbers: "file9" before "file10". -1, 0 or 1.
  int64_t compareNatural(String const& other) const;

  // ---- deriving; slices share the text. A result beyond 2^31 - 1 units
  // throws the Error "The result is too long: {} units."
  // A start outside the text gives the empty string; a stop beyond the end
  // is the end.
  String sliced(int from) const;
  String sliced(int from, int to) const;
  String substr(int start, int count) const;
  // Fields `start` to `end` (inclusive, negative ones counted from the
  // last) of the text split at the separator, joined by it again.
  String section(char16_t separator, int start, int end) const;
  List_Generic split(char16_t separator) const;
  List_Generic split(String const& separator) const;
  List_Generic splitSkipEmpty(char16_t separator) const;
  List_Generic splitSkipEmpty(String const& separator) const;
  // The items with this text between them: strings whole, integers from
  // -128 to 65535 as one code unit (negative ones sign-extended); the first
  // item of any other kind ends the items.
  String join(Any const& items) const;
  // Replaced text is not searched again.
  String replaced(char16_t before, char16_t after) const;
  String replaced(char16_t before, String const& after) const;
  String replaced(String const& before, char16_t after) const;
  String replaced(String const& before, String const& after) const;
  String repeated(int64_t count) const;
  String paddedLeft(int width, char16_t fill) const;
  String paddedRight(int width, char16_t fill) const;
  String trimmed() const;
  String ltrimmed() const;
  String rtrimmed() const;
  String reversed() const;

  // ---- numbers. Blanks before the number and its sign are skipped; "0x"
  // reads hexadecimal digits; what follows the number is ignored. Failures
  // are "invalid stoll argument", "stoll argument out of range" and their
  // "stoull" forms for unsigned reads.
  Union<Integer, Computed<Integer>, Error> toInteger() const;
  // The number that starts the text and the text after it, as a tuple;
  // out-of-range integers give the nearest limit. "Unable to convert:
  // '{}'." when no number starts the text.
  Union<Tuple_Generic, Error> toIntegerAndTail() const;
  // "Unable to convert: '{}'." when no number starts the text.
  Union<Float, Computed<Float>, Error> toFloat() const;
  Union<Tuple_Generic, Error> toFloatAndTail() const;

  // The value as a string (computed values evaluated, weak references
  // resolved, prototypes looked through), or None.
  static Union<String, None> cast(Any const& value);
  // The same for an object lent or handed over (released when done).
  static Union<String, None> cast(internal::Argument argument);
  static Class_Generic const& getClass();

  // The digits of the integer in the radix (2 to 36), "-" first when
  // negative.
  static String fromInteger(int64_t value, int radix = 10);
  // The double in fixed notation (see internal::float_text).
  static String fromFloat(double value);
  // ---- texts in. A null pointer, a length not above 0 and empty text give
  // the empty string; nothing is checked.
  static String fromUtf8(char const* text);
  static String fromUtf8(char const* text, int length);
  static String fromUtf8(std::string const& text);
  static String fromUtf16(char16_t const* text);
  static String fromUtf16(char16_t const* text, int length);
  static String fromUtf16(std::u16string const& text);
  // A surrogate code point or one above 0x10FFFF gives the empty string.
  static String fromUtf32(char32_t const* text);
  static String fromUtf32(char32_t const* text, int length);
  static String fromUtf32(std::u32string const& text);
  // Wide characters are 32 bits here: each is a code point, as in fromUtf32.
  static String fromWideString(wchar_t const* text);
  static String fromWideString(wchar_t const* text, int length);
  static String fromStdWString(std::wstring const& text);
  // The same, checked: "Invalid UTF-8 data.", "Invalid UTF-16 data." (wide
  // text too) or "Invalid UTF-32 data." when the text is not well-formed.
  static Union<String, Error> tryFromUtf8(char const* text);
  static Union<String, Error> tryFromUtf8(char const* text, int length);
  static Union<String, Error> tryFromUtf8(std::string const& text);
  static Union<String, Error> tryFromUtf16(char16_t const* text);
  static Union<String, Error> tryFromUtf16(char16_t const* text, int length);
  static Union<String, Error> tryFromUtf16(std::u16string const& text);
  static Union<String, Error> tryFromUtf16(std::u16string_view text);
  static Union<String, Error> tryFromUtf32(char32_t const* text);
  static Union<String, Error> tryFromUtf32(char32_t const* text, int length);
  static Union<String, Error> tryFromUtf32(std::u32string const& text);
  static Union<String, Error> tryFromWideString(wchar_t const* text);
  static Union<String, Error> tryFromWideString(wchar_t const* text, int length);

  // ---- encoded bytes, in the platform's byte order, without byte-order
  // marks. The UTF-8 bytes are the string's own cached form.
  ByteArray toUtf8() const;
  ByteArray toUtf16() const;
  // Empty for ill-formed text.
  ByteArray toUtf32() const;
  // A final 0 unit of the bytes is not part of the text; the bytes are not
  // checked. An odd final byte (a partial final group) is ignored.
  static String fromUtf8(ByteArray const& data);
  static String fromUtf16(ByteArray const& data);
  static String fromUtf32(ByteArray const& data);
  // The same, checked: "Invalid UTF-8 data." and its UTF-16 and UTF-32
  // forms when the bytes are not well-formed.
  static Union<String, Error> tryFromUtf8(ByteArray const& data);
  static Union<String, Error> tryFromUtf16(ByteArray const& data);
  static Union<String, Error> tryFromUtf32(ByteArray const& data);
  static Type const& getType();
};

// Immutable bytes. Transformations give new arrays, or this one where
// nothing changes; slices share the bytes of the array they were cut from.
class ByteArray : public Any {
 public:
  ByteArray() noexcept;  // the shared empty byte array
  explicit ByteArray(Any value) noexcept : Any(std::move(value)) {}
  ByteArray(char const* data, unsigned length);
  // `count` copies of the byte.
  ByteArray(int count, unsigned char fill);

  internal::object_value_byte_array* object() const noexcept;
  std::string_view bytes() const;
  unsigned length() const;
  bool isEmpty() const { return length() == 0; }

  // ---- reading (indexes below 0 count from the end)
  // 0 outside the array.
  unsigned char at(int index) const;
  unsigned char atOr(int index, unsigned char fallback) const;
  bool contains(unsigned char b) const;
  bool contains(ByteArray const& needle) const;
  // Non-overlapping occurrences; 0 for an empty needle.
  int count(unsigned char b) const;
  int count(ByteArray const& needle) const;
  int indexOf(unsigned char b, int from = 0) const;
  // An empty needle gives `from` as it was given.
  int indexOf(ByteArray const& needle, int from = 0) const;
  int lastIndexOf(unsigned char b, int from = -1) const;
  int lastIndexOf(ByteArray const& needle, int from = -1) const;
  bool startsWith(unsigned char b) const;
  bool startsWith(ByteArray const& prefix) const;
  bool endsWith(unsigned char b) const;
  bool endsWith(ByteArray const& suffix) const;
  // Slices sharing the bytes; out of range gives the shared empty array.
  ByteArray sliced(int from) const;
  ByteArray sliced(int from, int to) const;

  // 32-bit FNV-1a over the bytes.
  uint32_t hash() const;
  bool isNullTerminated() const;
  bool isPrintableAscii() const;
  bool isValidUtf8() const;
  // Little-endian 16-bit units.
  bool isValidUtf16() const;
  bool isView() const;
  ByteArray asNullTerminated() const;
  // An array owning its bytes: this one when it does already.
  ByteArray deepClone() const;

  // ---- transformations; a result beyond 2^31 - 1 bytes throws the Error
  // "The result is too long: {} units."
  ByteArray paddedLeft(int width, unsigned char fill) const;
  ByteArray paddedRight(int width, unsigned char fill) const;
  ByteArray repeated(int times) const;
  ByteArray reversed() const;
  ByteArray replaced(unsigned char before, unsigned char after) const;
  ByteArray replaced(unsigned char before, ByteArray const& after) const;
  ByteArray replaced(ByteArray const& before, unsigned char after) const;
  ByteArray replaced(ByteArray const& before, ByteArray const& after) const;
  // An empty separator is never found: one piece, the whole array.
  List_Generic split(unsigned char separator) const;
  List_Generic split(ByteArray const& separator) const;
  List_Generic splitSkipEmpty(unsigned char separator) const;
  List_Generic splitSkipEmpty(ByteArray const& separator) const;
  // The items (byte arrays, or integers 0 .. 255 as one byte) with this
  // array between them; other items are skipped.
  ByteArray join(Any const& items) const;

  // ---- encodings
  enum Base64Options : uint32_t { STANDARD = 0, URL_SAFE = 1, OMIT_PADDING = 2 };
  String toBase64(uint32_t options = STANDARD) const;
  // Either alphabet, padding optional, white space skipped; else "Invalid
  // Base64 data.".
  static Union<ByteArray, Computed<ByteArray>, Error> fromBase64(ByteArray const& text);
  String toHex() const;
  // Hexadecimal digit pairs, white space skipped; else "Invalid character:
  // {}." or "Unterminated string.".
  static Union<ByteArray, Computed<ByteArray>, Error> fromHex(ByteArray const& text);

  // The value as a byte array (computed values evaluated, weak references
  // resolved, prototypes looked through), or None.
  static Union<ByteArray, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

// The display text of a value, used in messages.
String display(Any const& value);

namespace literals {
// Strings over the literal's static text, neither copied nor validated.
String operator""_string(char const* text, std::size_t length);
String operator""_string(char16_t const* text, std::size_t length);
}  // namespace literals

}  // namespace quon

// 32-bit FNV-1a over the UTF-16 bytes (zero bytes skipped): equal texts hash
// alike whatever their storage.
template <>
struct std::hash<quon::String> {
  std::size_t operator()(quon::String const& text) const noexcept;
};
