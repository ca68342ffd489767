// The lists of parsed nodes that the table-definition statements keep
// (columns, constraints, ALTER actions): copied item by item for a cloned
// statement, printed item by item for its dump.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::zsql {

// A list holding a clone of each item of `source` (an empty list for none);
// a null item stays null.
template <class List>
smart_ptr<List> CloneNodeList(List const* source) {
  smart_ptr<List> copy(new List());
  if (!source) return copy;
  for (uint32_t i = 1; i <= source->get_Count(); ++i) {
    auto* item = source->get_ItemAt(i).get();
    using Item = std::remove_pointer_t<decltype(item)>;
    copy->AddItem(smart_ptr<Item>(item ? dynamic_cast<Item*>(item->Clone().get()) : nullptr));
  }
  return copy;
}

template <class List>
void PrintNodeList(I_OStream& stream, List const& list) {
  for (uint32_t i = 1; i <= list.get_Count(); ++i) PrintParsedNode(stream, list.get_ItemAt(i).get());
}

}  // namespace tqr::zsql
