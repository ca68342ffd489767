#include "zshared/quon/text/object_value_string.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "zshared/quon/core/scalars.h"
#include "zshared/quon/text/utf.h"

namespace quon::internal {

namespace {

// A UTF-8 string over text that the caller keeps alive.
class object_value_string_u8_literal final : public object_value_string_u8 {
 public:
  object_value_string_u8_literal(char const* text, uint32_t length) noexcept
      : object_value_string_u8(text, length) {}

 protected:
  object_value const* bytes_keeper(bool& weak) const noexcept override {
    weak = false;
    return nullptr;
  }
};

class object_value_string_u16_literal final : public object_value_string_u16 {
 public:
  object_value_string_u16_literal(char16_t const* text, uint32_t count) noexcept
      : object_value_string_u16(text, count) {}
};

inline bool u16_is_white_space(char16_t u) noexcept {
  return is_white_space(u);
}

}  // namespace

bool is_white_space(char32_t c) noexcept {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

uint32_t utf8_white_space_length(char const* data, uint32_t length, uint32_t i) noexcept {
  auto const* s = reinterpret_cast<unsigned char const*>(data);
  unsigned char b = s[i];
  if ((b >= 0x09 && b <= 0x0D) || b == 0x20) return 1;
  uint32_t left = length - i;
  if (b == 0xC2) return left >= 2 && (s[i + 1] == 0x85 || s[i + 1] == 0xA0) ? 2 : 0;
  if (left < 3) return 0;
  unsigned char b1 = s[i + 1], b2 = s[i + 2];
  if (b == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
  if (b == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
  if (b == 0xE2) {
    if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
    if (b1 == 0x81) return b2 == 0x9F ? 3 : 0;
  }
  return 0;
}

uint32_t fnv1a_skip_zero(unsigned char const* bytes, std::size_t count, uint32_t h) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == 0) continue;
    h ^= bytes[i];
    h *= 0x01000193u;
  }
  return h;
}

// ---- base ------------------------------------------------------------------

object_value_string::~object_value_string() {
  release_caches();
}

void object_value_string::release_caches() noexcept {
  if (m_u8) std::exchange(m_u8, nullptr)->release_strong();
}

object_value_string* object_value_string::empty_string() noexcept {
  return static_cast<object_value_string*>(g_value_string_empty);
}

object_value_string* object_value_string::self_ref() const noexcept {
  add_strong();
  return const_cast<object_value_string*>(this);
}

int64_t object_value_string::compare(object_value_string const& other) const {
  char16_t const* a = u16_data();
  char16_t const* b = other.u16_data();
  uint32_t na = u16_length(), nb = other.u16_length();
  uint32_t n = na < nb ? na : nb;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t x = a[i], y = b[i];
    if (x == y) continue;
    if (x >= 0xD800 && y >= 0xD800) {
      // Surrogates sort above the rest of the BMP in code point order.
      x += x < 0xE000 ? 0x2000 : -0x800;
      y += y < 0xE000 ? 0x2000 : -0x800;
    }
    return x - y;
  }
  return int64_t(na) - int64_t(nb);
}

uint32_t object_value_string::hash() const {
  char16_t const* d = u16_data();
  uint32_t n = u16_length(), h = 0x811C9DC5u;
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char bytes[2] = {static_cast<unsigned char>(d[i] & 0xFF), static_cast<unsigned char>(d[i] >> 8)};
    h = fnv1a_skip_zero(bytes, 2, h);
  }
  return h;
}

object_value_string* object_value_string::replaced(char16_t from, char16_t to) const {
  char16_t const* d = u16_data();
  uint32_t n = u16_length();
  uint32_t first = 0;
  while (first < n && d[first] != from) ++first;
  if (first == n) return self_ref();
  object_value_string_u16* out = object_value_string_u16::create(d, n);
  if (!out) throw std::bad_alloc();
  char16_t* o = out->mutable_data();
  for (uint32_t i = first; i < n; ++i)
    if (o[i] == from) o[i] = to;
  return out;
}

// ---- UTF-16 ----------------------------------------------------------------

object_value_string_u16* object_value_string_u16::create(uint32_t n) noexcept {
  std::size_t header = sizeof(object_value_string_u16_literal);
  void* block = object_value::allocate(header + (std::size_t(n) + 1) * sizeof(char16_t));
  if (!block) return nullptr;
  auto* text = reinterpret_cast<char16_t*>(static_cast<char*>(block) + header);
  text[n] = 0;
  return ::new (block) object_value_string_u16_literal(text, n);
}

bool object_value_string_u16::units_inside() const noexcept {
  return m_data == reinterpret_cast<char16_t const*>(reinterpret_cast<char const*>(this) +
                                                     sizeof(object_value_string_u16_literal));
}

