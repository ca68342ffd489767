// The read-only operations of strings: access, searching, deriving new
// texts, case, and reading numbers. Positions and lengths are UTF-16 units.
#include <locale.h>
#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/non_empty_string.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/text/text_limits.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

int64_t from_end(int64_t index, std::size_t length) {
  return index < 0 ? index + static_cast<int64_t>(length) : index;
}

String text(std::u16string_view units) {
  return String(units);
}

// The units [start, start + count) of the string as a slice sharing its
// text; a UTF-8 string that is not all ASCII has no byte position for a
// unit position at hand, and gives a copy.
String part(String const& self, std::size_t start, std::size_t count) {
  if (count == 0) return String();
  object_value_string const* source = self.object();
  auto const* u8 = dynamic_cast<object_value_string_u8 const*>(source);
  if (u8 && !u8->is_ascii()) return text(self.u16().substr(start, count));
  return String(Any(
      instance_ptr{make_slice(source, static_cast<uint32_t>(start), static_cast<uint32_t>(start + count))}));
}

List_Generic list_of(small_vector<Any, 6>&& items, bool non_empty) {
  return List_Generic::create(std::move(items), non_empty ? NonEmpty<String>::getType() : String::getType());
}

bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The simple upper-case mapping: the library maps the sharp s to its capital
// form, which the simple mapping does not (it has none).
utf8proc_int32_t simple_upper(utf8proc_int32_t code) {
  return code == 0xDF ? code : utf8proc_toupper(code);
}

