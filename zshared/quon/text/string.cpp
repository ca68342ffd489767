#include "zshared/quon/text/string.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/number_text.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/utf.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

String::String() noexcept : Any(instance_ptr{g_value_string_empty}) {}

String::String(unsigned count, char16_t unit) noexcept : Any(instance_ptr{g_value_string_empty}) {
  if (count == 0) return;
  // A text longer than 2^31 - 1 units cannot be measured: as unallocatable.
  if (auto* made = count <= INT32_MAX ? object_value_string_u16::create(count, unit) : nullptr)
    static_cast<Any&>(*this) = Any(instance_ptr{made});
  else
    static_cast<Any&>(*this) = BadAlloc();
}

namespace {

object_value_string* empty_string_object() noexcept {
  return static_cast<object_value_string*>(g_value_string_empty);
}

// The instance whose text this thread is reading: a converter that reads
// its own receiver's text sees the empty text instead of calling itself.
thread_local object_value const* t_instance_being_read = nullptr;

// The string object an instance of a string-like class stands for: what
// its class's `toString` gives for it, kept with the instance; null when
// the class has none or it gives no string.
object_value_string* converted_text_of(object_value* p) noexcept {
  auto* instance = static_cast<object_value_instance*>(p);
  if (t_instance_being_read == instance) return nullptr;
  object_value_class const* cls = instance->class_value();
  I_Callable_Generic const* converter = cls->methods_raw()[raw_method::TO_STRING];
  if (!converter || converter->empty()) converter = cls->find_method(meta_method_untyped("toString"));
  if (!converter || converter->empty()) return nullptr;
  object_value const* outer = t_instance_being_read;
  t_instance_being_read = instance;
  object_value* kept = nullptr;
  try {
    p->add_strong();
    Any self(instance_ptr{p});
    kept = instance->keep_stored_text(unwrap((*converter)(self)));
  } catch (...) {
    // The text is read where no failure can be reported (the text accessors
    // cannot throw): a converter that fails stands for no text, as one that
    // is missing does; toString() reports it.
    kept = nullptr;
  }
  t_instance_being_read = outer;
  return static_cast<object_value_string*>(kept);
}

}  // namespace

object_value_string* String::object() const noexcept {
  object_value* p = get();
  if (!p) return nullptr;
  switch (p->type()) {
    case ObjectType::STRING:
      return static_cast<object_value_string*>(p);
    case ObjectType::INSTANCE:
      if (object_value_string* text = converted_text_of(p)) return text;
      return empty_string_object();
    default:
      // A handle that holds an error in place of a string (an allocation
      // failure) reads as the empty text.
      return empty_string_object();
  }
}

String String::storedValue() const {
  object_value_string* text = object();
  if (!text) return String();
  text->add_strong();
  return String(Any(instance_ptr{text}));
}

String String::toString() const {
  object_value* p = get();
  if (!p || p->type() != ObjectType::INSTANCE) return *this;
  object_value_string* text = converted_text_of(p);
  if (!text) throw std::logic_error("[String::translate] The object is invalid.");
  text->add_strong();
  return String(Any(instance_ptr{text}));
}

int String::length() const {
  object_value* p = get();
  if (!p) return 0;
  ObjectType kind = p->type();
  if (kind == ObjectType::STRING && !p->has_dynamic_properties())
    return static_cast<int>(static_cast<object_value_string*>(p)->u16_length());
  // A string with properties of its own, or an instance of a derived class,
  // may answer its length itself.
  if (kind == ObjectType::STRING || kind == ObjectType::INSTANCE) {
    static meta_property_untyped const len_key("__len__");
    Any n = unwrap(propertyValue(len_key));
    if (!n.is_kind(ObjectType::INTEGER)) return 0;
    return static_cast<int>(std::clamp<int64_t>(Integer(n).value(), 0, INT32_MAX));
  }
  return static_cast<int>(object()->u16_length());
}

std::string_view String::u8() const {
  if (empty()) return {};
  return {object()->u8_data(), object()->u8_length()};
}

std::u16string_view String::u16() const {
  if (empty()) return {};
  return {object()->u16_data(), object()->u16_length()};
}

