#include "zkernel/sql/predicates/field/search_formulas.h"

#include "zshared/values/core/i_value.h"

namespace tqr {

void PredicateFormula::AcceptBatch(ID_TYPE const* first, ID_TYPE const* last) {
  for (ID_TYPE const* id = first; id != last; ++id) AcceptRecord(*id);
}

bool SearchByFormula::Test(uint32_t recID, I_Value const& value) {
  if (mSkipNulls && value.get_IsNull()) return false;
  if (!TestValue(value)) return false;
  mResult->Append(recID);
  return true;
}

Predicate_Field const* SearchByFormula::get_PageTest(uint32_t type) const {
  Predicate_FieldEx const* predicate = get_Predicate();
  return predicate && predicate->get_TestsStoredItemsOf(type) ? &predicate->get_StoredTest() : nullptr;
}

bool SearchByFormulaArraySet::Test(uint32_t recID, I_Value const& value) {
  if (value.get_IsNull() || !TestValue(value)) return false;
  mResult->Append(recID);
  return true;
}

void SearchByFormulaArraySet::AcceptBatch(ID_TYPE const* first, ID_TYPE const* last) {
  if (first != last) mResult->AppendSortedRange(first, last);
}

bool SearchByFormulaLimit::Test(uint32_t recID, I_Value const& value) {
  if (!TestValue(value)) return false;
  mResult->Append(recID);
  if (mLimit != 0 && mResult->get_Count() >= mLimit) EndTask();
  return true;
}

bool ValueExistsCount::Test(uint32_t recID, I_Value const& value) {
  if (!TestValue(value)) return false;
  AcceptRecord(recID);
  return true;
}

void ValueExistsCount::AcceptRecord(ID_TYPE recID) {
  ++mCount;
  if (mCountAll) return;
  mFirst = recID;
  EndTask();
}

}  // namespace tqr
