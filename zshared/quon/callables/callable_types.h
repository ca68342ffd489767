// What the handles of the callable kinds share: the casts that look through
// computed values, weak references and prototypes for one kind of callable
// object, and the types whose predicate accepts that kind (optionally with a
// result conforming to a type).
#pragma once

#include <cstdint>
#include <span>

#include "zshared/quon/core/handles.h"

namespace quon::internal {

inline constexpr uint64_t callable_kind_any = 0;
inline constexpr uint64_t callable_kind_multimethod = 1;
inline constexpr uint64_t callable_kind_constant = 2;

// The callable object of the kind that the value is or leads to, else empty.
Any cast_callable_kind(Any value, uint64_t kind);
// The argument as a handle: an owned reference adopted, a borrowed one
// shared.
Any adopt_argument(Argument argument);
// A type of the callables of the kind, naming `cls`; a result type (when not
// empty) the callables' results must conform to; conformance asked of the
// class when `conformed_by_class`.
Type callable_kind_type(uint64_t kind, Any result_type, Class_Generic const& cls, bool conformed_by_class);
// The generic instantiated for one type argument; the refusal is thrown.
Class_Generic instantiated(Class_Generic const& generic, Type const& argument);
// The type factory of a generic callable class: the general type for the
// generic itself, the kind's typed instance for an instantiation.
Any kind_type_factory(std::span<Any const> args, uint64_t kind, Type const& (*general)());

// The class of a callable object: Multimethod<R> for an overload set,
// CppCallable<R> for any other, R its result type. Empty while this thread
// builds one of the callable classes, which need the answer for nothing.
Class_Generic callable_class_of(Any const& callable);
// Marks this thread as building a callable class for its lifetime.
class callable_class_build_scope {
 public:
  callable_class_build_scope() noexcept;
  ~callable_class_build_scope();
  callable_class_build_scope(callable_class_build_scope const&) = delete;
  callable_class_build_scope& operator=(callable_class_build_scope const&) = delete;
};

}  // namespace quon::internal
