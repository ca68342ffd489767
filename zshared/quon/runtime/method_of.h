// Method look-up on any value, and the error for a method that a value lacks.
// The look-up order: the object's own dynamic method; for a computed value the
// method of its outcome, for a weak reference that of its target; the class's
// look-up (its native hook or its __method__ special method, then its method
// table); then the prototype chain.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/meta_key.h"

namespace quon {

// The method under the key, or None (also for an empty object). Wrapper and
// prototype chains are followed a bounded number of steps, so a prototype
// cycle ends the search instead of the process.
Union<I_Callable_Generic, None> method_of(Any const& object, meta_method_untyped key);

namespace internal {
using quon::method_of;

namespace helpers {
// "<class of object>: Method not found: <name>".
Error error_method_not_found(String const& name, Any const& object);
}  // namespace helpers
}  // namespace internal

}  // namespace quon
