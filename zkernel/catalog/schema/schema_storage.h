// The schema-storage mix-in of schema objects, as far as the objects of this
// folder need it: a definition store that puts and gets values by numeric
// property id, and whether the owning database is read-only. The schema
// objects attach the store when they are stored with a database.
#pragma once

#include <cstdint>

#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// One object's definition in its database's schema.
class I_SchemaStorage {
 public:
  virtual ~I_SchemaStorage() = default;
  virtual void PutString(uint32_t id, String const& value) = 0;
  virtual void PutLong(uint32_t id, int32_t value) = 0;
  virtual void PutLongText(uint32_t id, String const& value) = 0;
  // Empty when the id holds nothing of that kind.
  virtual String GetString(uint32_t id) const = 0;
  virtual String GetLongText(uint32_t id) const = 0;
  // The database the definition belongs to is read-only.
  virtual bool get_IsReadOnly() const = 0;

 protected:
  I_SchemaStorage() = default;
  I_SchemaStorage(I_SchemaStorage const&) = default;
  I_SchemaStorage& operator=(I_SchemaStorage const&) = default;
};

}  // namespace tqr
