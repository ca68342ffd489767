// What the list face and the script class "List<T>" share.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

// A list object, or an instance of a class derived from a list class.
bool is_list_value(Any const& value);
// The name of the value's class, "List" when it has none.
String list_class_name(Any const& value);

}  // namespace quon::internal
