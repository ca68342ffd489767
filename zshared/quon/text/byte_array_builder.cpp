#include "zshared/quon/text/byte_array_builder.h"

#include <cstring>
#include <stdexcept>

#include "zshared/quon/text/object_value_byte_array.h"

namespace quon {

using namespace internal;

byte_array_builder::part::part(part const& other) noexcept {
  std::memcpy(static_cast<void*>(this), &other, sizeof(part));
  if (kind == 1) owned->add_strong();
}

byte_array_builder::part::part(part&& other) noexcept {
  std::memcpy(static_cast<void*>(this), &other, sizeof(part));
  other.kind = 0;
  other.byte = 0;
}

byte_array_builder::part& byte_array_builder::part::operator=(part&& other) noexcept {
  alignas(part) unsigned char tmp[sizeof(part)];
  std::memcpy(tmp, static_cast<void*>(this), sizeof(part));
  std::memcpy(static_cast<void*>(this), &other, sizeof(part));
  std::memcpy(static_cast<void*>(&other), tmp, sizeof(part));
  return *this;
}

byte_array_builder::part& byte_array_builder::part::operator=(part const& other) noexcept {
  part copy(other);
  return *this = std::move(copy);
}

byte_array_builder::part::~part() {
  if (kind == 1) owned->release_strong();
}

byte_array_builder::byte_array_builder(byte_array_builder const& other) {
  ByteArray built = other.build();
  m_length = other.m_length;
  if (m_length) m_parts.emplace_back(std::move(built));
}

byte_array_builder::byte_array_builder(byte_array_builder&& other) noexcept
    : m_length(std::exchange(other.m_length, 0)), m_parts(std::move(other.m_parts)) {}

byte_array_builder& byte_array_builder::operator=(byte_array_builder const& other) {
  if (this != &other) {
    byte_array_builder copy(other);
    swap(copy);
  }
  return *this;
}

byte_array_builder& byte_array_builder::operator=(byte_array_builder&& other) noexcept {
  swap(other);
  return *this;
}

void byte_array_builder::add(uint64_t bytes, part&& p) {
  uint64_t total = uint64_t(m_length) + bytes;
  if (total > UINT32_MAX) throw std::length_error("byte_array_builder: data too long");
  m_parts.push_back(std::move(p));
  m_length = static_cast<uint32_t>(total);
}

void byte_array_builder::append(char byte) {
  add(1, part(byte));
}

void byte_array_builder::append(char const* text) {
  append(text, text ? static_cast<unsigned>(std::strlen(text)) : 0);
}

void byte_array_builder::append(char const* data, unsigned count) {
  if (!data) count = 0;
  add(count, part(count ? ByteArray(data, count) : ByteArray()));
}

void byte_array_builder::append(ByteArray a) {
  if (a.empty()) a = ByteArray();
  uint64_t n = a.length();
  add(n, part(std::move(a)));
}

void byte_array_builder::append_static(char const* data, unsigned count) {
  if (!data) count = 0;
  add(count, part(data, count));
}

ByteArray byte_array_builder::build() const {
  if (m_length == 0) return ByteArray();
  object_value_byte_array* out = object_value_byte_array::create(nullptr, m_length);
  if (!out) throw std::bad_alloc();
  ByteArray result{Any(instance_ptr{out})};
  char* o = static_cast<object_value_byte_array_with_null*>(out)->mutable_data();
  for (part const& p : m_parts) {
    switch (p.kind) {
      case 0:
        *o++ = p.byte;
        break;
      case 1: {
        auto const* a = static_cast<object_value_byte_array const*>(p.owned);
        if (a->length()) std::memcpy(o, a->data(), a->length());
        o += a->length();
        break;
      }
      default:
        if (p.bytes.length) std::memcpy(o, p.bytes.data, p.bytes.length);
        o += p.bytes.length;
    }
  }
  m_parts.clear();
  m_parts.emplace_back(ByteArray(result));
  return result;
}

void byte_array_builder::clear() noexcept {
  while (!m_parts.empty()) m_parts.pop_back();
  m_length = 0;
}

void byte_array_builder::swap(byte_array_builder& other) noexcept {
  std::swap(m_length, other.m_length);
  m_parts.swap(other.m_parts);
}

}  // namespace quon
