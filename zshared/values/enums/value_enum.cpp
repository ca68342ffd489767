#include "zshared/values/enums/value_enum.h"

namespace tqr {

I_Value* CreateEnumValue(smart_ptr<I_Type_Enumerated> type, bool nullable) {
  if (!type) return nullptr;
  switch (type->get_MaxIdentCount()) {
    case 255:
      return nullable ? static_cast<I_Value*>(new Value_enum8_null(type)) : new Value_enum8(type);
    case 65535:
      return nullable ? static_cast<I_Value*>(new Value_enum16_null(type)) : new Value_enum16(type);
    default:
      return nullptr;
  }
}

}  // namespace tqr
