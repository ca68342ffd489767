// The read-only operations of strings: access, searching, deriving new
// texts, case, and reading numbers. Positions and lengths are UTF-16 units.
#include <locale.h>
#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/text/text_limits.h"

namespace quon {

using namespace internal;

namespace {

int64_t from_end(int64_t index, std::size_t length) {
  return index < 0 ? index + static_cast<int64_t>(length) : index;
}

String text(std::u16string_view units) {
  return String(units);
}

List_Generic list_of(small_vector<Any, 6>&& items) {
  return List_Generic::create(std::move(items), String::getType());
}

bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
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
    if (used <= 0) {
      out.push_back(static_cast<char>(*p));
      ++p;
      --left;
      continue;
    }
    utf8proc_int32_t made =
        first_only ? (first ? utf8proc_toupper(code) : utf8proc_tolower(code)) : map(code);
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
    return list_of(std::move(items));
  }
  std::size_t start = 0;
  for (std::size_t at = units.find(separator); at != std::u16string_view::npos;
       at = units.find(separator, start)) {
    if (!skip_empty || at > start) items.push_back(text(units.substr(start, at - start)));
    start = at + separator.size();
  }
  if (!skip_empty || start < units.size()) items.push_back(text(units.substr(start)));
  return list_of(std::move(items));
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

String String::toUpper() const {
  return mapped(*this, utf8proc_toupper, false);
}

String String::capitalized() const {
  return mapped(*this, nullptr, true);
}

char16_t String::at(int index) const {
  std::u16string_view units = u16();
  int64_t i = from_end(index, units.size());
  return i < 0 || i >= static_cast<int64_t>(units.size()) ? 0 : units[static_cast<std::size_t>(i)];
}

int String::indexOf(char16_t unit, int from) const {
  std::u16string_view units = u16();
  int64_t start = std::max<int64_t>(0, from_end(from, units.size()));
  if (start >= static_cast<int64_t>(units.size())) return -1;
  std::size_t at = units.find(unit, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int String::indexOf(String const& needle, int from) const {
  std::u16string_view units = u16(), n = needle.u16();
  if (n.empty()) return -1;
  int64_t start = std::max<int64_t>(0, from_end(from, units.size()));
  if (start >= static_cast<int64_t>(units.size())) return -1;
  std::size_t at = units.find(n, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int String::lastIndexOf(String const& needle) const {
  std::u16string_view n = needle.u16();
  if (n.empty()) return -1;
  std::size_t at = u16().rfind(n);
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

bool String::contains(String const& needle) const {
  return needle.length() == 0 || u16().find(needle.u16()) != std::u16string_view::npos;
}

int String::count(String const& needle) const {
  std::u16string_view units = u16(), n = needle.u16();
  if (n.empty()) return 0;
  int found = 0;
  for (std::size_t at = units.find(n); at != std::u16string_view::npos; at = units.find(n, at + n.size()))
    ++found;
  return found;
}

bool String::startsWith(String const& prefix) const {
  return u16().substr(0, prefix.u16().size()) == prefix.u16();
}

bool String::endsWith(String const& suffix) const {
  std::u16string_view units = u16(), s = suffix.u16();
  return s.size() <= units.size() && units.substr(units.size() - s.size()) == s;
}

String String::sliced(int from) const {
  std::u16string_view units = u16();
  int64_t start = std::clamp<int64_t>(from_end(from, units.size()), 0, static_cast<int64_t>(units.size()));
  return text(units.substr(static_cast<std::size_t>(start)));
}

String String::sliced(int from, int to) const {
  std::u16string_view units = u16();
  int64_t n = static_cast<int64_t>(units.size());
  int64_t start = std::clamp<int64_t>(from_end(from, units.size()), 0, n);
  int64_t end = std::clamp<int64_t>(from_end(to, units.size()), 0, n);
  if (end <= start) return String();
  return text(units.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

List_Generic String::split(char16_t separator) const {
  return pieces(*this, std::u16string_view(&separator, 1), false);
}

List_Generic String::split(String const& separator) const {
  return pieces(*this, separator.u16(), false);
}

List_Generic String::splitSkipEmpty(String const& separator) const {
  return pieces(*this, separator.u16(), true);
}

String String::join(Any const& items) const {
  std::optional<std::vector<Any>> all = iterable_items(unwrap(items));
  if (!all) return String();
  std::u16string out;
  bool first = true;
  for (Any const& item : *all) {
    if (!first) out += u16();
    first = false;
    Any value = unwrap(item);
    out += value.is_kind(ObjectType::STRING) ? String(value).u16() : display(value).u16();
    checked_length(out.size());
  }
  return text(out);
}

String String::replaced(String const& before, String const& after) const {
  std::u16string_view units = u16(), b = before.u16(), a = after.u16();
  if (b.empty() || units.find(b) == std::u16string_view::npos) return *this;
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

String String::reversed() const {
  if (length() <= 1) return *this;
  return String(Any(instance_ptr{object()->reversed()}));
}

Union<Integer, Computed<Integer>, Error> String::toInteger() const {
  return read_integer(std::string(u8()));
}

Union<Float, Computed<Float>, Error> String::toFloat() const {
  using result = Union<Float, Computed<Float>, Error>;
  std::string s(u8());
  // The decimal point is '.', whatever the process's locale says: strtod is
  // told so by reading in the "C" conventions of the standard.
  static locale_t const c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  char* end = nullptr;
  double value = strtod_l(s.c_str(), &end, c_locale);
  if (end == s.c_str()) return result(Error(String("Unable to convert: '{}'.").arg(*this)));
  return result(Float(value));
}

Union<String, None> String::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::STRING:
        return Union<String, None>(current);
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

}  // namespace quon
