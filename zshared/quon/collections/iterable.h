// The items of an iterable value, for the operations that take "any
// iterable": a list, a tuple (a variadic pack is one) or a hash set, after
// computed values are evaluated and weak references resolved.
#pragma once

#include <optional>
#include <vector>

#include "zshared/quon/core/any.h"

namespace quon::internal {

// A snapshot of the items in their order (a set's in its own); none when
// the value is not iterable.
std::optional<std::vector<Any>> iterable_items(Any const& value);

}  // namespace quon::internal
