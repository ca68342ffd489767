#include "zkernel/sql/planner/single_field.h"

#include "zshared/foundation/schema/i_field.h"

namespace tqr {

I_Field* SingleFieldOf(I_ENode& expression) {
  smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields());
  expression.CollectFields(fields);
  I_Field* single = nullptr;
  for (uint32_t i = 1; i <= fields->get_Count(); ++i) {
    I_Field* field = fields->get_ItemAt(i).get();
    if (!field) continue;
    if (single && single != field) return nullptr;
    single = field;
  }
  return single;
}

}  // namespace tqr
