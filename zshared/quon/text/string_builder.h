// Assembles an immutable String from parts without copying them until build(),
// which allocates the result once at its final size and keeps it as the only
// part. Static parts must stay valid until the builder is built, cleared or
// destroyed. Not safe for concurrent use.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/text/string.h"

namespace quon {

class string_builder {
 public:
  // Kind 0: one UTF-16 unit; 1: static text the builder does not own;
  // 2: an owned String.
  struct part {
    uint8_t kind = 0;
    union {
      char16_t unit;
      struct {
        uint32_t length;
        char16_t const* data;
      } text;
      internal::object_value* owned;
    };
    explicit part(char16_t u) noexcept : kind(0), unit(u) {}
    part(char16_t const* data, uint32_t length) noexcept : kind(1), text{length, data} {}
    explicit part(String&& s) noexcept : kind(2), owned(s.release()) {}
    part(part const& other) noexcept;
    part(part&& other) noexcept;
    part& operator=(part&& other) noexcept;
    part& operator=(part const& other) noexcept;
    ~part();
  };

  string_builder() noexcept = default;
  string_builder(string_builder const& other);
  string_builder(string_builder&& other) noexcept;
  string_builder& operator=(string_builder const& other);
  string_builder& operator=(string_builder&& other) noexcept;
  ~string_builder() = default;

  void append(char16_t unit);
  void append(char16_t const* text);
  void append(char16_t const* text, unsigned count);
  void append(String s);
  void append_static(char16_t const* text, unsigned count);

  String build() const;
  operator String() const { return build(); }
  explicit operator std::string() const { return std::string(build().u8()); }
  explicit operator std::u16string() const { return std::u16string(build().u16()); }
  explicit operator std::wstring() const;

  unsigned length() const noexcept { return m_length; }
  bool empty() const noexcept { return m_length == 0; }
  void clear() noexcept;
  void swap(string_builder& other) noexcept;
  unsigned part_count() const noexcept { return m_parts.size(); }

 private:
  void add(uint64_t units, part&& p);

  uint32_t m_length = 0;
  mutable internal::small_vector<part, 4> m_parts;
};

}  // namespace quon
