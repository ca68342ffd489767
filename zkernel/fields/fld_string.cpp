#include "zkernel/fields/fld_string.h"

#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

bool FldString_Imp::get_IndexByWords() const {
  StGlobalEngineLock lock;
  return get_TextField().HasFlags(kFieldFlagIndexByWords);
}

void FldString_Imp::put_IndexByWords(bool byWords) {
  StGlobalEngineLock lock;
  get_TextField().ChangeIndexByWords(byWords);
}

bool FldString_Imp::get_IsSingleByte() const {
  StGlobalEngineLock lock;
  auto const* text = dynamic_cast<Value_string const*>(get_TextField().get_CurrentValue());
  return text && text->get_IsSingleByte();
}

smart_ptr<I_Set> FldString_Imp::FindStartsWith(const I_Value& prefix, smart_ptr<const I_Set> selection,
                                               int32_t preference) {
  StGlobalEngineLock lock;
  return get_TextField().FindText(kText_StartsWith, prefix, std::move(selection), preference);
}

smart_ptr<I_Set> FldString_Imp::FindEndsWith(const I_Value& suffix, smart_ptr<const I_Set> selection,
                                             int32_t preference) {
  StGlobalEngineLock lock;
  return get_TextField().FindText(kText_EndsWith, suffix, std::move(selection), preference);
}

smart_ptr<I_Set> FldString_Imp::FindContains(const I_Value& part, smart_ptr<const I_Set> selection,
                                             int32_t preference) {
  StGlobalEngineLock lock;
  return get_TextField().FindText(kText_Contains, part, std::move(selection), preference);
}

String FldString_Imp::SplitToWords(const String& text) {
  StGlobalEngineLock lock;
  return get_TextField().SplitToWords_(text);
}

}  // namespace tqr
