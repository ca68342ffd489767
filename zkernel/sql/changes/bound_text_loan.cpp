#include "zkernel/sql/changes/bound_text_loan.h"

#include <typeinfo>

#include "zkernel/catalog/fields/fld_text.h"
#include "zkernel/sql/queries/bind_nodes.h"
#include "zshared/values/string/value_string.h"

namespace tqr::zsql {

namespace {

// A text value that holds its whole text as UTF-16 units, up to its end.
Value_string* WholeUnits(I_Value* value) {
  Value_string* text = AsValueString(value);
  if (!text || text->get_IsSingleByte()) return nullptr;
  if (!text->get_IsNull() && text->end() - text->begin() != 2 * static_cast<ptrdiff_t>(text->get_Length()))
    return nullptr;
  return text;
}

}  // namespace

bool BoundTextLoan::Note(I_Field& field, I_Value& target, I_ENode* node) {
  if (!MayTake(target) || !node || typeid(*node) != typeid(ENode_Const_Bind)) return false;
  I_Value* boundValue = static_cast<ENode_Const_Bind&>(*node).get_BoundValue();
  // A number's length would be its text's, made to be measured.
  if (!boundValue || boundValue->get_IsNull() || boundValue->get_Category() != VALUE_CATEGORY::String ||
      boundValue->get_Length() < kLentUnits)
    return false;
  // Only a Text field's own growing value takes another buffer as its own.
  auto* text = dynamic_cast<TextBlobField*>(&field);
  if (!text || typeid(target) != typeid(Value_text_null) || text->get_CurrentValue() != &target) return false;
  Value_string* bound = WholeUnits(boundValue);
  Value_string* own = WholeUnits(&target);
  if (!bound || !own) return false;
  // One bind given to two columns is lent to the first; the others copy it
  // while the statement still holds it.
  for (Loan const& loan : mLoans)
    if (loan.bound == bound) return false;
  mLoans.push_back({text, own, bound});
  return true;
}

void BoundTextLoan::Lend() {
  for (Loan const& loan : mLoans) loan.target->SwapText(*loan.bound);
  mLent = true;
}

void BoundTextLoan::Return(bool stored) {
  if (mLent)
    for (Loan const& loan : mLoans) {
      loan.target->SwapText(*loan.bound);
      if (stored) loan.field->ForgetStoredText();
    }
  mLoans.clear();
  mLent = false;
}

}  // namespace tqr::zsql
