// The sequence face over every kind that has one: lists and tuples answer
// from their items, strings from their UTF-16 code units, byte arrays from
// their bytes, and instances of sequence classes through their own members.
#include <algorithm>
#include <string_view>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::ObjectType;

// Prototype links followed before a cast gives up.
constexpr int k_max_cast_steps = 256;

// The index with the length added once when it is negative.
int64_t adjusted(int index, unsigned length) {
  return index < 0 ? static_cast<int64_t>(index) + length : index;
}

// [start, stop) of a slice, clamped to the items.
struct bounds {
  unsigned start = 0;
  unsigned stop = 0;
};
bounds slice_bounds(int start, int64_t stop, unsigned length) {
  int64_t from = std::clamp<int64_t>(adjusted(start, length), 0, length);
  int64_t to = std::clamp<int64_t>(stop < 0 ? stop + length : stop, 0, length);
  if (to <= from) return {};
  return {static_cast<unsigned>(from), static_cast<unsigned>(to)};
}

bool is_sequence_instance(Any const& value) {
  if (internal::boxed_has_cast_bit(value, internal::cast_bits::SEQUENCE)) return true;
  return value.is_kind(ObjectType::INSTANCE) &&
         (static_cast<internal::object_value_instance*>(value.get())->class_value()->cast_mask() &
          internal::cast_bits::SEQUENCE) != 0;
}

Error out_of_range(int64_t index) {
  return Error(String("Index out of range: {}.").arg(static_cast<long long>(index)));
}

// The method of a sequence instance, called with the instance first unless
// it is independent; one declaring a result the operation cannot give counts
// as missing.
template <class... A>
Any call_own(Any const& self, char const* name, Type const* wanted, A const&... args) {
  Union<I_Callable_Generic, None> method = method_of(self, meta_method_untyped(name));
  if (method.empty()) return internal::helpers::error_method_not_found(String(name), self);
  I_Callable_Generic fn(static_cast<Any const&>(method));
  if (!internal::member_result_fits(fn, wanted))
    return internal::helpers::error_method_not_found(String(name), self);
  if (fn.isIndependent()) return fn(args...);
  return fn(self, args...);
}

// A code unit or a byte given as an integer item.
std::optional<int64_t> integer_item(Any const& item) {
  Any v = internal::unwrap(item);
  if (!v.is_kind(ObjectType::INTEGER)) return std::nullopt;
  return Integer(v).value();
}

// The position of `needle` in `text` at or after `from`, or -1; an empty
// needle is found where the search starts.
template <class Char>
int64_t find_in(std::basic_string_view<Char> text, std::basic_string_view<Char> needle, int from) {
  int64_t start = std::max<int64_t>(adjusted(from, static_cast<unsigned>(text.size())), 0);
  if (start > static_cast<int64_t>(text.size())) return -1;
  std::size_t found = text.find(needle, static_cast<std::size_t>(start));
  return found == std::basic_string_view<Char>::npos ? -1 : static_cast<int64_t>(found);
}

template <class Char>
int64_t count_in(std::basic_string_view<Char> text, std::basic_string_view<Char> needle) {
  if (needle.empty()) return 0;
  int64_t found = 0;
  for (std::size_t at = text.find(needle); at != std::basic_string_view<Char>::npos;
       at = text.find(needle, at + needle.size()))
    ++found;
  return found;
}

// The needle that an item stands for in a string: one code unit (the low 16
// bits of an integer) or the text of a string; none for other values.
std::optional<std::u16string> string_needle(Any const& item) {
  if (std::optional<int64_t> unit = integer_item(item))
    return std::u16string(1, static_cast<char16_t>(static_cast<uint64_t>(*unit) & 0xffff));
  Any v = internal::unwrap(item);
  if (v.is_kind(ObjectType::STRING)) return std::u16string(String(v).u16());
  return std::nullopt;
}

// The same in a byte array: a byte (an integer 0 to 255) or a byte array.
std::optional<std::string> bytes_needle(Any const& item) {
  if (std::optional<int64_t> byte = integer_item(item)) {
    if (*byte < 0 || *byte > 255) return std::nullopt;
    return std::string(1, static_cast<char>(static_cast<unsigned char>(*byte)));
  }
  Any v = internal::unwrap(item);
  if (v.is_kind(ObjectType::BYTE_ARRAY)) return std::string(ByteArray(v).bytes());
  return std::nullopt;
}

// Items of a list or tuple, compared by equality.
internal::small_vector<Any, 6> items_of(Any const& self) {
  if (self.is_kind(ObjectType::LIST))
    return static_cast<internal::object_value_list*>(self.get())->copy_and_load_items();
  return static_cast<internal::object_value_tuple*>(self.get())->copy_and_load_items();
}

