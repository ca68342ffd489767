// A table's field as the foundation sees it: its value type code and its value
// for the current record. The kernel implements it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Value;

class I_Field : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 601;

  // The value type code (23 BLOB and 25 Picture among them).
  virtual uint32_t get_Type() const = 0;
  // The field's own value object for the current record, not a copy.
  virtual smart_ptr<I_Value> get_Value() const = 0;
};

}  // namespace tqr
