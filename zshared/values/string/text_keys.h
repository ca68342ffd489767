// Whether the index keys or sort images of a column's values may hold only
// the first units of its texts, so that equal keys need not mean equal texts.
#pragma once

#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/string_format.h"

namespace tqr {

inline bool TextKeysMayBeCut(I_Value const& model) {
  return model.get_Category() == VALUE_CATEGORY::String &&
         (model.get_Type() == kTypeText || model.get_MaxChars() > stringformat::kWholeKeyUnits);
}

}  // namespace tqr
