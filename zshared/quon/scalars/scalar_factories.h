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
// Nothing gives the empty array, an integer 0 .. 255 one byte (others
// "[ByteArray] Value is out of range for a byte: {}."), a string its UTF-8
// bytes, a byte array itself; else its __tryConvertTo__, else "Invalid
// argument: {}".
Any byte_array_from_value(Any const& source);

}  // namespace quon::internal