object_value_string_u16* object_value_string_u16::create(uint32_t n, char16_t unit) noexcept {
  object_value_string_u16* s = create(n);
  if (s) std::fill_n(s->mutable_data(), n, unit);
  return s;
}

object_value_string_u16* object_value_string_u16::create(char16_t const* text, uint32_t n) noexcept {
  object_value_string_u16* s = create(n);
  if (s && n) std::memcpy(s->mutable_data(), text, n * sizeof(char16_t));
  return s;
}

object_value_string_u16* object_value_string_u16::create_literal(char16_t const* text, uint32_t n) noexcept {
  if (!text) n = 0;
  return new object_value_string_u16_literal(text ? text : u"", n);
}

object_value_byte_array* object_value_string_u16::u8_as_bytearray() const {
  data_lock_guard guard(data_spinlock());
  if (!m_u8) {
    std::size_t n = utf::utf8_length_of_utf16(m_data, m_length);
    if (n > UINT32_MAX) throw std::length_error("string too long");
    auto* bytes = object_value_byte_array::create(nullptr, static_cast<uint32_t>(n));
    if (!bytes) throw std::bad_alloc();
    utf::utf16_to_utf8(m_data, m_length,
                       static_cast<object_value_byte_array_with_null*>(bytes)->mutable_data());
    set_u8_as_bytearray_unsafe(bytes);
  }
  return m_u8;
}

void object_value_string_u16::set_u8_as_bytearray_unsafe(object_value_byte_array* bytes) const noexcept {
  object_value_byte_array* old = std::exchange(m_u8, bytes);
  if (old) old->release_strong();
}

char const* object_value_string_u16::u8_data() const {
  return u8_as_bytearray()->data();
}
uint32_t object_value_string_u16::u8_length() const {
  return u8_as_bytearray()->length();
}

bool object_value_string_u16::ends_with(char16_t const* text, uint32_t count) const {
  if (count > m_length) return false;
  return count == 0 || std::memcmp(m_data + m_length - count, text, count * sizeof(char16_t)) == 0;
}

bool object_value_string_u16::ends_with(char const* text, uint32_t count) const {
  if (utf::is_ascii(text, count)) {
    if (count > m_length) return false;
    char16_t const* tail = m_data + m_length - count;
    for (uint32_t i = 0; i < count; ++i)
      if (tail[i] != static_cast<unsigned char>(text[i])) return false;
    return true;
  }
  object_value_byte_array const* u8 = u8_as_bytearray();
  return count <= u8->length() && std::memcmp(u8->data() + u8->length() - count, text, count) == 0;
}

bool object_value_string_u16::ends_with(char16_t unit) const {
  return m_length && m_data[m_length - 1] == unit;
}

int64_t object_value_string_u16::find(char16_t unit, int64_t start) const {
  if (start < 0) start += m_length;
  if (start < 0 || start >= int64_t(m_length)) return -1;
  for (uint32_t i = static_cast<uint32_t>(start); i < m_length; ++i)
    if (m_data[i] == unit) return i;
  return -1;
}

bool object_value_string_u16::starts_with(char16_t const* text, uint32_t count) const {
  return count <= m_length && (count == 0 || std::memcmp(m_data, text, count * sizeof(char16_t)) == 0);
}

bool object_value_string_u16::starts_with(char const* text, uint32_t count) const {
  uint32_t i = 0;
  for (; i < count; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) break;
    if (i >= m_length || m_data[i] != b) return false;
  }
  if (i == count) return true;
  object_value_byte_array const* u8 = u8_as_bytearray();
  return count <= u8->length() && std::memcmp(u8->data(), text, count) == 0;
}

bool object_value_string_u16::starts_with(char16_t unit) const {
  return m_length && m_data[0] == unit;
}

object_value_string* object_value_string_u16::trim(bool left, bool right) const {
  uint32_t from = 0, to = m_length;
  if (left)
    while (from < to && u16_is_white_space(m_data[from])) ++from;
  if (right)
    while (to > from && u16_is_white_space(m_data[to - 1])) --to;
  return make_slice(this, from, to);
}

object_value_string* object_value_string_u16::reversed() const {
  if (m_length < 2) return self_ref();
  object_value_string_u16* out = create(m_length);
  if (!out) throw std::bad_alloc();
  char16_t* o = out->mutable_data();
  uint32_t i = m_length;
  while (i > 0) {
    char16_t u = m_data[--i];
    if (utf::is_low_surrogate(u) && i > 0 && utf::is_high_surrogate(m_data[i - 1])) {
      *o++ = m_data[i - 1];
      *o++ = u;
      --i;
    } else {
      *o++ = u;
    }
  }
  return out;
}

