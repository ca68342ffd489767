// A formula for ApplyFormula that gives every record it runs over one value,
// whatever the record held: the set-wise assignment of a value (NULL
// included) to a field, with the field's index kept in step by the task.
#pragma once

#include <cstdint>

#include "zkernel/catalog/tasks/formula_tasks.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Value;

class ReplaceFormula final : public I_RecordFormula {
 public:
  // The value is copied here: the caller's value (often the field's own
  // current value) may change while the task runs, and the records must all
  // receive what it held now.
  explicit ReplaceFormula(I_Value const& value);

  void put_Owner(I_Task* /*task*/) override {}
  // Converted into the record's value type; a NULL value makes it NULL.
  void Compute(uint32_t recID, I_Value& value) override;

 private:
  smart_ptr<I_Value> mValue;
};

}  // namespace tqr
