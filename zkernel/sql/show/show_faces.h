// The optional faces SHOW statements ask of schema objects.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::zsql {

// The object's face T, no reference added; null when it has none.
template <class T>
T* ShowFaceOf(I_Unknown const* object) {
  return object ? static_cast<T*>(object->QueryInterface(T::kInterfaceId)) : nullptr;
}

}  // namespace tqr::zsql
