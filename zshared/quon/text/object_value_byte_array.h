// Byte-array objects: a data pointer and a length. Made arrays keep their bytes
// inline behind the object, followed by a zero byte; slices refer into bytes
// that another object keeps alive.
#pragma once

#include <cstdint>

#include "zshared/quon/core/object_value.h"

namespace quon::internal {

class object_value_byte_array : public object_value {
 public:
  object_value_byte_array(char const* data, uint32_t length) noexcept : m_data(data), m_length(length) {}
  ObjectType type() const noexcept override { return ObjectType::BYTE_ARRAY; }
  void on_release_last_strong() override { destroy_and_release(); }
  // Whether the bytes are followed by a zero byte.
  virtual bool has_null_terminator() const noexcept { return false; }

  char const* data() const noexcept { return m_data; }
  uint32_t length() const noexcept { return m_length; }

  // A new array holding a copy of `length` bytes and a terminating zero; null
  // on exhaustion. `data` may be null to leave the bytes for the caller.
  static object_value_byte_array* create(char const* data, uint32_t length) noexcept;

 protected:
  char const* m_data;
  uint32_t m_length;
};

class object_value_byte_array_with_null : public object_value_byte_array {
 public:
  using object_value_byte_array::object_value_byte_array;
  bool has_null_terminator() const noexcept override { return true; }
  char* mutable_data() noexcept { return const_cast<char*>(m_data); }
};

// Bytes owned by another object. The keeper is held strongly, or only by its
// weak count when the bytes lie inline in the keeper's own block (its memory
// then outlives it).
class object_value_byte_array_slice : public object_value_byte_array {
 public:
  object_value_byte_array_slice(object_value const* keeper, bool weak_keeper, char const* data,
                                uint32_t length, bool null_terminated) noexcept;
  ~object_value_byte_array_slice() override;
  bool has_null_terminator() const noexcept override { return m_null_terminated; }

 private:
  object_value const* m_keeper;
  bool m_weak_keeper;
  bool m_null_terminated;
};

class object_value_byte_array_static : public object_value_byte_array {
 public:
  using object_value_byte_array::object_value_byte_array;
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
  bool has_null_terminator() const noexcept override { return true; }
};

}  // namespace quon::internal