// Equality as a list's own search decides it: the quick comparison, and the
// full one only where that cannot tell.
bool equal(Any const& a, Any const& b) {
  internal::quick_result quick = internal::quick_compare(a, b);
  if (quick != internal::quick_result::UNDECIDED) return quick == internal::quick_result::EQUAL;
  return internal::compare_objects_value(a, b) == 0;
}

}  // namespace

unsigned I_Sequence_Generic::length() const {
  if (is_kind(ObjectType::LIST)) return static_cast<internal::object_value_list*>(get())->length();
  if (is_kind(ObjectType::TUPLE)) return static_cast<internal::object_value_tuple*>(get())->length();
  if (is_kind(ObjectType::STRING))
    return static_cast<unsigned>(String(static_cast<Any const&>(*this)).length());
  if (is_kind(ObjectType::BYTE_ARRAY)) return ByteArray(static_cast<Any const&>(*this)).length();
  if (is_sequence_instance(*this)) {
    Any n = internal::unwrap(propertyValue(meta_property_untyped("__len__")));
    if (n.is_kind(ObjectType::INTEGER) && Integer(n).value() > 0)
      return static_cast<unsigned>(Integer(n).value());
  }
  return 0;
}

Union<Any, Computed<Any>, Error> I_Sequence_Generic::at(int index) const {
  using result = Union<Any, Computed<Any>, Error>;
  if (is_kind(ObjectType::LIST)) return result(static_cast<internal::object_value_list*>(get())->at(index));
  if (is_sequence_instance(*this)) return result(call_own(*this, "at", nullptr, Any(index)));
  unsigned n = length();
  int64_t i = adjusted(index, n);
  if (i < 0 || i >= n) return result(out_of_range(i));
  return result(atOr(static_cast<int>(i), Any()));
}

Any I_Sequence_Generic::atOr(int index, Any const& fallback) const {
  if (is_kind(ObjectType::LIST))
    return static_cast<internal::object_value_list*>(get())->at_or(index, fallback);
  if (is_kind(ObjectType::TUPLE))
    return static_cast<internal::object_value_tuple*>(get())->at_or(index, fallback);
  if (is_sequence_instance(*this)) {
    Any item = internal::unwrap(call_own(*this, "at", nullptr, Any(index)));
    return Error::cast(item).hasError() ? fallback : item;
  }
  unsigned n = length();
  int64_t i = adjusted(index, n);
  if (i < 0 || i >= n) return fallback;
  auto k = static_cast<std::size_t>(i);
  if (is_kind(ObjectType::STRING))
    return Any(static_cast<int>(String(static_cast<Any const&>(*this)).u16()[k]));
  return Any(
      static_cast<int>(static_cast<unsigned char>(ByteArray(static_cast<Any const&>(*this)).bytes()[k])));
}

Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> I_Sequence_Generic::sliced(int start) const {
  if (is_sequence_instance(*this))
    return Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error>(
        call_own(*this, "sliced", &I_Sequence_Generic::getType(), Any(start)));
  return sliced(start, static_cast<int>(std::min<unsigned>(length(), INT32_MAX)));
}

Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error> I_Sequence_Generic::sliced(int start,
                                                                                          int stop) const {
  using result = Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error>;
  if (is_kind(ObjectType::LIST))
    return result(static_cast<internal::object_value_list*>(get())->sliced(start, stop));
  if (is_kind(ObjectType::TUPLE))
    return result(static_cast<internal::object_value_tuple*>(get())->sliced(start, stop));
  if (is_sequence_instance(*this))
    return result(call_own(*this, "sliced", &I_Sequence_Generic::getType(), Any(start), Any(stop)));
  bounds b = slice_bounds(start, stop, length());
  if (is_kind(ObjectType::STRING))
    return result(String(String(static_cast<Any const&>(*this)).u16().substr(b.start, b.stop - b.start)));
  std::string_view bytes =
      ByteArray(static_cast<Any const&>(*this)).bytes().substr(b.start, b.stop - b.start);
  return result(ByteArray(bytes.data(), static_cast<unsigned>(bytes.size())));
}

