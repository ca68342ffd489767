#include "zkernel/sql/predicates/replace_formula.h"

#include "zshared/values/core/i_value.h"

namespace tqr {

ReplaceFormula::ReplaceFormula(I_Value const& value) : mValue(value.Clone(true)) {}

void ReplaceFormula::Compute(uint32_t /*recID*/, I_Value& value) {
  value.Assign(*mValue);
}

}  // namespace tqr