// ---- UTF-8 -----------------------------------------------------------------

object_value_string_u8* object_value_string_u8::create(uint32_t n) noexcept {
  std::size_t header = sizeof(object_value_string_u8);
  void* block = object_value::allocate(header + std::size_t(n) + 1);
  if (!block) return nullptr;
  char* text = static_cast<char*>(block) + header;
  text[n] = 0;
  return ::new (block) object_value_string_u8(text, n);
}

object_value_string_u8* object_value_string_u8::create(char const* text, uint32_t n) noexcept {
  object_value_string_u8* s = create(n);
  if (s && n) std::memcpy(s->mutable_data(), text, n);
  return s;
}

object_value_string_u8* object_value_string_u8::create_literal(char const* text, uint32_t n) noexcept {
  if (!text) n = 0;
  return new object_value_string_u8_literal(text ? text : "", n);
}

object_value_string_u8::~object_value_string_u8() {
  std::free(m_u16);
}

object_value const* object_value_string_u8::bytes_keeper(bool& weak) const noexcept {
  weak = true;
  return this;
}

bool object_value_string_u8::is_ascii() const noexcept {
  uint8_t flag = m_ascii.load(std::memory_order_relaxed);
  if (flag == 0xFF) {
    flag = utf::is_ascii(m_data, m_length) ? 1 : 0;
    m_ascii.store(flag, std::memory_order_relaxed);
  }
  return flag == 1;
}

object_value_byte_array* object_value_string_u8::u8_as_bytearray() const {
  data_lock_guard guard(data_spinlock());
  if (!m_u8) {
    if (has_u8_implicit_null_terminator()) {
      bool weak = false;
      object_value const* keeper = bytes_keeper(weak);
      m_u8 = new object_value_byte_array_slice(keeper, weak, m_data, m_length, true);
    } else {
      m_u8 = object_value_byte_array::create(m_data, m_length);
    }
    if (!m_u8) throw std::bad_alloc();
  }
  return m_u8;
}

char const* object_value_string_u8::u8_data_null_terminated() const {
  return has_u8_implicit_null_terminator() ? m_data : u8_as_bytearray()->data();
}

void object_value_string_u8::prepare_u16() const {
  data_lock_guard guard(data_spinlock());
  if (m_u16) return;
  std::size_t n = utf::utf16_length_of_utf8(m_data, m_length);
  if (n > UINT32_MAX) throw std::length_error("string too long");
  auto* units = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (!units) throw std::bad_alloc();
  std::size_t written = utf::utf8_to_utf16(m_data, m_length, units);
  units[written] = 0;
  m_u16_length = static_cast<uint32_t>(written);
  m_u16 = units;
}

char16_t const* object_value_string_u8::u16_data() const {
  prepare_u16();
  return m_u16;
}

uint32_t object_value_string_u8::u16_length() const {
  if (is_ascii()) return m_length;
  prepare_u16();
  return m_u16_length;
}

