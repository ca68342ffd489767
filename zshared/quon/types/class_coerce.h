// Converting a value to a class: the value itself when it is one, its own
// conversion, the class's __tryFrom__, then a trial of the class's factory or
// constructor with the value; otherwise the unsupported-conversion error.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"

namespace quon {

Union<Any, Computed<Any>, Error> coerce_to_class(Class_Generic const& cls, Any const& value);

}  // namespace quon
