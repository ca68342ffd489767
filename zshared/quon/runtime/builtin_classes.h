// The hand-made classes of the built-in kinds (Error and its family, Integer,
// Float, Boolean, String, None, List, Type, Property), built once on first use
// and kept for the process, and the class of a value by its kind.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/meta_key.h"

namespace quon {

// The class of a value: an instance's own class, else the class of its kind;
// empty for kinds without one.
Class_Generic class_of(Any const& value);

namespace internal {

class object_value_class;

enum class builtin : uint8_t {
  ERROR,
  BAD_ALLOC,
  BAD_ARGUMENT,
  EVALUATION_ERROR,
  STOP_ITERATION,
  UNSUPPORTED_CONVERSION,
  KERNEL_EXCEPTION,
  INTEGER,
  FLOAT,
  BOOLEAN,
  STRING,
  NONE,
  LIST,
  TYPE,
  PROPERTY,
};

object_value_class* builtin_class(builtin which);
// A new handle on a built-in class.
Class_Generic builtin_class_handle(builtin which);

// Fields of the hand-made classes.
meta_field_untyped error_message_field();
meta_field_untyped property_getter_field();
meta_field_untyped property_setter_field();

// Whether a value is a type (the built-in types are class objects).
bool is_type_value(Any const& value);
// The built-in type of that name, or empty.
Any parse_type_name(String const& name);

}  // namespace internal
}  // namespace quon
