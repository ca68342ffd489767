#include "zshared/values/approximate/literal_text.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/approximate/value_approximate.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

bool LiteralTextOfReal(I_Value const& value, String& text) {
  uint32_t const type = value.get_Type();
  if (type != kTypeFloat && type != kTypeDouble) return false;
  auto const* real = static_cast<I_ValueApproximate const*>(value.QueryInterface(kIID_I_ValueApproximate));
  if (!real || real->get_Scale() != (type == kTypeFloat ? 5 : 6)) return false;
  // The shortest text that reads back as the stored number: a literal's
  // six digits would lose the rest of a column's (1234567 as 1.23457e+06),
  // and a FLOAT's own, not its double's, is its shortest.
  text = ShortestNumberText(value.get_Double(), type == kTypeFloat);
  return true;
}

}  // namespace tqr
