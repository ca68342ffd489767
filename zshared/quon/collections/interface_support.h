// The steps every interface of the object system repeats: reaching a member
// through the class's cache or by name, checking a member's answer, marking
// classes with the interface's cast bit, and making the interface's types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon::internal {

// An instance whose class carries `bit` among its cast bits.
bool instance_has_cast_bit(Any const& value, uint64_t bit);
// A box whose class carries `bit`: the class of a native container type
// takes the interfaces its description asks for.
bool boxed_has_cast_bit(Any const& value, uint64_t bit);

// Calls the member the instance's class caches at `which`, else the member
// found by `name`, with `self` first unless the member is independent.
Any call_interface_member(Any const& self, raw_method which, char const* name,
                          std::initializer_list<Any> args, Type const* wanted = nullptr);

// Whether a member found by name declares a result that an operation giving
// `wanted` can take: an untyped or Any result (and no `wanted`) fits every one.
bool member_result_fits(I_Callable_Generic const& fn, Type const* wanted);

// Reads the getter the instance's class caches at `which`, else the property
// found by `name`.
Any read_interface_property(Any const& self, raw_property which, char const* name);

// A member's answer as the operation's: an Error or a pending value passes,
// a value of `kind` is taken, anything else is refused as not of `type`.
Any checked_answer(Any const& got, ObjectType kind, Type const& type);

// The validator's step: the class in args[0], if any, gets `bit`.
Any mark_cast_bit(std::span<Any const> args, uint64_t bit);

// An abstract method named `name` with its signature and doc.
I_Callable_Generic abstract_interface_method(char const* name, char const* signature, char const* doc);

// The classes of the built-in values take their parents (I_Immutable among
// them) when they are first used: a test of conformance to those parents
// makes sure they have.
void ensure_value_classes();

// The generic class instantiated with `arguments`; throws the instantiation's
// Error.
Class_Generic instantiate_interface(Class_Generic const& generic, std::initializer_list<Type> arguments);

// The type of the values `test` accepts, named by `cls`.
Type interface_type(Class_Generic const& cls, predicate_test test, predicate_data&& data = predicate_data{});

// Follows unwrapping and prototypes from `value` to the first value
// `accepts` takes, as a `Face`; none when no value does within a bounded walk.
template <class Face, class Accepts>
Union<Face, None> cast_along_prototypes(Any const& value, Accepts accepts) {
  constexpr int k_steps = 256;
  Any current = value;
  for (int step = 0; step < k_steps; ++step) {
    current = unwrap(current);
    if (current.empty() || current.is_kind(ObjectType::NONE)) break;
    if (accepts(current)) return Union<Face, None>(current);
    if (!current.get()->has_prototype()) break;
    current = current.get()->prototype();
  }
  return Union<Face, None>();
}

}  // namespace quon::internal
