// String objects. Two kinds hold text: UTF-16 and UTF-8; slices and literal and
// static variants derive from them. Each kind answers in both encodings: the
// other form is made on first demand under the object's lock and kept.
// Comparison is in code point order and the hash is 32-bit FNV-1a over the
// text's bytes with zero bytes skipped, the same for both kinds.
#pragma once

#include <cstdint>

#include "zshared/quon/core/object_value.h"
#include "zshared/quon/text/object_value_byte_array.h"

namespace quon::internal {

class object_value_string : public object_value {
 public:
  ~object_value_string() override;
  ObjectType type() const noexcept override { return ObjectType::STRING; }

  virtual bool has_u8_data() const noexcept = 0;
  virtual bool has_u8_implicit_null_terminator() const noexcept = 0;
  virtual bool has_u16_data() const noexcept = 0;
  virtual bool has_u16_implicit_null_terminator() const noexcept = 0;
  virtual bool is_empty() const noexcept = 0;
  // The UTF-8 form as a byte array owned by the string (no reference added);
  // null only on exhausted memory.
  virtual object_value_byte_array* u8_as_bytearray() const = 0;
  virtual char const* u8_data() const = 0;
  virtual char const* u8_data_null_terminated() const = 0;
  virtual uint32_t u8_length() const = 0;
  virtual char16_t const* u16_data() const = 0;
  virtual uint32_t u16_length() const = 0;
  virtual int64_t compare(object_value_string const& other) const;
  virtual bool ends_with(char16_t const* text, uint32_t count) const = 0;
  virtual bool ends_with(char const* text, uint32_t count) const = 0;
  virtual bool ends_with(char16_t unit) const = 0;
  virtual int64_t find(char16_t unit, int64_t start) const = 0;
  virtual uint32_t hash() const;
  // Whether the UTF-16 units are stored inside the object itself.
  virtual bool units_inside() const noexcept { return false; }
  // The transformations give one reference to the caller: the string itself
  // when nothing changes, the shared empty string when the result is empty.
  virtual object_value_string* ltrimmed() const { return trim(true, false); }
  virtual object_value_string* replaced(char16_t from, char16_t to) const;
  virtual object_value_string* reversed() const = 0;
  virtual object_value_string* rtrimmed() const { return trim(false, true); }
  virtual bool starts_with(char16_t const* text, uint32_t count) const = 0;
  virtual bool starts_with(char const* text, uint32_t count) const = 0;
  virtual bool starts_with(char16_t unit) const = 0;
  virtual object_value_string* trimmed() const { return trim(true, true); }

  // The shared empty string with a reference for the caller.
  static object_value_string* empty_string() noexcept;

 protected:
  object_value_string() noexcept = default;
  object_value_string* self_ref() const noexcept;
  void release_caches() noexcept;
  // White space cut at the chosen ends, as the transformations give it.
  virtual object_value_string* trim(bool left, bool right) const = 0;

  mutable object_value_byte_array* m_u8 = nullptr;  // cached UTF-8 form
};

bool is_white_space(char32_t c) noexcept;
// Length of the UTF-8 white-space character at data[i], or 0.
uint32_t utf8_white_space_length(char const* data, uint32_t length, uint32_t i) noexcept;
uint32_t fnv1a_skip_zero(unsigned char const* bytes, std::size_t count, uint32_t seed = 0x811C9DC5u) noexcept;

class object_value_string_u16 : public object_value_string {
 public:
  bool has_u8_data() const noexcept override { return m_u8 != nullptr; }
  bool has_u8_implicit_null_terminator() const noexcept override { return m_u8 != nullptr; }
  bool has_u16_data() const noexcept override { return true; }
  bool has_u16_implicit_null_terminator() const noexcept override { return true; }
  bool is_empty() const noexcept override { return m_length == 0; }
  object_value_byte_array* u8_as_bytearray() const override;
  char const* u8_data() const override;
  char const* u8_data_null_terminated() const override { return u8_data(); }
  uint32_t u8_length() const override;
  char16_t const* u16_data() const noexcept override { return m_data; }
  uint32_t u16_length() const noexcept override { return m_length; }
  bool ends_with(char16_t const* text, uint32_t count) const override;
  bool ends_with(char const* text, uint32_t count) const override;
  bool ends_with(char16_t unit) const override;
  int64_t find(char16_t unit, int64_t start) const override;
  object_value_string* reversed() const override;
  bool starts_with(char16_t const* text, uint32_t count) const override;
  bool starts_with(char const* text, uint32_t count) const override;
  bool starts_with(char16_t unit) const override;
  bool units_inside() const noexcept override;

