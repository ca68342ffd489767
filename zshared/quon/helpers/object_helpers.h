// Helpers that native bindings call to handle any value without knowing its
// class: casts that look through computed values and weak references, the
// conversion a value offers, quick equality for change detection, the field
// slots of new instances, the item list behind a list value, and the shared
// language names. They report nothing: a value that does not convert gives
// an empty answer.
#pragma once

#include <optional>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"

namespace quon {

// The value converted to the type: the value itself when the type matches
// it, a number converted between Integer and Float, else the Error "Unable to
// coerce value '{}' to type '{}'.".
Union<Any, Computed<Any>, Error> coerce(Type const& type, Any const& value);

namespace internal {

class object_value_class;
class object_value_instance;
class object_value_list;

// The value seen as an instance of the class, or empty.
Any cast_object(Any const& value, Class_Generic const& cls);
// The answer of the value's __tryConvertTo__ for the class, when it is an
// instance of the class.
std::optional<Any> try_convert_to(Any const& value, Class_Generic const& cls);
// Whether the predicate accepts the value, or the value coerces to the type
// of `type_value`; a coerced value replaces `value`.
bool predicate_matches(I_Callable_Generic const& predicate, Any& value, Any const& type_value);
// Equality that never converts, evaluates or runs script code other than a
// class's __isSame__: strings and byte arrays of at most 4096 units by
// content, numbers of one kind by value, external values by owner, flag and
// key, weak references by target.
bool fast_equal(Any const& a, Any const& b);
// The same without asking a class: instances are equal only when they are
// the same object. Containers use it while they hold their lock.
bool fast_equal_native(Any const& a, Any const& b);
// Fills the slots of a new instance: initial values first, then the
// initializers in order.
void init_fields(object_value_class const& cls, Any const& self, object_value_instance& instance);
// The list object behind a list value (an instance of a List class through
// its "_items" field), borrowed; null when there is none.
object_value_list* raw_list_value(Any const& value);
// The Error that the value is (a weak reference resolved first), or empty.
Error error_of(Any const& value);
// A new instance of the class with empty slots.
Any unsafe_create_instance(Class_Generic const& cls);

String language_name_cpp();
String language_name_js();
String language_name_python();

// Called by the main thread between its attempts while it waits; by default
// yields and sleeps 100 nanoseconds.
extern void (*g_yield)();

}  // namespace internal
}  // namespace quon