String mapped(String const& self, utf8proc_int32_t (*map)(utf8proc_int32_t), bool first_only) {
  std::string_view bytes = self.u8();
  std::string out;
  out.reserve(bytes.size());
  auto const* p = reinterpret_cast<utf8proc_uint8_t const*>(bytes.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(bytes.size());
  bool first = true;
  while (left > 0) {
    utf8proc_int32_t code = 0;
    utf8proc_ssize_t used = utf8proc_iterate(p, left, &code);
    // Mapping ends at the first ill-formed sequence: what follows is dropped.
    if (used <= 0) break;
    utf8proc_int32_t made = first_only ? (first ? simple_upper(code) : utf8proc_tolower(code)) : map(code);
    first = false;
    utf8proc_uint8_t encoded[4];
    utf8proc_ssize_t n = utf8proc_encode_char(made, encoded);
    out.append(reinterpret_cast<char const*>(encoded), static_cast<std::size_t>(n));
    p += used;
    left -= used;
  }
  return String(std::string_view(out));
}

List_Generic pieces(String const& self, std::u16string_view separator, bool skip_empty) {
  std::u16string_view units = self.u16();
  small_vector<Any, 6> items;
  if (separator.empty() || units.find(separator) == std::u16string_view::npos) {
    if (!skip_empty || !units.empty()) items.push_back(self);
    return list_of(std::move(items), skip_empty);
  }
  std::size_t start = 0;
  for (std::size_t at = units.find(separator); at != std::u16string_view::npos;
       at = units.find(separator, start)) {
    if (!skip_empty || at > start) items.push_back(part(self, start, at - start));
    start = at + separator.size();
  }
  if (!skip_empty || start < units.size()) items.push_back(part(self, start, units.size() - start));
  return list_of(std::move(items), skip_empty);
}

// Where the run of ASCII digits that ends the text starts (the length when
// there is none).
std::size_t trailing_digits(std::string_view text) {
  std::size_t at = text.size();
  while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
  return at;
}

// A run of more than 19 digits reads as 0; 19 digits above the signed range
// wrap, as the order of such runs is not settled.
uint64_t digits_value(std::string_view digits) {
  if (digits.size() > 19) return 0;
  uint64_t value = 0;
  for (char c : digits) value = value * 10 + uint64_t(c - '0');
  return value;
}

// Code points compared after simple lower-casing; an undecodable sequence
// orders its text first when it is the receiver's, last when the other's.
int64_t compare_folded(std::string_view a, std::string_view b) {
  auto const* p = reinterpret_cast<utf8proc_uint8_t const*>(a.data());
  auto const* q = reinterpret_cast<utf8proc_uint8_t const*>(b.data());
  utf8proc_ssize_t left_a = static_cast<utf8proc_ssize_t>(a.size());
  utf8proc_ssize_t left_b = static_cast<utf8proc_ssize_t>(b.size());
  while (left_a > 0 && left_b > 0) {
    utf8proc_int32_t x = 0, y = 0;
    utf8proc_ssize_t used_a = utf8proc_iterate(p, left_a, &x);
    if (used_a <= 0) return -1;
    utf8proc_ssize_t used_b = utf8proc_iterate(q, left_b, &y);
    if (used_b <= 0) return 1;
    x = utf8proc_tolower(x);
    y = utf8proc_tolower(y);
    if (x != y) return x < y ? -1 : 1;
    p += used_a;
    q += used_b;
    left_a -= used_a;
    left_b -= used_b;
  }
  return left_a < left_b ? -1 : (left_a > left_b ? 1 : 0);
}

Error unable_to_convert(String const& text) {
  return Error(String("Unable to convert: '{}'.").arg(text));
}

// The decimal point is '.', whatever the process's locale says: strtod is
// told so by reading in the "C" conventions of the standard.
double read_float(char const* text, char** end) {
  static locale_t const c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return strtod_l(text, end, c_locale);
}

// The number read and the UTF-8 text after it.
Tuple_Generic pair_with_tail(Any number, char const* tail) {
  object_value_tuple::items_t items;
  items.push_back(std::move(number));
  items.push_back(*tail ? String(std::string_view(tail)) : String());
  object_value_tuple* made = object_value_tuple::create(std::move(items));
  if (!made) throw std::bad_alloc();
  return Tuple_Generic(Any(instance_ptr{made}));
}

// The integer of a UTF-8 text as the standard readers take it.
Union<Integer, Computed<Integer>, Error> read_integer(std::string const& all) {
  using result = Union<Integer, Computed<Integer>, Error>;
  std::size_t first = 0;
  while (first < all.size() && is_blank(all[first])) ++first;
  std::string s = all.substr(first);
  auto hex_after = [&](std::size_t at) {
    return s.size() > at + 1 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X');
  };
  errno = 0;
  char* end = nullptr;
  if (!s.empty() && s[0] == '-') {
    long long value = std::strtoll(s.c_str(), &end, hex_after(1) && s.size() >= 4 ? 16 : 10);
    if (end == s.c_str()) return result(Error(String("invalid stoll argument")));
    if (errno == ERANGE) return result(Error(String("stoll argument out of range")));
    return result(Integer(value));
  }
  bool hex = s.size() >= 3 && hex_after(0);
  char const* start = s.c_str() + (hex ? 2 : 0);
  // A sign after the blanks is the signed reader's, above; here only digits.
  if (*start == '-') return result(Error(String("invalid stoull argument")));
  unsigned long long value = std::strtoull(start, &end, hex ? 16 : 10);
  if (end == start) return result(Error(String("invalid stoull argument")));
  if (errno == ERANGE) return result(Error(String("stoull argument out of range")));
  return result(Integer(Any(value)));
}

}  // namespace

String String::toLower() const {
  return mapped(*this, utf8proc_tolower, false);
}

String String::toUpper() const {
  return mapped(*this, simple_upper, false);
}

String String::capitalized() const {
  return mapped(*this, nullptr, true);
}

char16_t String::at(int index) const {
  return atOr(index, 0);
}

char16_t String::atOr(int index, char16_t fallback) const {
  std::u16string_view units = u16();
  int64_t i = from_end(index, units.size());
  return i < 0 || i >= static_cast<int64_t>(units.size()) ? fallback : units[static_cast<std::size_t>(i)];
}

