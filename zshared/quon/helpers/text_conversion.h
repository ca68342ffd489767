// The conversion of any value to a String that descriptors use for their
// documentation texts.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

// Strings as they are, computed values evaluated, weak references resolved,
// other objects through their prototype; anything else the empty text.
String to_string(Any const& value);

}  // namespace quon::internal
