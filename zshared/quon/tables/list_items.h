// The members that give the instances of the table classes their list face
// over the list kept in their `_items` field: `at`, `__len__`, `__isEmpty__`,
// `append` and `iter`. The built-in list class gives its derived classes no
// storage of its own, so each such class brings these.
#pragma once

#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/class_definition.h"

namespace quon::internal {

// The list in the instance's `_items` slot, or an empty handle.
List_Generic instance_items(Any const& self, unsigned slot);

// The method and property entries of the list face, for a class whose list
// sits in `slot` (0 for a header, 4 for a table) and whose items must
// match `item_type` ("[{}::append] An invalid item: {}." otherwise).
struct list_face_entries {
  std::vector<Any> methods;
  std::vector<Any> properties;
};
list_face_entries table_list_face(unsigned slot, Type const& (*item_type)());

}  // namespace quon::internal
