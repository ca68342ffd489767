// The interface classes of enum classes: closed enums (I_Enum), flag sets
// (I_Flags), open enums (I_OpenEnum) and closed and open string enums
// (I_StringEnum, I_OpenStringEnum). Every enum class built by the enum
// builders derives from one of them; the static operations that take a class
// ask that class's own lookups and sequences.
#pragma once

#include <cstdint>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/text/string.h"

namespace quon {

// A class handle that names the interface its class implements.
template <class I>
class Class : public Class_Generic {
 public:
  QUON_DERIVED_HANDLE(Class, Class_Generic())
  Class(Class_Generic const& cls) noexcept : Any(static_cast<Any const&>(cls)) {}
};

class I_Enum : public Any {
 public:
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& tryFromName_key();
  static meta_method_untyped const& tryFromValue_key();
  static meta_property_untyped const& labels_key();
  static meta_property_untyped const& names_key();
  static meta_property_untyped const& values_key();
  I_Enum() noexcept = default;
  explicit I_Enum(Any v) noexcept : Any(std::move(v)) {}

  // The integer of the value, truncated to 32 bits; 0 for an empty handle.
  int value() const noexcept;
  // The constant's name and label; empty for a value without a constant.
  String name() const;
  String label() const;

  static Class_Generic const& getClass();
  static Type const& getType();
  // An enum value of any enum class, or None.
  static Union<I_Enum, None> cast(Any const& value);

  // The sequences and lookups of the class `cls` (a tuple; None when the
  // class has none). The forms without a class ask the interface itself.
  static Tuple_Generic labels(Class_Generic const& cls);
  static Tuple_Generic names(Class_Generic const& cls);
  static Tuple_Generic values(Class_Generic const& cls);
  static Tuple_Generic labels() { return labels(getClass()); }
  static Tuple_Generic names() { return names(getClass()); }
  static Tuple_Generic values() { return values(getClass()); }
  static Union<I_Enum, None> tryFromName(String const& name, Class_Generic const& cls);
  static Union<I_Enum, None> tryFromValue(int64_t value, Class_Generic const& cls);
};

// The class-level operations find the class's member afresh on every call
// and take it only when its declared result fits: the try-operations give
// None for an absent member, a failure or a value of another kind; the
// must-produce ones throw internal::bad_option_access for an absent member
// and the member's Error otherwise. `values`, `names` and `labels` throw
// internal::bad_option_access when the class has no such sequence.
class I_OpenEnum : public I_Enum {
 public:
  using I_Enum::I_Enum;
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& fromValue_key();
  static Class_Generic const& getClass();
  static Type const& getType();
  // A value of an open enum class, or None.
  static Union<I_OpenEnum, None> cast(Any const& value);
  static Union<I_OpenEnum, None> tryFromValue(int64_t value, Class_Generic const& cls);
  static Union<I_OpenEnum, None> tryFromName(String const& name, Class_Generic const& cls);
  // Any integer gives a value; internal::bad_option_access when the class
  // offers no such operation.
  static I_OpenEnum fromValue(int64_t value, Class_Generic const& cls);
};

class I_Flags : public I_Enum {
 public:
  using I_Enum::I_Enum;
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& fromValue_key();
  static Class_Generic const& getClass();
  static Type const& getType();
  // A value of a flags class (a constant or a combination), or None.
  static Union<I_Flags, None> cast(Any const& value);
  static Union<I_Flags, None> tryFromValue(int64_t value, Class_Generic const& cls);
  static Union<I_Flags, None> tryFromName(String const& name, Class_Generic const& cls);
  static I_Flags fromValue(int64_t value, Class_Generic const& cls);
};

class I_StringEnum : public Any {
 public:
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& tryFromString_key();
  static meta_property_untyped const& labels_key();
  static meta_property_untyped const& values_key();
  // "_value".
  static meta_field_untyped const& value_key();
  // "_label".
  static meta_field_untyped const& label_key();
  I_StringEnum() noexcept = default;
  explicit I_StringEnum(Any v) noexcept : Any(std::move(v)) {}

  // The text of the value and its label; empty for an empty handle.
  String text() const;
  String label() const;

  static Class_Generic const& getClass();
  static Type const& getType();
  static Union<I_StringEnum, None> cast(Any const& value);

  static Tuple_Generic labels(Class_Generic const& cls);
  static Tuple_Generic values(Class_Generic const& cls);
  static Tuple_Generic labels() { return labels(getClass()); }
  static Tuple_Generic values() { return values(getClass()); }
  static Union<I_StringEnum, None> tryFromString(String const& text, Class_Generic const& cls);
};

class I_OpenStringEnum : public I_StringEnum {
 public:
  using I_StringEnum::I_StringEnum;
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& fromString_key();
  static Class_Generic const& getClass();
  static Type const& getType();
  // A value of an open string enum class, or None.
  static Union<I_OpenStringEnum, None> cast(Any const& value);
  // Any text gives a value; internal::bad_option_access when the class
  // offers no such operation.
  static I_OpenStringEnum fromString(String const& text, Class_Generic const& cls);
};

namespace internal {
// Whether the class is one of the interfaces above or derives from one.
bool is_enum_class(Class_Generic const& cls);
bool is_string_enum_class(Class_Generic const& cls);
}  // namespace internal

}  // namespace quon
