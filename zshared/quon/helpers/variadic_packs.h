// Variadic argument packs: the arguments that follow a function's fixed
// parameters, gathered into one tuple object whose items conform to the
// item type of the variadic parameter.
#pragma once

#include <span>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class object_value_callable;

Any create_ellipsis(Type type, unsigned count);
// Stores the value in the slot as it comes.
void assign_ellipsis_item(int index, Any const& pack, Any value);
// Stores the value when it matches the type, else the value coerced to it;
// a value that does not coerce raises the coercion's Error.
void assign_ellipsis_item(int index, Any const& pack, Any const& value, Type const& type);

// The arguments of a call of `callable`, whose `fixed` leading parameters are
// followed by a variadic one of `item_type`: the missing fixed arguments
// taken from the defaults, then the pack of the rest (empty when there is no
// rest). The argument-count Error when even the defaults leave a fixed
// parameter without a value.
Any pack_arguments(object_value_callable const& callable, std::span<Any const> args, unsigned fixed,
                   Type const& item_type, small_vector<Any, 6>& out);

}  // namespace quon::internal
