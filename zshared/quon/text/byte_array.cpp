// The operations of byte arrays: reading, searching, slicing, the
// transformations, Base64 and hexadecimal text.
#include <algorithm>
#include <string>

#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/text/text_limits.h"

namespace quon {

using namespace internal;

namespace {

std::string_view view_of(ByteArray const& a) {
  return a.bytes();
}

ByteArray owned(std::string_view bytes) {
  if (bytes.empty()) return ByteArray();
  return ByteArray(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// A slice of the array's bytes that keeps the array alive.
ByteArray slice_of(ByteArray const& a, std::size_t from, std::size_t to) {
  if (to <= from) return ByteArray();
  object_value_byte_array const* parent = a.object();
  bool terminated = to == parent->length() && parent->has_null_terminator();
  auto* made = new object_value_byte_array_slice(parent, false, parent->data() + from,
                                                 static_cast<uint32_t>(to - from), terminated);
  if (!made) throw std::bad_alloc();
  return ByteArray(Any(instance_ptr{made}));
}

// A negative index counts from the end.
int64_t from_end(int64_t index, std::size_t length) {
  return index < 0 ? index + static_cast<int64_t>(length) : index;
}

std::size_t find_run(std::string_view hay, std::string_view needle, std::size_t from) {
  return hay.find(needle, from);
}

List_Generic list_of_pieces(small_vector<Any, 6>&& pieces) {
  return List_Generic::create(std::move(pieces), ByteArray::getType());
}

template <class Separator>
List_Generic split_pieces(ByteArray const& a, Separator const& separator, std::size_t width,
                          bool skip_empty) {
  std::string_view bytes = view_of(a);
  small_vector<Any, 6> pieces;
  std::size_t start = 0;
  bool found = false;
  while (true) {
    std::size_t at = bytes.find(separator, start);
    if (at == std::string_view::npos) break;
    found = true;
    if (!skip_empty || at > start) pieces.push_back(slice_of(a, start, at));
    start = at + width;
  }
  if (!found) {
    small_vector<Any, 6> one;
    if (!skip_empty || !bytes.empty()) one.push_back(a);
    return list_of_pieces(std::move(one));
  }
  if (!skip_empty || start < bytes.size()) pieces.push_back(slice_of(a, start, bytes.size()));
  return list_of_pieces(std::move(pieces));
}

ByteArray replace_runs(ByteArray const& a, std::string_view before, std::string_view after) {
  std::string_view bytes = view_of(a);
  std::size_t at = bytes.find(before);
  if (before.empty() || at == std::string_view::npos) return a;
  std::string made;
  std::size_t start = 0;
  while (at != std::string_view::npos) {
    made.append(bytes.substr(start, at - start));
    made.append(after);
    start = at + before.size();
    at = bytes.find(before, start);
  }
  made.append(bytes.substr(start));
  checked_length(made.size());
  return owned(made);
}

ByteArray padded(ByteArray const& a, int width, unsigned char fill, bool left) {
  std::size_t n = a.length();
  if (width <= 0 || n >= static_cast<std::size_t>(width)) return a;
  std::string made(static_cast<std::size_t>(width), static_cast<char>(fill));
  made.replace(left ? static_cast<std::size_t>(width) - n : 0, n, view_of(a));
  return owned(made);
}

constexpr char k_standard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char k_url_safe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

bool is_ascii_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ByteArray::ByteArray(int count, unsigned char fill)
    : ByteArray(std::string(count > 0 ? static_cast<std::size_t>(count) : 0, static_cast<char>(fill)).data(),
                count > 0 ? static_cast<unsigned>(count) : 0) {}

unsigned char ByteArray::at(int index) const {
  return atOr(index, 0);
}

unsigned char ByteArray::atOr(int index, unsigned char fallback) const {
  std::string_view bytes = view_of(*this);
  int64_t i = from_end(index, bytes.size());
  if (i < 0 || i >= static_cast<int64_t>(bytes.size())) return fallback;
  return static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
}

bool ByteArray::contains(unsigned char b) const {
  return view_of(*this).find(static_cast<char>(b)) != std::string_view::npos;
}

bool ByteArray::contains(ByteArray const& needle) const {
  return needle.isEmpty() || view_of(*this).find(view_of(needle)) != std::string_view::npos;
}

int ByteArray::count(unsigned char b) const {
  std::string_view bytes = view_of(*this);
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), static_cast<char>(b)));
}

int ByteArray::count(ByteArray const& needle) const {
  std::string_view n = view_of(needle);
  if (n.empty()) return 0;
  if (n.size() == 1) return count(static_cast<unsigned char>(n[0]));
  std::string_view bytes = view_of(*this);
  int found = 0;
  for (std::size_t at = bytes.find(n); at != std::string_view::npos; at = bytes.find(n, at + n.size()))
    ++found;
  return found;
}

int ByteArray::indexOf(unsigned char b, int from) const {
  std::string_view bytes = view_of(*this);
  int64_t start = std::max<int64_t>(0, from_end(from, bytes.size()));
  if (start >= static_cast<int64_t>(bytes.size())) return -1;
  std::size_t at = bytes.find(static_cast<char>(b), static_cast<std::size_t>(start));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int ByteArray::indexOf(ByteArray const& needle, int from) const {
  std::string_view n = view_of(needle), bytes = view_of(*this);
  if (n.empty()) return from;
  int64_t start = std::max<int64_t>(0, from_end(from, bytes.size()));
  if (start >= static_cast<int64_t>(bytes.size()) ||
      bytes.size() - static_cast<std::size_t>(start) < n.size())
    return -1;
  std::size_t at = find_run(bytes, n, static_cast<std::size_t>(start));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int ByteArray::lastIndexOf(unsigned char b, int from) const {
  std::string_view bytes = view_of(*this);
  int64_t start = std::min<int64_t>(from_end(from, bytes.size()), static_cast<int64_t>(bytes.size()) - 1);
  for (int64_t i = start; i >= 0; --i)
    if (static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) == b) return static_cast<int>(i);
  return -1;
}

int ByteArray::lastIndexOf(ByteArray const& needle, int from) const {
  std::string_view n = view_of(needle), bytes = view_of(*this);
  if (n.empty() || n.size() > bytes.size()) return -1;
  int64_t start = from_end(from, bytes.size());
  if (start < 0) return -1;
  start = std::min<int64_t>(start, static_cast<int64_t>(bytes.size() - n.size()));
  for (int64_t i = start; i >= 0; --i)
    if (bytes.substr(static_cast<std::size_t>(i), n.size()) == n) return static_cast<int>(i);
  return -1;
}

bool ByteArray::startsWith(unsigned char b) const {
  return !isEmpty() && static_cast<unsigned char>(view_of(*this).front()) == b;
}
bool ByteArray::startsWith(ByteArray const& prefix) const {
  return view_of(*this).substr(0, prefix.length()) == view_of(prefix) && prefix.length() <= length();
}
bool ByteArray::endsWith(unsigned char b) const {
  return !isEmpty() && static_cast<unsigned char>(view_of(*this).back()) == b;
}
bool ByteArray::endsWith(ByteArray const& suffix) const {
  std::string_view bytes = view_of(*this), s = view_of(suffix);
  return s.size() <= bytes.size() && bytes.substr(bytes.size() - s.size()) == s;
}

ByteArray ByteArray::sliced(int from) const {
  std::size_t n = length();
  int64_t start = from_end(from, n);
  if (n == 0 || start < 0 || start >= static_cast<int64_t>(n)) return ByteArray();
  return slice_of(*this, static_cast<std::size_t>(start), n);
}

ByteArray ByteArray::sliced(int from, int to) const {
  std::size_t n = length();
  int64_t start = from_end(from, n);
  if (n == 0 || start < 0 || start >= static_cast<int64_t>(n)) return ByteArray();
  int64_t end = std::min<int64_t>(from_end(to, n), static_cast<int64_t>(n));
  if (end <= start) return ByteArray();
  return slice_of(*this, static_cast<std::size_t>(start), static_cast<std::size_t>(end));
}

uint32_t ByteArray::hash() const {
  uint32_t h = 0x811C9DC5u;
  for (char c : view_of(*this)) h = (h ^ static_cast<unsigned char>(c)) * 0x01000193u;
  return h;
}

bool ByteArray::isNullTerminated() const {
  if (empty() || object()->is_static()) return false;
  std::string_view bytes = view_of(*this);
  return object()->has_null_terminator() || (!bytes.empty() && bytes.back() == 0);
}

bool ByteArray::isPrintableAscii() const {
  std::string_view bytes = view_of(*this);
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool ByteArray::isValidUtf8() const {
  return valid_utf8(view_of(*this));
}

bool ByteArray::isValidUtf16() const {
  std::string_view bytes = view_of(*this);
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  std::size_t n = bytes.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    char16_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= n || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

bool ByteArray::isView() const {
  if (empty()) return true;
  object_value_byte_array const* o = object();
  if (o->is_static()) return true;
  auto const* inline_bytes = reinterpret_cast<char const*>(o) + sizeof(object_value_byte_array_with_null);
  return o->data() != inline_bytes;
}

ByteArray ByteArray::asNullTerminated() const {
  if (isNullTerminated()) return *this;
  std::string_view bytes = view_of(*this);
  auto* made = object_value_byte_array::create(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!made) throw std::bad_alloc();
  return ByteArray(Any(instance_ptr{made}));
}

ByteArray ByteArray::deepClone() const {
  if (!isView()) return *this;
  std::string_view bytes = view_of(*this);
  auto* made = object_value_byte_array::create(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!made) throw std::bad_alloc();
  return ByteArray(Any(instance_ptr{made}));
}

ByteArray ByteArray::paddedLeft(int width, unsigned char fill) const {
  return padded(*this, width, fill, true);
}
ByteArray ByteArray::paddedRight(int width, unsigned char fill) const {
  return padded(*this, width, fill, false);
}

ByteArray ByteArray::repeated(int times) const {
  if (times <= 0) return ByteArray();
  if (isEmpty()) return *this;
  std::string_view bytes = view_of(*this);
  std::size_t total = checked_length(uint64_t(bytes.size()) * uint64_t(times));
  std::string made;
  made.reserve(total);
  for (int i = 0; i < times; ++i) made.append(bytes);
  return owned(made);
}

ByteArray ByteArray::reversed() const {
  if (length() <= 1) return *this;
  std::string made(view_of(*this));
  std::reverse(made.begin(), made.end());
  return owned(made);
}

ByteArray ByteArray::replaced(unsigned char before, unsigned char after) const {
  if (!contains(before)) return *this;
  std::string made(view_of(*this));
  std::replace(made.begin(), made.end(), static_cast<char>(before), static_cast<char>(after));
  return owned(made);
}
ByteArray ByteArray::replaced(unsigned char before, ByteArray const& after) const {
  if (after.length() == 1) return replaced(before, after.at(0));
  char b = static_cast<char>(before);
  return replace_runs(*this, std::string_view(&b, 1), view_of(after));
}
ByteArray ByteArray::replaced(ByteArray const& before, unsigned char after) const {
  if (before.length() == 1) return replaced(before.at(0), after);
  char a = static_cast<char>(after);
  return replace_runs(*this, view_of(before), std::string_view(&a, 1));
}
ByteArray ByteArray::replaced(ByteArray const& before, ByteArray const& after) const {
  if (before.length() == 1)
    return after.length() == 1 ? replaced(before.at(0), after.at(0)) : replaced(before.at(0), after);
  return replace_runs(*this, view_of(before), view_of(after));
}

List_Generic ByteArray::split(unsigned char separator) const {
  return split_pieces(*this, static_cast<char>(separator), 1, false);
}
List_Generic ByteArray::split(ByteArray const& separator) const {
  if (separator.length() == 1) return split(separator.at(0));
  if (separator.isEmpty()) {
    small_vector<Any, 6> one;
    one.push_back(sliced(0));
    return list_of_pieces(std::move(one));
  }
  List_Generic pieces = split_pieces(*this, view_of(separator), separator.length(), false);
  // With no occurrence the one piece is a slice covering the whole array.
  if (pieces.length() == 1 && Any(pieces.at(0)).same_object(*this)) {
    small_vector<Any, 6> one;
    one.push_back(sliced(0));
    return list_of_pieces(std::move(one));
  }
  return pieces;
}
List_Generic ByteArray::splitSkipEmpty(unsigned char separator) const {
  return split_pieces(*this, static_cast<char>(separator), 1, true);
}
List_Generic ByteArray::splitSkipEmpty(ByteArray const& separator) const {
  if (separator.length() == 1) return splitSkipEmpty(separator.at(0));
  if (separator.isEmpty()) {
    small_vector<Any, 6> one;
    if (!isEmpty()) one.push_back(*this);
    return list_of_pieces(std::move(one));
  }
  return split_pieces(*this, view_of(separator), separator.length(), true);
}

ByteArray ByteArray::join(Any const& items) const {
  std::optional<std::vector<Any>> all = iterable_items(unwrap(items));
  if (!all) return ByteArray();
  std::string made;
  bool first = true;
  for (Any const& item : *all) {
    Any value = unwrap(item);
    std::string piece;
    if (value.is_kind(ObjectType::BYTE_ARRAY)) {
      piece = std::string(ByteArray(value).bytes());
    } else if (value.is_kind(ObjectType::INTEGER) && Integer(value).value() >= 0 &&
               Integer(value).value() <= 255) {
      piece.push_back(static_cast<char>(Integer(value).value()));
    } else {
      continue;
    }
    if (!first) made.append(view_of(*this));
    first = false;
    made.append(piece);
    checked_length(made.size());
  }
  return owned(made);
}

String ByteArray::toBase64(uint32_t options) const {
  std::string_view bytes = view_of(*this);
  char const* alphabet = (options & URL_SAFE) ? k_url_safe : k_standard;
  bool pad = (options & OMIT_PADDING) == 0;
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v =
        (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) text.push_back(alphabet[(v >> shift) & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    text.push_back(alphabet[(v >> 18) & 63]);
    text.push_back(alphabet[(v >> 12) & 63]);
    if (rest == 2) text.push_back(alphabet[(v >> 6) & 63]);
    if (pad) text.append(rest == 2 ? "=" : "==");
  }
  return String(std::string_view(text));
}

Union<ByteArray, Computed<ByteArray>, Error> ByteArray::fromBase64(ByteArray const& text) {
  using result = Union<ByteArray, Computed<ByteArray>, Error>;
  std::string_view input = view_of(text);
  if (input.empty()) return result(ByteArray());
  std::string digits;
  std::size_t padding = 0;
  for (char c : input) {
    auto u = static_cast<unsigned char>(c);
    if (is_ascii_space(u)) continue;
    if (u == '=') {
      ++padding;
      continue;
    }
    // A digit after padding, or anything outside both alphabets.
    if (padding > 0 || base64_value(u) < 0) return result(Error(String("Invalid Base64 data.")));
    digits.push_back(c);
  }
  if (digits.size() % 4 == 1 || padding > 2 || (padding > 0 && (digits.size() + padding) % 4 != 0))
    return result(Error(String("Invalid Base64 data.")));
  std::string bytes;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : digits) {
    acc = (acc << 6) | static_cast<uint32_t>(base64_value(static_cast<unsigned char>(c)));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  auto* made = object_value_byte_array::create(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!made) return result(BadAlloc());
  return result(ByteArray(Any(instance_ptr{made})));
}

String ByteArray::toHex() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : view_of(*this)) {
    text.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 15]);
    text.push_back(digits[static_cast<unsigned char>(c) & 15]);
  }
  return String(std::string_view(text));
}

Union<ByteArray, Computed<ByteArray>, Error> ByteArray::fromHex(ByteArray const& text) {
  using result = Union<ByteArray, Computed<ByteArray>, Error>;
  std::string bytes;
  int high = -1;
  for (char c : view_of(text)) {
    auto u = static_cast<unsigned char>(c);
    if (is_ascii_space(u)) continue;
    int v = hex_value(u);
    if (v < 0)
      return result(
          Error(String("Invalid character: {}.").arg(static_cast<int>(static_cast<signed char>(c)))));
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) return result(Error(String("Unterminated string.")));
  auto* made = object_value_byte_array::create(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!made) return result(BadAlloc());
  return result(ByteArray(Any(instance_ptr{made})));
}

Union<ByteArray, None> ByteArray::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::BYTE_ARRAY:
        return Union<ByteArray, None>(current);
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
  return Union<ByteArray, None>();
}

}  // namespace quon