  // Room for n units, terminator set; the caller fills the units before the
  // string is shared. Null on exhausted memory.
  static object_value_string_u16* create(uint32_t n) noexcept;
  static object_value_string_u16* create(uint32_t n, char16_t unit) noexcept;
  static object_value_string_u16* create(char16_t const* text, uint32_t n) noexcept;
  // Over the caller's text, which must outlive the string.
  static object_value_string_u16* create_literal(char16_t const* text, uint32_t n) noexcept;
  char16_t* mutable_data() noexcept { return const_cast<char16_t*>(m_data); }
  // Stores the UTF-8 form, taking over the caller's reference; the code that
  // makes the form holds the lock or the only reference.
  void set_u8_as_bytearray_unsafe(object_value_byte_array* bytes) const noexcept;

 protected:
  object_value_string_u16(char16_t const* text, uint32_t count) noexcept : m_data(text), m_length(count) {}
  object_value_string* trim(bool left, bool right) const override;

  char16_t const* m_data;
  uint32_t m_length;
};

class object_value_string_u8 : public object_value_string {
 public:
  bool has_u8_data() const noexcept override { return true; }
  bool has_u8_implicit_null_terminator() const noexcept override { return true; }
  bool has_u16_data() const noexcept override { return m_u16 != nullptr; }
  bool has_u16_implicit_null_terminator() const noexcept override { return m_u16 != nullptr; }
  bool is_empty() const noexcept override { return m_length == 0; }
  object_value_byte_array* u8_as_bytearray() const override;
  char const* u8_data() const noexcept override { return m_data; }
  char const* u8_data_null_terminated() const override;
  uint32_t u8_length() const noexcept override { return m_length; }
  char16_t const* u16_data() const override;
  uint32_t u16_length() const override;
  int64_t compare(object_value_string const& other) const override;
  bool ends_with(char16_t const* text, uint32_t count) const override;
  bool ends_with(char const* text, uint32_t count) const override;
  bool ends_with(char16_t unit) const override;
  int64_t find(char16_t unit, int64_t start) const override;
  uint32_t hash() const override;
  object_value_string* replaced(char16_t from, char16_t to) const override;
  object_value_string* reversed() const override;
  bool starts_with(char16_t const* text, uint32_t count) const override;
  bool starts_with(char const* text, uint32_t count) const override;
  bool starts_with(char16_t unit) const override;

  bool is_ascii() const noexcept;

  static object_value_string_u8* create(uint32_t n) noexcept;
  static object_value_string_u8* create(char const* text, uint32_t n) noexcept;
  static object_value_string_u8* create_literal(char const* text, uint32_t n) noexcept;
  char* mutable_data() noexcept { return const_cast<char*>(m_data); }

 protected:
  object_value_string_u8(char const* text, uint32_t length) noexcept : m_data(text), m_length(length) {}
  ~object_value_string_u8() override;
  // The UTF-16 form, made under the data lock on first use.
  void prepare_u16() const;
  object_value_string* trim(bool left, bool right) const override;
  // The object that keeps this string's bytes alive for a byte-array view,
  // and whether it is held weakly (bytes inline in its own block).
  virtual object_value const* bytes_keeper(bool& weak) const noexcept;

  char const* m_data;
  uint32_t m_length;
  mutable char16_t* m_u16 = nullptr;
  mutable uint32_t m_u16_length = 0;
  mutable std::atomic<uint8_t> m_ascii{0xFF};
};

// A run of a string's text that keeps its parent (never itself a slice)
// alive, and knows whether the run ends at the parent's terminator.
template <class Kind, class Unit>
class object_value_string_slice : public Kind {
 public:
  object_value_string_slice(Kind const* parent, Unit const* data, uint32_t length,
                            bool ends_at_terminator) noexcept
      : Kind(data, length), m_parent(parent), m_terminated(ends_at_terminator) {
    m_parent->add_strong();
  }
  ~object_value_string_slice() override { m_parent->release_strong(); }
  Kind const* parent() const noexcept { return m_parent; }

 protected:
  Kind const* m_parent;
  bool m_terminated;
};

class object_value_string_u8_slice : public object_value_string_slice<object_value_string_u8, char> {
 public:
  using object_value_string_slice::object_value_string_slice;
  bool has_u8_implicit_null_terminator() const noexcept override { return m_terminated; }

 protected:
  object_value const* bytes_keeper(bool& weak) const noexcept override;
};

class object_value_string_u16_slice : public object_value_string_slice<object_value_string_u16, char16_t> {
 public:
  using object_value_string_slice::object_value_string_slice;
  bool has_u16_implicit_null_terminator() const noexcept override { return m_terminated; }
};

// Creates a slice of a string of either kind; `from`/`to` in the kind's units.
object_value_string* make_slice(object_value_string const* source, uint32_t from, uint32_t to);

}  // namespace quon::internal
