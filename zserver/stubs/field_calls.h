// The field stub's operations whose kernel forms differ from its method
// table: the searches over several values or ranges (the union of the
// kernel's single searches, each within the selection), and the operations
// whose extra wire word the kernel does not take (read, not used).
#pragma once

#include <cstdint>

#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class FieldCalls {
 public:
  using Ranges = smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>>;
  using Values = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>;

  explicit FieldCalls(I_FieldEx& field) : mField(field) {}

  smart_ptr<I_Set> FindDistinct(smart_ptr<const I_Set> selection, int32_t) {
    return mField.FindDistinct(selection);
  }
  smart_ptr<I_Set> FindRangeAsArraySet(const Range& range, smart_ptr<const I_Set> selection, uint32_t,
                                       int32_t preference) {
    return mField.FindRangeAsArraySet(range, selection, preference);
  }
  smart_ptr<I_Set> FindValues(const Values& values, smart_ptr<const I_Set> selection, int32_t preference);
  smart_ptr<I_Set> FindRanges(const Ranges& ranges, smart_ptr<const I_Set> selection, int32_t preference);
  smart_ptr<I_Set> FindValuesAndRanges(const Values& values, const Ranges& ranges,
                                       smart_ptr<const I_Set> selection, int32_t preference);
  smart_ptr<I_Value> get_Value() const { return mField.get_Value(); }
  smart_ptr<I_Value> get_Value(int16_t) const { return mField.get_Value(); }

 private:
  I_FieldEx& mField;
};

}  // namespace tqr
