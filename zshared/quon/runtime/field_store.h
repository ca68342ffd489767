// The checked store of an instance field by slot.
#pragma once

#include "zshared/quon/core/any.h"

namespace quon::internal {

// Stores the value in the instance's slot after checking it against the
// field's declared type (coercing it when that helps); a frozen object is
// refused. Gives None, or the Error "A value doesn't match to a field's
// type: <class>:<field>=<value>.".
Any set_field_value_by_index_impl(Any const& object, unsigned index, Any value);

}  // namespace quon::internal
