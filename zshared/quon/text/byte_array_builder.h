// Assembles an immutable ByteArray from parts; build() allocates the result
// once at its final size and keeps it as the only part. Static parts must stay
// valid until the builder is built, cleared or destroyed.
#pragma once

#include <cstdint>

#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/text/string.h"

namespace quon {

class byte_array_builder {
 public:
  // Kind 0: one byte; 1: an owned ByteArray; 2: static bytes not owned.
  struct part {
    uint8_t kind = 0;
    union {
      char byte;
      internal::object_value* owned;
      struct {
        uint32_t length;
        char const* data;
      } bytes;
    };
    explicit part(char b) noexcept : kind(0), byte(b) {}
    explicit part(ByteArray&& a) noexcept : kind(1), owned(a.release()) {}
    part(char const* data, uint32_t length) noexcept : kind(2), bytes{length, data} {}
    part(part const& other) noexcept;
    part(part&& other) noexcept;
    part& operator=(part&& other) noexcept;
    part& operator=(part const& other) noexcept;
    ~part();
  };

  byte_array_builder() noexcept = default;
  byte_array_builder(byte_array_builder const& other);
  byte_array_builder(byte_array_builder&& other) noexcept;
  byte_array_builder& operator=(byte_array_builder const& other);
  byte_array_builder& operator=(byte_array_builder&& other) noexcept;
  ~byte_array_builder() = default;

  void append(char byte);
  void append(char const* text);
  void append(char const* data, unsigned count);
  void append(ByteArray a);
  void append_static(char const* data, unsigned count);

  ByteArray build() const;
  operator ByteArray() const { return build(); }

  unsigned length() const noexcept { return m_length; }
  bool empty() const noexcept { return m_length == 0; }
  void clear() noexcept;
  void swap(byte_array_builder& other) noexcept;
  unsigned part_count() const noexcept { return m_parts.size(); }

 private:
  void add(uint64_t bytes, part&& p);

  uint32_t m_length = 0;
  mutable internal::small_vector<part, 4> m_parts;
};

}  // namespace quon
