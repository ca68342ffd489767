// What a row trigger offers beside its description so that the values its
// body reads as NEW.column or OLD.column are kept for it: a trigger that
// implements this face is told of each such field as the body is prepared.
#pragma once

#include <cstdint>

#include "zkernel/expressions/fields/field_node.h"

namespace tqr {

class I_TriggerFieldUse {
 public:
  // Adds the field's number to the trigger's NEW or OLD fields.
  virtual void UseField(uint16_t fieldId, ETriggerReferencing mode) = 0;

 protected:
  I_TriggerFieldUse() = default;
  ~I_TriggerFieldUse() = default;
  I_TriggerFieldUse(I_TriggerFieldUse const&) = default;
  I_TriggerFieldUse& operator=(I_TriggerFieldUse const&) = default;
};

}  // namespace tqr