int String::indexOf(char16_t unit, int from) const {
  std::u16string_view units = u16();
  int64_t start = from_end(from, units.size());
  if (start < 0 || start >= static_cast<int64_t>(units.size())) return -1;
  std::size_t at = units.find(unit, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int String::indexOf(String const& needle, int from) const {
  std::u16string_view units = u16(), n = needle.u16();
  if (n.empty() || n.size() > units.size()) return -1;
  int64_t start = from_end(from, units.size());
  if (start < 0 || start >= static_cast<int64_t>(units.size())) return -1;
  std::size_t at = units.find(n, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int String::lastIndexOf(char16_t unit, int from) const {
  std::u16string_view units = u16();
  int64_t start = from_end(from, units.size());
  if (start < 0 || units.empty()) return -1;
  std::size_t at = units.rfind(unit, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int String::lastIndexOf(String const& needle, int from) const {
  std::u16string_view units = u16(), n = needle.u16();
  if (n.empty() || n.size() > units.size()) return -1;
  int64_t start = from_end(from, units.size());
  if (start < 0) return -1;
  std::size_t at = units.rfind(n, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

bool String::contains(char16_t unit) const {
  return u16().find(unit) != std::u16string_view::npos;
}

bool String::contains(String const& needle) const {
  return indexOf(needle, 0) >= 0;
}

int String::count(char16_t unit) const {
  std::u16string_view units = u16();
  return static_cast<int>(std::count(units.begin(), units.end(), unit));
}

int String::count(String const& needle) const {
  std::u16string_view units = u16(), n = needle.u16();
  if (n.empty()) return 0;
  int found = 0;
  for (std::size_t at = units.find(n); at != std::u16string_view::npos; at = units.find(n, at + n.size()))
    ++found;
  return found;
}

bool String::startsWith(char16_t unit) const {
  std::u16string_view units = u16();
  return !units.empty() && units.front() == unit;
}

bool String::startsWith(char const* prefix) const {
  return !prefix || u8().starts_with(std::string_view(prefix));
}

bool String::startsWith(char16_t const* prefix) const {
  return !prefix || u16().starts_with(std::u16string_view(prefix));
}

bool String::startsWith(String const& prefix) const {
  return u16().starts_with(prefix.u16());
}

bool String::endsWith(char16_t unit) const {
  std::u16string_view units = u16();
  return !units.empty() && units.back() == unit;
}

bool String::endsWith(char const* suffix) const {
  return !suffix || u8().ends_with(std::string_view(suffix));
}

bool String::endsWith(char16_t const* suffix) const {
  return !suffix || u16().ends_with(std::u16string_view(suffix));
}

bool String::endsWith(String const& suffix) const {
  return u16().ends_with(suffix.u16());
}

bool String::matchesWildcard(String const& pattern) const {
  std::u16string_view t = u16(), p = pattern.u16();
  constexpr std::size_t none = std::u16string_view::npos;
  std::size_t ti = 0, pi = 0, star = none, resume = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == u'?' || p[pi] == t[ti])) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      resume = ti;
    } else if (star != none) {
      ti = ++resume;
      pi = star + 1;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

int64_t String::compareNatural(String const& other) const {
  std::string_view a = u8(), b = other.u8();
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
  std::size_t i = trailing_digits(a), j = trailing_digits(b);
  if (i != j || i == a.size() || j == b.size()) return compare_folded(a, b);
  if (int64_t prefix = compare_folded(a.substr(0, i), b.substr(0, j)); prefix != 0) return prefix;
  uint64_t x = digits_value(a.substr(i)), y = digits_value(b.substr(j));
  return x < y ? -1 : (x > y ? 1 : 0);
}

String String::sliced(int from) const {
  std::u16string_view units = u16();
  int64_t start = from_end(from, units.size());
  if (start < 0 || start >= static_cast<int64_t>(units.size())) return String();
  return part(*this, static_cast<std::size_t>(start), units.size() - static_cast<std::size_t>(start));
}

String String::sliced(int from, int to) const {
  std::u16string_view units = u16();
  int64_t n = static_cast<int64_t>(units.size());
  int64_t start = from_end(from, units.size());
  if (start < 0 || start >= n) return String();
  int64_t end = std::min(from_end(to, units.size()), n);
  if (end <= start) return String();
  return part(*this, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

String String::substr(int start, int count) const {
  if (count < 1) return String();
  return sliced(start, static_cast<int>(std::min<int64_t>(int64_t(start) + count, INT32_MAX)));
}

String String::section(char16_t separator, int start, int end) const {
  std::u16string_view units = u16();
  small_vector<std::u16string_view, 6> parts;
  std::size_t begin = 0;
  for (std::size_t at = units.find(separator); at != std::u16string_view::npos;
       at = units.find(separator, begin)) {
    parts.push_back(units.substr(begin, at - begin));
    begin = at + 1;
  }
  parts.push_back(units.substr(begin));
  int64_t n = static_cast<int64_t>(parts.size());
  int64_t first = start < 0 ? start + n : start, last = end < 0 ? end + n : end;
  // A start still before the first field after counting from the end is
  // taken as the first field.
  first = std::max<int64_t>(first, 0);
  last = std::min(last, n - 1);
  if (first >= n || last < 0 || last < first) return String();
  if (first == last) return text(parts[static_cast<std::size_t>(first)]);
  std::u16string out;
  for (int64_t k = first; k <= last; ++k) {
    if (k > first) out += separator;
    out.append(parts[static_cast<std::size_t>(k)]);
  }
  return text(out);
}

List_Generic String::split(char16_t separator) const {
  return pieces(*this, std::u16string_view(&separator, 1), false);
}

List_Generic String::split(String const& separator) const {
  return pieces(*this, separator.u16(), false);
}

List_Generic String::splitSkipEmpty(char16_t separator) const {
  return pieces(*this, std::u16string_view(&separator, 1), true);
}

List_Generic String::splitSkipEmpty(String const& separator) const {
  return pieces(*this, separator.u16(), true);
}

String String::join(Any const& items) const {
  std::optional<std::vector<Any>> all = iterable_items(unwrap(items));
  if (!all) return String();
  if (all->size() == 1) {
    Any only = unwrap(all->front());
    if (only.is_kind(ObjectType::STRING)) return String(only);
  }
  std::u16string out;
  bool first = true;
  for (Any const& item : *all) {
    Any value = unwrap(item);
    char16_t unit = 0;
    bool is_text = value.is_kind(ObjectType::STRING);
    if (!is_text) {
      if (!value.is_kind(ObjectType::INTEGER)) break;
      auto* integer = static_cast<object_value_integer*>(value.get());
      if (!integer->fits_signed() || integer->value() < -128 || integer->value() > 65535) break;
      unit = static_cast<char16_t>(static_cast<uint16_t>(integer->value()));
    }
    if (!first) out += u16();
    first = false;
    if (is_text)
      out += String(value).u16();
    else
      out += unit;
    checked_length(out.size());
  }
  return text(out);
}

String String::replaced(char16_t before, char16_t after) const {
  std::u16string_view units = u16();
  if (units.find(before) == std::u16string_view::npos) return *this;
  std::u16string out(units);
  std::replace(out.begin(), out.end(), before, after);
  return text(out);
}

String String::replaced(char16_t before, String const& after) const {
  return replaced(String(std::u16string_view(&before, 1)), after);
}

String String::replaced(String const& before, char16_t after) const {
  return replaced(before, String(std::u16string_view(&after, 1)));
}

String String::replaced(String const& before, String const& after) const {
  std::u16string_view units = u16(), b = before.u16(), a = after.u16();
  if (b.empty() || units.find(b) == std::u16string_view::npos) return *this;
  if (b.size() == 1 && a.size() == 1) return replaced(b[0], a[0]);
  std::u16string out;
  std::size_t start = 0;
  for (std::size_t at = units.find(b); at != std::u16string_view::npos; at = units.find(b, start)) {
    out.append(units.substr(start, at - start));
    out.append(a);
    start = at + b.size();
    checked_length(out.size());
  }
  out.append(units.substr(start));
  return text(out);
}

String String::repeated(int64_t count) const {
  std::u16string_view units = u16();
  if (units.empty() || count <= 0) return String();
  std::size_t total = checked_length(uint64_t(units.size()) * uint64_t(count));
  std::u16string out;
  out.reserve(total);
  for (int64_t i = 0; i < count; ++i) out.append(units);
  return text(out);
}

String String::paddedLeft(int width, char16_t fill) const {
  std::u16string_view units = u16();
  if (width <= 0 || units.size() >= static_cast<std::size_t>(width)) return *this;
  std::u16string out(static_cast<std::size_t>(width) - units.size(), fill);
  out.append(units);
  return text(out);
}

String String::paddedRight(int width, char16_t fill) const {
  std::u16string_view units = u16();
  if (width <= 0 || units.size() >= static_cast<std::size_t>(width)) return *this;
  std::u16string out(units);
  out.append(static_cast<std::size_t>(width) - units.size(), fill);
  return text(out);
}

String String::trimmed() const {
  if (empty()) return String();
  return String(Any(instance_ptr{object()->trimmed()}));
}

String String::ltrimmed() const {
  if (empty()) return String();
  return String(Any(instance_ptr{object()->ltrimmed()}));
}

String String::rtrimmed() const {
  if (empty()) return String();
  return String(Any(instance_ptr{object()->rtrimmed()}));
}

String String::reversed() const {
  if (length() <= 1) return *this;
  return String(Any(instance_ptr{object()->reversed()}));
}

Union<Integer, Computed<Integer>, Error> String::toInteger() const {
  return read_integer(std::string(u8()));
}

Union<Tuple_Generic, Error> String::toIntegerAndTail() const {
  using result = Union<Tuple_Generic, Error>;
  std::string s(u8());
  std::size_t first = 0;
  while (first < s.size() && is_blank(s[first])) ++first;
  char const* begin = s.c_str() + first;
  char* end = nullptr;
  Any value;
  errno = 0;
  if (*begin == '-') {
    bool hex = begin[1] == '0' && (begin[2] == 'x' || begin[2] == 'X');
    value = Integer(static_cast<int64_t>(std::strtoll(begin, &end, hex ? 16 : 10)));
  } else {
    char const* digits = *begin == '+' ? begin + 1 : begin;
    bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    unsigned long long read = std::strtoull(begin, &end, hex ? 16 : 10);
    value = Integer(Any(read));
  }
  if (end == begin) return result(unable_to_convert(*this));
  return result(pair_with_tail(std::move(value), end));
}

Union<Float, Computed<Float>, Error> String::toFloat() const {
  using result = Union<Float, Computed<Float>, Error>;
  std::string s(u8());
  char* end = nullptr;
  double value = read_float(s.c_str(), &end);
  if (end == s.c_str()) return result(unable_to_convert(*this));
  return result(Float(value));
}

Union<Tuple_Generic, Error> String::toFloatAndTail() const {
  using result = Union<Tuple_Generic, Error>;
  std::string s(u8());
  char* end = nullptr;
  double value = read_float(s.c_str(), &end);
  if (end == s.c_str()) return result(unable_to_convert(*this));
  return result(pair_with_tail(Float(value), end));
}

Union<String, None> String::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::STRING:
        return Union<String, None>(current);
      case ObjectType::INSTANCE:
        // An instance of a string-like class is a String over the instance:
        // its text is read when it is needed.
        if ((static_cast<object_value_instance*>(p)->effective_class_value().object()->cast_mask() &
             cast_bits::STRING) != 0)
          return Union<String, None>(current);
        break;
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        current = unwrap(std::move(current));
        continue;
      default:
        break;
    }
    if (!p->has_prototype()) break;
    current = p->prototype();
  }
  return Union<String, None>();
}

Union<String, None> String::cast(Argument argument) {
  return cast(adopt_argument(argument));
}

}  // namespace quon
