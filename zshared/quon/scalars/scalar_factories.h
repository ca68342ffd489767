// What calling the scalar classes runs: a set of two overloads, a constant
// for a call without arguments and a converter for a call with one.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon::internal {

// The overload set of the constant (no argument) and the converter (one).
I_Callable<Any> scalar_factory(Any nothing_given, I_Callable_Generic converter);

// The value as an Integer, Float or Boolean: itself when it is one, else
// what its __tryConvertTo__ gives for the class, else "Invalid argument: {}".
Any integer_from_value(Any const& value);
Any float_from_value(Any const& value);

}  // namespace quon::internal
