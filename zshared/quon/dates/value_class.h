// What the small immutable value classes (Date, DateTime, Time, Decimal)
// share: an instance of fixed slots made without running the class's plan,
// the cast that recognises an instance by its class's cast bit, the order by
// identity for values of other kinds, and the pieces of their class
// descriptions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/class_definition.h"

namespace quon::internal {

// A new instance of the class with the values in its first slots; throws
// std::bad_alloc on exhausted memory.
Any make_value_instance(Class_Generic const& cls, std::initializer_list<Any> slots);
// The slot's value of an instance; empty for anything else.
Any value_slot(Any const& value, unsigned slot);

// The value when it is an instance whose class carries `bit`: computed
// values are evaluated, weak references resolved and prototypes looked
// through; empty otherwise.
Any cast_by_bit(Any const& value, uint64_t bit);

// -1, 0 or 1 by the identity of the two objects: stable for two given
// objects, 0 only for the same one.
int identity_order(Any const& a, Any const& b);

// ---- class descriptions
Any description_entry(DefClassEntries kind, std::initializer_list<Any> arguments = {});
// A method over a native body; `parameters` names its parameters ("self,
// other"); an independent one is called without the instance.
I_Callable_Generic value_method(char const* name, native_body body, char const* parameters,
                                bool independent = false, char const* doc = nullptr);
// A read-only property whose getter is the native body over "self".
Any value_property(char const* name, native_body getter, char const* doc);
// The fixed field entry of the slot, typed by `type`.
Any value_field(char const* name, unsigned slot, Type const& (*type)());
// Runs the definition and makes the class findable by its name; the
// definition's Error is thrown, since a built-in class that cannot be built
// is a fault of the library.
Class_Generic define_value_class(std::initializer_list<Any> description);

// clone and deepClone of an immutable value: the receiver itself.
Any value_self(std::span<Any const> args);

}  // namespace quon::internal
