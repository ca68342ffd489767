// The sized integer classes Int8 … UInt64. They add no storage: a value of
// one is an ordinary integer object that lies in the class's range, so a
// cast hands back the very object it was given. Each class extends Integer
// and takes its type (a range test, its name and doc, the native type name
// under "@cppNativeName") from a type factory; a ranged type conforms to
// another exactly when its range lies inside the other's.
#pragma once

#include <cstdint>

#include "zshared/quon/core/handles.h"

namespace quon {

namespace internal {

// Inclusive bounds of a ranged integer type. A signed range reads the value
// as a signed number, an unsigned range as an unsigned one.
struct integer_bounds {
  int64_t low = 0;
  int64_t high = 0;
  uint64_t unsigned_low = 0;
  uint64_t unsigned_high = 0;
  bool is_unsigned = false;
};

// The integer object the value is or leads to (computed values evaluated,
// weak references resolved, prototypes followed) when the bounds take it;
// an empty handle otherwise.
Any cast_to_bounds(Any const& value, integer_bounds const& bounds);
// Whether an integer object lies in the bounds; the second form also gives
// its value.
bool integer_in_bounds(Any const& integer, integer_bounds const& bounds) noexcept;
bool integer_value_in_bounds(Any const& integer, integer_bounds const& bounds, int64_t& value) noexcept;
// The bounds of a type whose predicate is a range test; false for any other
// type.
bool ranged_type_bounds(Type const& type, integer_bounds& bounds);
// The bounds of a ranged type as signed numbers, unsigned ones above
// INT64_MAX clamped to it; the full signed range for another type.
int64_t ranged_integer_type_min(Type const& type);
int64_t ranged_integer_type_max(Type const& type);

// A ranged integer type made at run time over the class it belongs to: its
// predicate is named by `name` when that holds a string, else "[min:max]";
// the type itself is named "RangedInteger<min,max>" and can be called, which
// gives the value back when it is an integer in range and an Error
// otherwise.
Type create_ranged_integer_type(Class_Generic const& cls, Any const& name, long long min, long long max);
Type create_unsigned_ranged_integer_type(Class_Generic const& cls, Any const& name, unsigned long long min,
                                         unsigned long long max);
// A new class "[min:max]" extending Integer whose type is the ranged type of
// those bounds. Each call makes a class of its own; a refused definition is
// thrown.
Class_Generic create_ranged_integer_class(long long min, long long max);
Class_Generic create_unsigned_ranged_integer_class(unsigned long long min, unsigned long long max);

}  // namespace internal

class Int8 : public Integer {
 public:
  explicit Int8(int8_t v) noexcept : Integer(static_cast<int>(v)) {}
  explicit Int8(Any v) noexcept : Integer(std::move(v)) {}
  int8_t native() const noexcept { return static_cast<int8_t>(value()); }
  static Union<Int8, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

class Int16 : public Integer {
 public:
  explicit Int16(int16_t v) noexcept : Integer(static_cast<int>(v)) {}
  explicit Int16(Any v) noexcept : Integer(std::move(v)) {}
  int16_t native() const noexcept { return static_cast<int16_t>(value()); }
  static Union<Int16, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

class Int32 : public Integer {
 public:
  explicit Int32(int32_t v) noexcept : Integer(static_cast<int>(v)) {}
  explicit Int32(Any v) noexcept : Integer(std::move(v)) {}
  int32_t native() const noexcept { return static_cast<int32_t>(value()); }
  static Union<Int32, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

class Int64 : public Integer {
 public:
  explicit Int64(int64_t v) noexcept : Integer(static_cast<long long>(v)) {}
  explicit Int64(Any v) noexcept : Integer(std::move(v)) {}
  int64_t native() const noexcept { return value(); }
  // Every integer: the class spans the whole signed range.
  static Union<Int64, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

class UInt8 : public Integer {
 public:
  explicit UInt8(uint8_t v) noexcept : Integer(static_cast<int>(v)) {}
  explicit UInt8(Any v) noexcept : Integer(std::move(v)) {}
  uint8_t native() const noexcept { return static_cast<uint8_t>(value()); }
  static Union<UInt8, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

// One UTF-16 code unit as a script value: the item type of strings seen as
// sequences and the parameter type of a code unit given where a string is
// also taken.
class UInt16 : public Integer {
 public:
  explicit UInt16(char16_t unit) noexcept : Integer(static_cast<int>(unit)) {}
  explicit UInt16(Any v) noexcept : Integer(std::move(v)) {}
  char16_t unit() const noexcept { return static_cast<char16_t>(value()); }
  uint16_t native() const noexcept { return static_cast<uint16_t>(value()); }
  static Union<UInt16, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

class UInt32 : public Integer {
 public:
  explicit UInt32(uint32_t v) noexcept : Integer(static_cast<long long>(v)) {}
  explicit UInt32(Any v) noexcept : Integer(std::move(v)) {}
  uint32_t native() const noexcept { return static_cast<uint32_t>(value()); }
  static Union<UInt32, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

class UInt64 : public Integer {
 public:
  explicit UInt64(uint64_t v) noexcept : Integer(Any(static_cast<unsigned long long>(v))) {}
  explicit UInt64(Any v) noexcept : Integer(std::move(v)) {}
  uint64_t native() const noexcept { return static_cast<uint64_t>(value()); }
  // Every integer, a negative one read as its unsigned bits.
  static Union<UInt64, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
