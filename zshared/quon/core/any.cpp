#include "zshared/quon/core/any.h"

#include <cstring>
#include <cwchar>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

// Shared static objects are handed out without counting.
inline instance_ptr shared(object_value* p) noexcept {
  return instance_ptr{p};
}

instance_ptr u8_text(char const* text, std::size_t length, bool share_empty) {
  if (length == 0 && share_empty) return shared(g_value_string_empty);
  if (length > UINT32_MAX) throw std::length_error("text too long");
  object_value_string_u8* s = object_value_string_u8::create(text, static_cast<uint32_t>(length));
  if (!s) throw std::bad_alloc();
  return instance_ptr{s};
}

instance_ptr u16_text(char16_t const* text, std::size_t length, bool share_empty) {
  if (length == 0 && share_empty) return shared(g_value_string_empty);
  if (length > UINT32_MAX) throw std::length_error("text too long");
  object_value_string_u16* s = object_value_string_u16::create(text, static_cast<uint32_t>(length));
  if (!s) throw std::bad_alloc();
  return instance_ptr{s};
}

// Lengths of the 32-bit texts travel as int.
int checked_length(std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long");
  return static_cast<int>(length);
}

std::size_t u32_length(char32_t const* text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

}  // namespace

Any::Any(bool value) noexcept : m_ptr(value ? g_value_boolean_true : g_value_boolean_false) {}
Any::Any(char value) noexcept : m_ptr(small_integer(static_cast<signed char>(value))) {}
Any::Any(signed char value) noexcept : m_ptr(small_integer(value)) {}
Any::Any(unsigned char value) noexcept : m_ptr(small_integer(value)) {}

Any::Any(long long value) noexcept {
  if (value >= small_integer_min && value <= small_integer_max)
    m_ptr = small_integer(static_cast<int>(value));
  else
    m_ptr = new object_value_integer_typed<long long>(value);
}

Any::Any(unsigned long long value) noexcept {
  if (value <= static_cast<unsigned long long>(small_integer_max))
    m_ptr = small_integer(static_cast<int>(value));
  else
    m_ptr = new object_value_integer_typed<unsigned long long>(value);
}

Any::Any(double value) noexcept {
  if (value == 0.0)
    m_ptr = g_value_float_zero;
  else
    m_ptr = new object_value_float(value);
}

Any::Any(char const* text) : Any(u8_text(text, text ? std::strlen(text) : 0, true)) {}

// A negative length is refused: the handle stays empty.
Any::Any(char const* text, int length) {
  if (length < 0) return;
  *this = Any(u8_text(text, text ? static_cast<std::size_t>(length) : 0, true));
}

Any::Any(char16_t const* text)
    : Any(u16_text(text, text ? std::char_traits<char16_t>::length(text) : 0, true)) {}

Any::Any(char16_t const* text, int length) {
  if (length < 0) return;
  *this = Any(u16_text(text, text ? static_cast<std::size_t>(length) : 0, true));
}

Any::Any(char32_t const* text) : Any(String::fromUtf32(text, checked_length(u32_length(text)))) {}

Any::Any(char32_t const* text, int length) {
  if (length < 0) return;
  *this = String::fromUtf32(text, length);
}

Any::Any(wchar_t const* text)
    : Any(String::fromWideString(text, text ? checked_length(std::wcslen(text)) : 0)) {}

Any::Any(wchar_t const* text, int length) {
  if (length < 0) return;
  *this = String::fromWideString(text, length);
}

// The standard strings and views always make a string object of their own.
Any::Any(std::string const& text) : Any(u8_text(text.data(), text.size(), false)) {}
Any::Any(std::string_view const& text) : Any(u8_text(text.data(), text.size(), false)) {}
Any::Any(std::u16string const& text) : Any(u16_text(text.data(), text.size(), false)) {}
Any::Any(std::u16string_view const& text) : Any(u16_text(text.data(), text.size(), false)) {}
Any::Any(std::u32string const& text) : Any(String::fromUtf32(text.data(), checked_length(text.size()))) {}
Any::Any(std::u32string_view const& text)
    : Any(String::fromUtf32(text.data(), checked_length(text.size()))) {}
Any::Any(std::wstring const& text) : Any(String::fromWideString(text.data(), checked_length(text.size()))) {}
Any::Any(std::wstring_view const& text)
    : Any(String::fromWideString(text.data(), checked_length(text.size()))) {}

bool Any::operator==(Any const& other) const {
  return compare_objects_value(*this, other) == 0;
}

std::partial_ordering Any::operator<=>(Any const& other) const {
  int c = compare_objects_value(*this, other);
  if (c < 0) return std::partial_ordering::less;
  if (c == 0) return std::partial_ordering::equivalent;
  if (c == 1) return std::partial_ordering::greater;
  return std::partial_ordering::unordered;
}

Any Any::call_n(Any const* args, unsigned count) const {
  if (empty()) return Error::internal();
  // Hold the callee while it runs, whatever the call does to this handle.
  Any self(*this);
  ObjectType kind = self.get()->type();
  if (kind == ObjectType::CALLABLE)
    return static_cast<object_value_callable*>(self.get())->call_with(args, count);
  if (count >= 12) return Error(String("The object doesn't provide 'invoke' method"));
  if (kind != ObjectType::CLASS && kind != ObjectType::INSTANCE) return Error::internal();
  // An initializer, a factory or a "call" method may be native code that
  // throws; a call answers every failure as its result.
  try {
    if (kind == ObjectType::CLASS)
      return call_class(static_cast<object_value_class*>(self.get()), args, count);
    return call_instance(self, args, count);
  } catch (...) {
    return Error::fromCurrentException();
  }
}

None None::value() noexcept {
  return None(Any(instance_ptr{g_value_none}));
}

}  // namespace quon

std::size_t std::hash<quon::I_Immutable>::operator()(quon::I_Immutable const& v) const {
  return static_cast<std::size_t>(quon::hash_of(v) & 0xFFFFFFFFu);
}

bool std::equal_to<quon::I_Immutable>::operator()(quon::I_Immutable const& a,
                                                  quon::I_Immutable const& b) const {
  return quon::internal::compare_objects_value(a, b) == 0;
}