int64_t object_value_string_u8::compare(object_value_string const& other) const {
  if (!other.has_u8_data()) return object_value_string::compare(other);
  auto const* a = reinterpret_cast<unsigned char const*>(m_data);
  auto const* b = reinterpret_cast<unsigned char const*>(other.u8_data());
  uint32_t nb = other.u8_length();
  uint32_t n = m_length < nb ? m_length : nb;
  for (uint32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return int64_t(m_length) - int64_t(nb);
}

uint32_t object_value_string_u8::hash() const {
  if (is_ascii()) return fnv1a_skip_zero(reinterpret_cast<unsigned char const*>(m_data), m_length);
  return object_value_string::hash();
}

bool object_value_string_u8::starts_with(char const* text, uint32_t count) const {
  return count <= m_length && (count == 0 || std::memcmp(m_data, text, count) == 0);
}

bool object_value_string_u8::ends_with(char const* text, uint32_t count) const {
  return count <= m_length && (count == 0 || std::memcmp(m_data + m_length - count, text, count) == 0);
}

bool object_value_string_u8::starts_with(char16_t unit) const {
  if (unit < 0x80) return m_length && static_cast<unsigned char>(m_data[0]) == unit;
  return u16_length() && u16_data()[0] == unit;
}

bool object_value_string_u8::ends_with(char16_t unit) const {
  if (unit < 0x80) return m_length && static_cast<unsigned char>(m_data[m_length - 1]) == unit;
  uint32_t n = u16_length();
  return n && u16_data()[n - 1] == unit;
}

bool object_value_string_u8::starts_with(char16_t const* text, uint32_t count) const {
  uint32_t i = 0;
  for (; i < count; ++i) {
    if (text[i] >= 0x80) break;
    if (i >= m_length || static_cast<unsigned char>(m_data[i]) != text[i]) return false;
  }
  if (i == count) return true;
  return count <= u16_length() && std::memcmp(u16_data(), text, count * sizeof(char16_t)) == 0;
}

bool object_value_string_u8::ends_with(char16_t const* text, uint32_t count) const {
  uint32_t n = u16_length();
  return count <= n &&
         (count == 0 || std::memcmp(u16_data() + n - count, text, count * sizeof(char16_t)) == 0);
}

int64_t object_value_string_u8::find(char16_t unit, int64_t start) const {
  if (is_ascii()) {
    if (start < 0) start += m_length;
    if (start < 0 || start >= int64_t(m_length) || unit >= 0x80) return -1;
    void const* hit = std::memchr(m_data + start, unit, m_length - start);
    return hit ? static_cast<char const*>(hit) - m_data : -1;
  }
  uint32_t n = u16_length();
  char16_t const* d = u16_data();
  if (start < 0) start += n;
  if (start < 0 || start >= int64_t(n)) return -1;
  for (uint32_t i = static_cast<uint32_t>(start); i < n; ++i)
    if (d[i] == unit) return i;
  return -1;
}

object_value_string* object_value_string_u8::replaced(char16_t from, char16_t to) const {
  if (from >= 0x80 || to >= 0x80) return object_value_string::replaced(from, to);
  void const* first = m_length ? std::memchr(m_data, from, m_length) : nullptr;
  if (!first) return self_ref();
  object_value_string_u8* out = create(m_data, m_length);
  if (!out) throw std::bad_alloc();
  char* o = out->mutable_data();
  for (uint32_t i = static_cast<uint32_t>(static_cast<char const*>(first) - m_data); i < m_length; ++i)
    if (o[i] == static_cast<char>(from)) o[i] = static_cast<char>(to);
  return out;
}

object_value_string* object_value_string_u8::reversed() const {
  if (m_length < 2) return self_ref();
  object_value_string_u8* out = create(m_length);
  if (!out) throw std::bad_alloc();
  char* o = out->mutable_data();
  uint32_t end = m_length;
  while (end > 0) {
    // Step back over at most three continuation bytes to the lead byte.
    uint32_t lead = end - 1;
    for (int k = 0; k < 3 && lead > 0 && (static_cast<unsigned char>(m_data[lead]) & 0xC0) == 0x80; ++k)
      --lead;
    std::memcpy(o, m_data + lead, end - lead);
    o += end - lead;
    end = lead;
  }
  return out;
}

object_value_string* object_value_string_u8::trim(bool left, bool right) const {
  uint32_t from = 0, to = m_length;
  if (left)
    while (from < to) {
      uint32_t w = utf8_white_space_length(m_data, to, from);
      if (!w) break;
      from += w;
    }
  if (right)
    while (to > from) {
      uint32_t lead = to - 1;
      for (int k = 0; k < 3 && lead > from && (static_cast<unsigned char>(m_data[lead]) & 0xC0) == 0x80; ++k)
        --lead;
      if (utf8_white_space_length(m_data, to, lead) != to - lead) break;
      to = lead;
    }
  return make_slice(this, from, to);
}

// ---- slices ----------------------------------------------------------------

object_value const* object_value_string_u8_slice::bytes_keeper(bool& weak) const noexcept {
  weak = false;
  return m_parent;
}

namespace {

// The run [from, to) of a string of one kind, made over the string's root.
template <class Slice, class Kind, class Unit>
object_value_string* slice_of(Kind const* source, Unit const* data, uint32_t length, bool source_terminated,
                              uint32_t from, uint32_t to) {
  if (from == 0 && to == length) {
    source->add_strong();
    return const_cast<Kind*>(source);
  }
  Kind const* root = source;
  if (auto const* slice = dynamic_cast<Slice const*>(source)) root = slice->parent();
  return new Slice(root, data + from, to - from, to == length && source_terminated);
}

}  // namespace

object_value_string* make_slice(object_value_string const* source, uint32_t from, uint32_t to) {
  if (from >= to) return object_value_string::empty_string();
  if (auto const* u8 = dynamic_cast<object_value_string_u8 const*>(source))
    return slice_of<object_value_string_u8_slice>(u8, u8->u8_data(), u8->u8_length(),
                                                  u8->has_u8_implicit_null_terminator(), from, to);
  auto const* u16 = static_cast<object_value_string_u16 const*>(source);
  return slice_of<object_value_string_u16_slice>(u16, u16->u16_data(), u16->u16_length(),
                                                 u16->has_u16_implicit_null_terminator(), from, to);
}

}  // namespace quon::internal
