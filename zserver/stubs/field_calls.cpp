#include "zserver/stubs/field_calls.h"

#include "zshared/values/sets/array_set.h"

namespace tqr {

namespace {

// found joins what was found before; nothing found is an empty set.
void JoinFound(smart_ptr<I_Set>& all, smart_ptr<I_Set> found) {
  if (!found) return;
  all = all ? all->Union(smart_ptr<const I_Set>(found.get())) : found;
}

smart_ptr<I_Set> FoundOrEmpty(smart_ptr<I_Set> all) {
  return all ? all : smart_ptr<I_Set>(new ArraySet());
}

}  // namespace

smart_ptr<I_Set> FieldCalls::FindValues(const Values& values, smart_ptr<const I_Set> selection,
                                        int32_t preference) {
  smart_ptr<I_Set> all;
  for (uint32_t i = 1; values && i <= values->get_Count(); ++i) {
    const smart_ptr<I_Value>& value = values->get_ItemAt(i);
    JoinFound(all, value ? mField.FindValue(*value, selection, preference)
                         : mField.FindNulls(selection, preference));
  }
  return FoundOrEmpty(all);
}

smart_ptr<I_Set> FieldCalls::FindRanges(const Ranges& ranges, smart_ptr<const I_Set> selection,
                                        int32_t preference) {
  smart_ptr<I_Set> all;
  for (uint32_t i = 1; ranges && i <= ranges->get_Count(); ++i)
    if (const smart_ptr<Range>& range = ranges->get_ItemAt(i))
      JoinFound(all, mField.FindRange(*range, selection, preference));
  return FoundOrEmpty(all);
}

smart_ptr<I_Set> FieldCalls::FindValuesAndRanges(const Values& values, const Ranges& ranges,
                                                 smart_ptr<const I_Set> selection, int32_t preference) {
  smart_ptr<I_Set> all = FindValues(values, selection, preference);
  JoinFound(all, FindRanges(ranges, selection, preference));
  return all;
}

}  // namespace tqr
