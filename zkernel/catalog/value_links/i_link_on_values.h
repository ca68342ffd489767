// The face of a link on values: the key fields and, pair by pair, the
// pointer fields it joins.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

class I_LinkOnValues : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_LinkOnValues;

  virtual uint32_t get_FieldCount() const = 0;
  // Positions from 1; null beyond the count.
  virtual smart_ptr<I_Field> get_KeyField(uint32_t position) const = 0;
  virtual smart_ptr<I_Field> get_PtrField(uint32_t position) const = 0;

 protected:
  I_LinkOnValues() = default;
  ~I_LinkOnValues() override = default;
};

}  // namespace tqr