Union<Integer, Computed<Integer>, Error> I_Sequence_Generic::indexOf(Any const& item, int from) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (is_kind(ObjectType::LIST))
    return result(Integer(static_cast<internal::object_value_list*>(get())->index_of(item, from)));
  if (is_sequence_instance(*this))
    return result(call_own(*this, "indexOf", &Integer::getType(), item, Any(from)));
  if (is_kind(ObjectType::STRING)) {
    std::optional<std::u16string> needle = string_needle(item);
    if (!needle) return result(Integer(-1));
    return result(Integer(static_cast<long long>(
        find_in(String(static_cast<Any const&>(*this)).u16(), std::u16string_view(*needle), from))));
  }
  if (is_kind(ObjectType::BYTE_ARRAY)) {
    std::optional<std::string> needle = bytes_needle(item);
    if (!needle) return result(Integer(-1));
    if (needle->empty()) return result(Integer(from));
    return result(Integer(static_cast<long long>(
        find_in(ByteArray(static_cast<Any const&>(*this)).bytes(), std::string_view(*needle), from))));
  }
  internal::small_vector<Any, 6> items = items_of(*this);
  auto n = static_cast<unsigned>(items.size());
  for (int64_t i = std::max<int64_t>(adjusted(from, n), 0); i < n; ++i)
    if (equal(items[static_cast<std::size_t>(i)], item)) return result(Integer(static_cast<long long>(i)));
  return result(Integer(-1));
}

Union<Integer, Computed<Integer>, Error> I_Sequence_Generic::lastIndexOf(Any const& item, int from) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (is_kind(ObjectType::LIST))
    return result(Integer(static_cast<internal::object_value_list*>(get())->last_index_of(item, from)));
  if (is_sequence_instance(*this))
    return result(call_own(*this, "lastIndexOf", &Integer::getType(), item, Any(from)));
  unsigned n = length();
  int64_t start = std::min<int64_t>(adjusted(from, n), static_cast<int64_t>(n) - 1);
  if (is_kind(ObjectType::STRING) || is_kind(ObjectType::BYTE_ARRAY)) {
    // Only a code unit or a byte is searched for, by its low bits.
    std::optional<int64_t> wanted = integer_item(item);
    if (!wanted) return result(Integer(-1));
    uint64_t mask = is_kind(ObjectType::STRING) ? 0xffff : 0xff;
    for (int64_t i = start; i >= 0; --i) {
      Any unit = atOr(static_cast<int>(i), Any());
      if (static_cast<uint64_t>(Integer(unit).value()) == (static_cast<uint64_t>(*wanted) & mask))
        return result(Integer(static_cast<long long>(i)));
    }
    return result(Integer(-1));
  }
  internal::small_vector<Any, 6> items = items_of(*this);
  for (int64_t i = std::min<int64_t>(start, static_cast<int64_t>(items.size()) - 1); i >= 0; --i)
    if (equal(items[static_cast<std::size_t>(i)], item)) return result(Integer(static_cast<long long>(i)));
  return result(Integer(-1));
}

Union<Boolean, Computed<Boolean>, Error> I_Sequence_Generic::isEmpty() const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (is_sequence_instance(*this)) {
    Any answer = internal::unwrap(propertyValue(meta_property_untyped("__isEmpty__")));
    if (answer.is_kind(ObjectType::BOOLEAN) || internal::is_error_result(answer)) return result(answer);
    return result(internal::bad_argument_error(Boolean::getType(), answer));
  }
  return result(Boolean(length() == 0));
}

Union<Integer, Computed<Integer>, Error> I_Sequence_Generic::count(Any const& item) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (is_sequence_instance(*this)) return result(call_own(*this, "count", &Integer::getType(), item));
  if (is_kind(ObjectType::STRING)) {
    std::optional<std::u16string> needle = string_needle(item);
    return result(Integer(static_cast<long long>(
        needle ? count_in(String(static_cast<Any const&>(*this)).u16(), std::u16string_view(*needle)) : 0)));
  }
  if (is_kind(ObjectType::BYTE_ARRAY)) {
    std::optional<std::string> needle = bytes_needle(item);
    return result(Integer(static_cast<long long>(
        needle ? count_in(ByteArray(static_cast<Any const&>(*this)).bytes(), std::string_view(*needle))
               : 0)));
  }
  long long found = 0;
  for (Any const& each : items_of(*this))
    if (equal(each, item)) ++found;
  return result(Integer(found));
}

Union<I_Sequence_Generic, None> I_Sequence_Generic::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < k_max_cast_steps; ++step) {
    current = internal::unwrap(current);
    if (current.empty()) break;
    if (current.is_kind(ObjectType::LIST) || current.is_kind(ObjectType::TUPLE) ||
        current.is_kind(ObjectType::STRING) || current.is_kind(ObjectType::BYTE_ARRAY) ||
        is_sequence_instance(current))
      return Union<I_Sequence_Generic, None>(current);
    if (!current.get()->has_prototype()) break;
    current = current.get()->prototype();
  }
  return Union<I_Sequence_Generic, None>();
}

Error I_Sequence_Generic::errorOutOfRange(I_Sequence_Generic const& sequence, String const& method,
                                          int index) {
  return Error(String("[{}:{}] Index out of range: {}.")
                   .arg(class_of(sequence).name(), method, static_cast<long long>(index)));
}

}  // namespace quon
