// Interface look-up through a class's static table.
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

void* InterfaceTableQueryInterface(void const* object, INTERFACE_ITEM const* table, unsigned id) {
  auto* base = static_cast<char*>(const_cast<void*>(object));
  if (id == 1) return base + table[0].offset;
  for (INTERFACE_ITEM const* row = table; row->id != 0; ++row) {
    if (row->id == id) return base + row->offset;
  }
  return nullptr;
}

}  // namespace tqr