namespace internal {

// "{}" takes the next argument, "{N}" argument N, "{{" stands for "{";
// anything else after "{" is text, and an unfinished placeholder at the end
// is dropped. A missing or None argument gives nothing, a string its text,
// any other value its display text.
// `fetch(index)` gives argument `index` (below `count`); arguments are
// fetched only for the placeholders that use them.
template <class Fetch>
String expand_placeholders(std::u16string_view text, Fetch const& fetch, unsigned count) {
  std::u16string out;
  out.reserve(text.size() + 16 * std::min(count, 64u));
  unsigned automatic = 0;
  auto put = [&](int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(count)) return;
    Any value = unwrap(fetch(static_cast<unsigned>(index)));
    if (value.empty() || value.is_kind(ObjectType::NONE)) return;
    out += value.is_kind(ObjectType::STRING) ? String(value).u16() : display(value).u16();
  };
  std::size_t i = 0, n = text.size();
  while (i < n) {
    char16_t u = text[i];
    if (u != u'{') {
      out += u;
      ++i;
      continue;
    }
    if (i + 1 < n && text[i + 1] == u'{') {
      out += u'{';
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') ++j;
    if (j >= n) break;
    if (text[j] != u'}') {
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (j == i + 1) {
      put(automatic++);
    } else {
      int64_t index = 0;
      for (std::size_t k = i + 1; k < j; ++k) {
        index = index * 10 + (text[k] - u'0');
        if (index > 2147483647) throw std::out_of_range("stoi argument out of range");
      }
      put(index);
    }
    i = j + 1;
  }
  return String(std::u16string_view(out));
}

}  // namespace internal

String String::arg_n(Any const* values, unsigned count) const {
  if (is_kind(ObjectType::INSTANCE)) return argImplMethod(values, count);
  return argImplBuiltin(values, count);
}

String String::argImplBuiltin(Any const* values, unsigned count) const {
  return expand_placeholders(
      u16(), [values](unsigned i) -> Any const& { return values[i]; }, count);
}

String String::argImplMethod(Any const* values, unsigned count) const {
  static meta_method_untyped const arg_key("arg");
  Union<I_Callable_Generic, None> bound = boundMethod(arg_key);
  I_Callable_Generic method;
  if (!bound.empty()) {
    I_Callable_Generic found(static_cast<Any const&>(bound));
    Type result = found.resultType();
    if (!result.empty() && result.conformsTo(String::getType())) method = found;
  }
  if (method.empty()) throw bad_option_access(Type(instantiate_callable(String::getType())));
  Any got = unwrap(method.call_n(values, count));
  if (Error error = Error::cast(got); error.hasError()) throw error;
  Union<String, None> text = String::cast(got);
  if (text.empty()) throw bad_option_access(String::getType(), got);
  return String(static_cast<Any const&>(text));
}

String String::argWith(Any const& items) const {
  if (Union<I_Sequence_Generic, None> sequence = I_Sequence_Generic::cast(items); !sequence.empty()) {
    I_Sequence_Generic in_place(static_cast<Any const&>(sequence));
    return expand_placeholders(
        u16(), [&in_place](unsigned i) { return in_place.atOr(static_cast<int>(i), Any()); },
        in_place.length());
  }
  std::optional<std::vector<Any>> collected = iterable_items(unwrap(items));
  if (!collected) return String();
  return argImplBuiltin(collected->data(), static_cast<unsigned>(collected->size()));
}

int String::lengthUtf8() const {
  return empty() ? 0 : static_cast<int>(object()->u8_length());
}

char const* String::dataUtf8() const {
  return empty() ? "" : object()->u8_data_null_terminated();
}

bool String::isView() const {
  return empty() || !object()->units_inside();
}

namespace {

// The copy that the value's class makes, for an instance of a derived class
// or a string with methods of its own, when that class's member is not
// String's own (which is the built-in copy, and would come back here).
std::optional<String> copy_by_class(String const& self, char const* name) {
  object_value* p = self.get();
  if (!p || (p->type() != ObjectType::INSTANCE && !p->has_dynamic_methods())) return std::nullopt;
  meta_method_untyped key(name);
  Union<I_Callable_Generic, None> found = method_of(self, key);
  if (found.empty()) return std::nullopt;
  I_Callable_Generic method(static_cast<Any const&>(found));
  I_Callable_Generic const* own = String::getClass().object()->find_method(key);
  if (own && own->same_object(method)) return std::nullopt;
  Any got = unwrap(method.isIndependent() ? method() : method(self));
  if (Error error = Error::cast(got); error.hasError()) throw error;
  Union<String, None> text = String::cast(got);
  if (text.empty()) throw bad_option_access(String::getType(), got);
  return String(static_cast<Any const&>(text));
}

}  // namespace

String String::clone() const {
  if (std::optional<String> copy = copy_by_class(*this, "clone")) return *copy;
  return *this;
}

Union<String, Computed<String>, Error> String::deepClone() const {
  std::optional<String> copy;
  try {
    copy = copy_by_class(*this, "deepClone");
  } catch (Error const& error) {
    // The class's own copy failed: its Error is the result, as every copy
    // of a value reports one.
    return error;
  } catch (bad_option_access const&) {
    // A copy that is no String; the thrown form carries a stack text that
    // has no place in a value's message.
    return Error(String("[Option<{}>] Bad option access.").arg(String::getType().name()));
  }
  if (copy) return *copy;
  if (!isView()) return *this;
  std::u16string_view units = u16();
  if (units.empty()) return String();
  auto* made = object_value_string_u16::create(units.data(), static_cast<uint32_t>(units.size()));
  if (!made) throw std::bad_alloc();
  return String(Any(instance_ptr{made}));
}

String String::fromRawDataUnsafe(char16_t const* text, unsigned count) {
  auto* made = object_value_string_u16::create_literal(text, text ? count : 0u);
  if (!made) throw std::bad_alloc();
  return String(Any(instance_ptr{made}));
}

String String::fromRawDataUnsafe(char const* text, int count) {
  auto* made = object_value_string_u8::create_literal(text, text && count > 0 ? uint32_t(count) : 0u);
  if (!made) throw std::bad_alloc();
  return String(Any(instance_ptr{made}));
}

namespace literals {

String operator""_string(char const* text, std::size_t length) {
  auto* made = object_value_string_u8::create_literal(text, text ? static_cast<uint32_t>(length) : 0u);
  if (!made) throw std::bad_alloc();
  return String(Any(instance_ptr{made}));
}

String operator""_string(char16_t const* text, std::size_t length) {
  auto* made = object_value_string_u16::create_literal(text, text ? static_cast<uint32_t>(length) : 0u);
  if (!made) throw std::bad_alloc();
  return String(Any(instance_ptr{made}));
}

}  // namespace literals

String String::fromUtf32(char32_t const* text, int length) {
  if (!text || length <= 0) return String();
  std::u16string units;
  units.reserve(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return String();
    if (c >= 0x10000) {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return String(std::u16string_view(units));
}

ByteArray::ByteArray() noexcept : Any(instance_ptr{g_value_byte_array_empty}) {}

ByteArray::ByteArray(char const* data, unsigned length)
    : Any(length && data ? instance_ptr{object_value_byte_array::create(data, length)}
                         : instance_ptr{g_value_byte_array_empty}) {
  if (empty()) throw std::bad_alloc();
}

object_value_byte_array* ByteArray::object() const noexcept {
  return static_cast<object_value_byte_array*>(get());
}

std::string_view ByteArray::bytes() const {
  if (empty()) return {};
  return {object()->data(), object()->length()};
}

unsigned ByteArray::length() const {
  return empty() ? 0 : object()->length();
}

String String::fromInteger(int64_t value, int radix) {
  // The most frequent decimal texts are made once and shared; they outlive
  // every static destructor that may still format a number.
  static std::array<String, 128> const& small = *[] {
    auto* made = new std::array<String, 128>;
    for (int i = 0; i < 128; ++i) {
      std::u16string digits;
      for (char c : internal::integer_text(i, 10)) digits += static_cast<char16_t>(c);
      (*made)[std::size_t(i)] = String(std::u16string_view(digits));
    }
    return made;
  }();
  if (radix == 10 && value >= 0 && value < 128) return small[std::size_t(value)];
  if (radix < 2 || radix > 36) radix = 10;
  // Up to 64 digits and a sign, written from the end of the buffer.
  char16_t buffer[65];
  std::size_t at = sizeof buffer / sizeof buffer[0];
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    int d = static_cast<int>(magnitude % static_cast<uint64_t>(radix));
    buffer[--at] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
    magnitude /= static_cast<uint64_t>(radix);
  } while (magnitude != 0);
  if (value < 0) buffer[--at] = u'-';
  return String(std::u16string_view(buffer + at, sizeof buffer / sizeof buffer[0] - at));
}

String String::fromFloat(double value) {
  return String(std::string_view(internal::float_text(value)));
}

}  // namespace quon

std::size_t std::hash<quon::String>::operator()(quon::String const& text) const noexcept {
  return text.empty() ? 2166136261u : text.object()->hash();
}
