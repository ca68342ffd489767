#include "zshared/quon/text/string_builder.h"

#include <cstring>
#include <stdexcept>

#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/utf.h"

namespace quon {

using namespace internal;

string_builder::part::part(part const& other) noexcept : kind(other.kind) {
  std::memcpy(static_cast<void*>(this), &other, sizeof(part));
  if (kind == 2) owned->add_strong();
}

string_builder::part::part(part&& other) noexcept {
  std::memcpy(static_cast<void*>(this), &other, sizeof(part));
  other.kind = 0;
  other.unit = 0;
}

// Parts are trivially relocatable: exchange their bytes.
string_builder::part& string_builder::part::operator=(part&& other) noexcept {
  alignas(part) unsigned char tmp[sizeof(part)];
  std::memcpy(tmp, static_cast<void*>(this), sizeof(part));
  std::memcpy(static_cast<void*>(this), &other, sizeof(part));
  std::memcpy(static_cast<void*>(&other), tmp, sizeof(part));
  return *this;
}

string_builder::part& string_builder::part::operator=(part const& other) noexcept {
  part copy(other);
  return *this = std::move(copy);
}

string_builder::part::~part() {
  if (kind == 2) owned->release_strong();
}

string_builder::string_builder(string_builder const& other) {
  String built = other.build();
  m_length = other.m_length;
  if (m_length) m_parts.emplace_back(std::move(built));
}

string_builder::string_builder(string_builder&& other) noexcept
    : m_length(std::exchange(other.m_length, 0)), m_parts(std::move(other.m_parts)) {}

string_builder& string_builder::operator=(string_builder const& other) {
  if (this != &other) {
    string_builder copy(other);
    swap(copy);
  }
  return *this;
}

string_builder& string_builder::operator=(string_builder&& other) noexcept {
  swap(other);
  return *this;
}

void string_builder::add(uint64_t units, part&& p) {
  uint64_t total = uint64_t(m_length) + units;
  if (total > UINT32_MAX) throw std::length_error("string_builder: text too long");
  m_parts.push_back(std::move(p));
  m_length = static_cast<uint32_t>(total);
}

void string_builder::append(char16_t unit) {
  add(1, part(unit));
}

void string_builder::append(char16_t const* text) {
  append(String(text));
}

void string_builder::append(char16_t const* text, unsigned count) {
  append(text && count ? String(Any(std::u16string_view(text, count))) : String());
}

void string_builder::append(String s) {
  if (s.empty()) s = String();
  uint64_t n = s.object()->u16_length();
  add(n, part(std::move(s)));
}

void string_builder::append_static(char16_t const* text, unsigned count) {
  if (!text) count = 0;
  add(count, part(text, count));
}

String string_builder::build() const {
  if (m_length == 0) return String();
  if (m_parts.size() == 1 && m_parts[0].kind == 2) {
    m_parts[0].owned->add_strong();
    return String(Any(instance_ptr{m_parts[0].owned}));
  }
  // One allocation at the final size; static text is copied now, so the
  // built string never refers to the caller's buffers.
  object_value_string_u16* out = object_value_string_u16::create(m_length);
  if (!out) throw std::bad_alloc();
  String result{Any(instance_ptr{out})};
  char16_t* o = out->mutable_data();
  for (part const& p : m_parts) {
    switch (p.kind) {
      case 0:
        *o++ = p.unit;
        break;
      case 1:
        if (p.text.length) std::memcpy(o, p.text.data, p.text.length * sizeof(char16_t));
        o += p.text.length;
        break;
      default: {
        auto const* s = static_cast<object_value_string const*>(p.owned);
        uint32_t n = s->u16_length();
        if (n) std::memcpy(o, s->u16_data(), n * sizeof(char16_t));
        o += n;
      }
    }
  }
  m_parts.clear();
  m_parts.emplace_back(String(result));
  return result;
}

string_builder::operator std::wstring() const {
  String s = build();
  std::string_view bytes = s.u8();
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();)
    out += static_cast<wchar_t>(utf::decode_utf8(bytes.data(), bytes.size(), i));
  return out;
}

void string_builder::clear() noexcept {
  while (!m_parts.empty()) m_parts.pop_back();
  m_length = 0;
}

void string_builder::swap(string_builder& other) noexcept {
  std::swap(m_length, other.m_length);
  m_parts.swap(other.m_parts);
}

}  // namespace quon
