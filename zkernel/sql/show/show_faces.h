// The optional faces SHOW statements ask of schema objects, and which
// objects belong to the schema's own tables.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {
class I_LinkEx;
class Index_Imp;
}  // namespace tqr

namespace tqr::zsql {

// The links and indexes the schema keeps between and on its own tables are
// the database's business alone: listings pass them over.
bool IsSchemaLink(I_LinkEx& link);
bool IsSchemaIndex(Index_Imp& index);

// The object's face T, no reference added; null when it has none.
template <class T>
T* ShowFaceOf(I_Unknown const* object) {
  return object ? static_cast<T*>(object->QueryInterface(T::kInterfaceId)) : nullptr;
}

}  // namespace tqr::zsql
