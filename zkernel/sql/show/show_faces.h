// The optional faces SHOW statements ask of schema objects, and which
// objects belong to the schema's own tables.
#pragma once

#include <cstdint>
#include <optional>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {
class I_LinkEx;
class I_PropertyContainer;
class Index_Imp;
}  // namespace tqr

namespace tqr::zsql {

// The links and indexes the schema keeps between and on its own tables are
// the database's business alone: listings pass them over.
bool IsSchemaLink(I_LinkEx& link);
bool IsSchemaIndex(Index_Imp& index);

// The named properties the object keeps with its schema record (the user's
// and such as "FORCE_INDEXED"); null for an object that keeps none there.
smart_ptr<I_PropertyContainer> SchemaPropertiesOf(I_Unknown const* object);
// The number of the user's named properties that the object keeps with its
// schema record; nothing for an object that keeps none in the schema.
std::optional<uint32_t> CustomPropertyCount(I_Unknown const* object);

// The object's face T, no reference added; null when it has none.
template <class T>
T* ShowFaceOf(I_Unknown const* object) {
  return object ? static_cast<T*>(object->QueryInterface(T::kInterfaceId)) : nullptr;
}

}  // namespace tqr::zsql
