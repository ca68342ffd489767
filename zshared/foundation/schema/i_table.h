// A table as the foundation sees it: creating fields and reading them by
// position. The kernel implements it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_PropertyContainer;

class I_Table : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 2001;

  // Throws an xException when the field cannot be created (duplicate name,
  // bad options). `options` may be null.
  virtual smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                         smart_ptr<I_PropertyContainer> options) = 0;
  virtual uint16_t get_FieldCount() const = 0;
  // Position counts from 1; null when the table has no field there. The
  // table keeps its fields alive, so callers may keep the plain pointer.
  virtual smart_ptr<I_Field> get_Field(uint16_t position) const = 0;
};

}  // namespace tqr
