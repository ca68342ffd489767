// The value behind the wrappers of the object system: computed values are
// evaluated and weak references resolved until a plain value remains.
#pragma once

#include "zshared/quon/core/any.h"

namespace quon::internal {

// An expired weak reference gives an empty handle; other values come back
// unchanged.
Any unwrap(Any value);

}  // namespace quon::internal
