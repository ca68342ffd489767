// The hand-made classes of the built-in kinds and descriptors (Error and its
// family, the scalars, the containers, Type and its parts, Property,
// Parameter, Signature, Field, and the generic classes Tuple, Ellipsis,
// Computed, WeakRef and Boxed), built once on first use and kept for the
// process, and the class of a value by its kind.
#pragma once

#include <cstddef>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/meta_key.h"

namespace quon {

// The class of a value: an instance's own class, an enum value's class, else
// the class of its kind; empty for kinds without one.
Class_Generic class_of(Any const& value);
// Whether the value is an instance of the class or of one of its
// descendants (computed values evaluated, weak references resolved).
bool kind_of(Any const& value, Class_Generic const& cls);
// The class registered under the name, or None.
Union<Class_Generic, None> find_class(String const& name);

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
  CLASS,
  UNDEFINED,
  BYTE_ARRAY,
  HASH_MAP,
  HASH_SET,
  TYPE_VALUE,
  TYPE_VARIABLE,
  PARAMETER,
  SIGNATURE,
  FIELD,
  TUPLE,
  ELLIPSIS,
  COMPUTED,
  WEAK_REF,
  BOXED,
};
inline constexpr std::size_t builtin_count = 30;

object_value_class* builtin_class(builtin which);
// A new handle on a built-in class.
Class_Generic builtin_class_handle(builtin which);

// Fields of the hand-made classes.
meta_field_untyped error_message_field();
meta_field_untyped property_getter_field();
meta_field_untyped property_setter_field();

// Whether the value is a type object (an instance of a class that carries
// the Type mark).
bool is_type_value(Any const& value);
// The type that a name denotes: a built-in or registered class's type, Any
// or Untyped; empty when the name names nothing.
Any parse_type_name(String const& name);

// Makes a class findable by its name, as a module would.
void register_class(Class_Generic const& cls);
// The placeholder class of a native type name, made on first request.
Class_Generic get_placeholder_class(String const& name);

// Script members of the hand-made classes, bound while the table is built;
// they reach the other classes through `classes`, not through builtin_class.
void bind_type_members(object_value_class* const* classes);
void bind_type_part_members(object_value_class* const* classes);
void bind_descriptor_members(object_value_class* const* classes);
void bind_weak_ref_members(object_value_class* const* classes);
void bind_ellipsis_members(object_value_class* const* classes);
// The members of the class of classes, which need its interface parents and
// the definition engine, bound on first use: by Class_Generic::getClass and
// by the member lookups on class objects. Callers wait while another thread
// binds them; a nested call on the binding thread returns at once.
void ensure_class_members();
// Whether they are bound; false on the binding thread meanwhile.
bool class_members_bound() noexcept;
// The same, and for a generic definition the members of "Generic<R>",
// which extends the class of classes and so waits for its members.
void ensure_class_and_generic_members(object_value* cls);
// The class of an ordinary class object: the class of classes instantiated
// for the type of its instances, made on the first request and kept by the
// class, so later requests take no lock and allocate nothing.
Class_Generic class_of_class(object_value_class* cls);

}  // namespace internal
}  // namespace quon
