// The scalar object kinds: booleans, None, Undefined, floats and integers, and
// the shared static objects of the object system (false, true, None, Undefined,
// the empty weak reference, the empty string and byte array, 0.0, the second
// integer 0, the empty tuple and the small integers -128 .. 255).
#pragma once

#include <cstdint>
#include <type_traits>

#include "zshared/quon/core/object_value.h"

namespace quon::internal {

// Mixin for objects that live for the whole process: a release to 0 does
// nothing and nothing destroys them.
template <class Base>
class static_object : public Base {
 public:
  using Base::Base;
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
};

class object_value_boolean : public object_value {
 public:
  explicit object_value_boolean(bool value) noexcept : m_value(value) {}
  ObjectType type() const noexcept override { return ObjectType::BOOLEAN; }
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
  bool value() const noexcept { return m_value; }

 private:
  bool m_value;
};

class object_value_none : public object_value {
 public:
  ObjectType type() const noexcept override { return ObjectType::NONE; }
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
};

class object_value_undefined : public object_value {
 public:
  ObjectType type() const noexcept override { return ObjectType::UNDEFINED; }
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
};

class object_value_float : public object_value {
 public:
  object_value_float() noexcept = default;
  explicit object_value_float(double value) noexcept : m_value(value) {}
  ObjectType type() const noexcept override { return ObjectType::FLOAT; }
  void on_release_last_strong() override { destroy_and_release(); }
  double value() const noexcept { return m_value; }

 private:
  double m_value = 0.0;
};
using object_value_float_static = static_object<object_value_float>;

// Integers hold 64 bits, read as signed or unsigned.
class object_value_integer : public object_value {
 public:
  ObjectType type() const noexcept override { return ObjectType::INTEGER; }
  void on_release_last_strong() override { destroy_and_release(); }
  bool is_unsigned() const noexcept { return m_unsigned; }
  uint64_t bits() const noexcept { return m_bits; }
  int64_t value() const noexcept { return static_cast<int64_t>(m_bits); }
  // Whether the value fits a signed 64-bit integer.
  bool fits_signed() const noexcept { return !m_unsigned || m_bits <= uint64_t(INT64_MAX); }
  // Whether the integer is an address carried as a raw pointer.
  bool is_raw_pointer() const noexcept { return m_raw_pointer; }

 protected:
  object_value_integer(uint64_t bits, bool is_unsigned, bool raw_pointer = false) noexcept
      : m_bits(bits), m_unsigned(is_unsigned), m_raw_pointer(raw_pointer) {}

 private:
  uint64_t m_bits;
  bool m_unsigned;
  bool m_raw_pointer;
};

// An address as an integer: unsigned, the pointer's bits zero-extended.
class object_value_raw_pointer final : public object_value_integer {
 public:
  explicit object_value_raw_pointer(void* address) noexcept
      : object_value_integer(reinterpret_cast<uintptr_t>(address), true, true) {}
  void* address() const noexcept { return reinterpret_cast<void*>(static_cast<uintptr_t>(bits())); }
};

template <class T>
class object_value_integer_typed : public object_value_integer {
  static_assert(sizeof(T) == 8);

 public:
  explicit object_value_integer_typed(T value) noexcept
      : object_value_integer(static_cast<uint64_t>(value), !std::is_signed_v<T>) {}
  T typed_value() const noexcept { return static_cast<T>(bits()); }
};
using object_value_integer_static = static_object<object_value_integer_typed<long long>>;

// The shared static objects, created when the library loads.
extern object_value* g_value_boolean_false;
extern object_value* g_value_boolean_true;
extern object_value* g_value_none;
extern object_value* g_value_undefined;
extern object_value* g_value_weak_ref_empty;
extern object_value* g_value_string_empty;
extern object_value* g_value_byte_array_empty;
extern object_value* g_value_float_zero;
extern object_value* g_value_integer_zero;
extern object_value* g_value_tuple_empty;

inline constexpr int small_integer_min = -128;
inline constexpr int small_integer_max = 255;
// The shared object of a value in -128 .. 255 (no reference added).
object_value* small_integer(int value) noexcept;

}  // namespace quon::internal
