#include "zkernel/catalog/value_links/value_side.h"

#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/conversion/smart_compare.h"

namespace tqr {

namespace {

I_TableEx* TableOf(I_FieldEx& field) {
  I_Table* table = field.get_TablePtr();
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

// A value of the field's type holding `value` (converted when its type differs).
smart_ptr<I_Value> InFieldType(I_Field& field, I_Value const& value) {
  smart_ptr<I_Value> converted = field.get_Value()->Clone(false);
  if (value.get_IsNull())
    converted->put_IsNull(true);
  else
    converted->Assign(value);
  return converted;
}

// 0 for a type that is no number, 1 for a signed whole number, 2 for an
// unsigned one, 3 for a real.
int NumberKind(uint32_t type) {
  switch (type) {
    case kTypeShort:
    case kTypeMedium:
    case kTypeLong:
    case kTypeLLong:
      return 1;
    case kTypeByte:
    case kTypeUShort:
    case kTypeUMedium:
    case kTypeULong:
    case kTypeULLong:
      return 2;
    case kTypeFloat:
    case kTypeDouble:
      return 3;
    default:
      return 0;
  }
}

bool IsTemporal(uint32_t type) {
  return type == kTypeDate || type == kTypeTime || type == kTypeDateTime;
}

}  // namespace

bool KeepsItsValue(I_Value const& value, I_Value const& converted) {
  uint32_t const fromType = value.get_Type(), intoType = converted.get_Type();
  // A DATETIME made a DATE loses its time of day, and would find the date.
  if (fromType != intoType && IsTemporal(fromType) && IsTemporal(intoType))
    return SmartCompare(smart_ptr<const I_Value>(&value), smart_ptr<const I_Value>(&converted)) == 0;
  int const from = NumberKind(fromType), into = NumberKind(intoType);
  if (from == 0 || into == 0) return true;
  if (from == 3 && into == 3) return value.get_Double() == converted.get_Double();
  // A whole number made a real may round (2^53 + 1 onto 2^53) and a real made
  // a whole number loses its fraction: only the same number finds records.
  if (from == 3 || into == 3)
    return SmartCompare(smart_ptr<const I_Value>(&value), smart_ptr<const I_Value>(&converted)) == 0;
  bool const negative = from == 1 && value.get_LLong() < 0;
  if (negative != (into == 1 && converted.get_LLong() < 0)) return false;
  return negative ? value.get_LLong() == converted.get_LLong() : value.get_ULLong() == converted.get_ULLong();
}

ETupleNulls NullsOf(ValueTuple const& tuple) {
  std::size_t nulls = 0;
  for (auto const& value : tuple)
    if (!value || value->get_IsNull()) ++nulls;
  if (nulls == 0) return kTuple_NoNull;
  return nulls == tuple.size() ? kTuple_AllNull : kTuple_SomeNull;
}

bool TuplesEqual(ValueTuple const& a, ValueTuple const& b) {
  if (a.size() != b.size() || NullsOf(a) != kTuple_NoNull || NullsOf(b) != kTuple_NoNull) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (SmartCompare(a[i], b[i]) != 0) return false;
  return true;
}

bool TuplesSame(ValueTuple const& a, ValueTuple const& b) {
  if (!TuplesEqual(a, b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i]->get_Category() == VALUE_CATEGORY::String && a[i]->get_String(-1) != b[i]->get_String(-1))
      return false;
  return true;
}

ValueSide::ValueSide(std::vector<smart_ptr<I_Field>> fields) : mFields(std::move(fields)) {
  for (auto const& field : mFields) {
    auto* fieldEx = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
    if (!fieldEx) throw xFieldError(ERR_FIELD_NOT_FOUND);
    mFieldsEx.push_back(fieldEx);
  }
  if (!mFieldsEx.empty()) mTable = TableOf(*mFieldsEx.front());
}

bool ValueSide::get_Nullable() const {
  for (auto const& field : mFields)
    if (!field->get_Nullable()) return false;
  return true;
}

bool ValueSide::get_IsDirty() const {
  for (auto const& field : mFields)
    if (field->get_IsDirty()) return true;
  return false;
}

ValueTuple ValueSide::Read(uint32_t recID) const {
  ValueTuple tuple;
  for (std::size_t i = 0; i < mFields.size(); ++i) {
    smart_ptr<I_Value> value = mFields[i]->get_Value()->Clone(false);
    mFieldsEx[i]->ReadValueInto(recID, *value);
    tuple.push_back(std::move(value));
  }
  return tuple;
}

ValueTuple ValueSide::Current() const {
  ValueTuple tuple;
  for (auto const& field : mFields) tuple.push_back(field->get_Value()->Clone(true));
  return tuple;
}

ValueTuple ValueSide::Nulls() const {
  ValueTuple tuple;
  for (auto const& field : mFields) {
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    value->put_IsNull(true);
    tuple.push_back(std::move(value));
  }
  return tuple;
}

ValueTuple ValueSide::Defaults() const {
  ValueTuple tuple;
  for (std::size_t i = 0; i < mFields.size(); ++i) {
    smart_ptr<I_Value> fallback = mFieldsEx[i]->get_EffectiveDefault();
    smart_ptr<I_Value> value = mFields[i]->get_Value()->Clone(false);
    if (fallback && !fallback->get_IsNull())
      value->Assign(*fallback);
    else
      value->put_IsNull(true);
    tuple.push_back(std::move(value));
  }
  return tuple;
}

smart_ptr<I_Set> ValueSide::Find(ValueTuple const& tuple) const {
  if (tuple.size() != mFields.size() || mFields.empty() || NullsOf(tuple) != kTuple_NoNull) return nullptr;
  // Each further field searches only among the records the fields before
  // it matched.
  smart_ptr<I_Set> found;
  for (std::size_t i = 0; i < mFields.size(); ++i) {
    // The field's search converts the value into its type; one that does
    // not survive the trip names no record.
    if (tuple[i]->get_Type() != mFields[i]->get_Type() &&
        !KeepsItsValue(*tuple[i], *InFieldType(*mFields[i], *tuple[i])))
      return nullptr;
    found = mFields[i]->FindValue(*tuple[i], smart_ptr<const I_Set>(found.get()), 0);
    if (!found || found->get_IsEmpty()) return nullptr;
  }
  return found;
}

bool ValueSide::Exists(ValueTuple const& tuple) const {
  if (mFields.size() == 1)
    return NullsOf(tuple) == kTuple_NoNull &&
           mFields.front()->ValueExists(*tuple.front(), nullptr, nullptr, 0);
  return Find(tuple) != nullptr;
}

smart_ptr<I_Set> ValueSide::FindNotNulls() const {
  smart_ptr<I_Set> found;
  for (auto const& field : mFields) {
    found = field->FindNotNulls(smart_ptr<const I_Set>(found.get()), 0);
    if (!found || found->get_IsEmpty()) return nullptr;
  }
  return found;
}

void ValueSide::WriteField(uint32_t position, uint32_t recID, I_Value const& given) const {
  I_Field& field = *mFields[position];
  I_FieldEx& fieldEx = *mFieldsEx[position];
  smart_ptr<I_Value> value = InFieldType(field, given);
  smart_ptr<I_Value> old = field.get_Value()->Clone(false);
  fieldEx.ReadValueInto(recID, *old);
  if (mTable) mTable->NoteDataChange();
  smart_ptr<I_FldStorage> storage = field.get_Indexed() ? fieldEx.get_Storage() : nullptr;
  I_Index* index = storage ? storage->get_Index(true) : nullptr;
  if (index) index->RemoveKey(*old, recID);
  bool written = false;
  try {
    fieldEx.WriteValueFrom(recID, *value);
    written = true;
    if (index) index->InsertKey(*value, recID);
  } catch (xException const&) {
    // The record keeps the value and key it had, whichever step failed.
    if (written) fieldEx.WriteValueFrom(recID, *old);
    if (index) index->InsertKey(*old, recID);
    throw;
  }
  // A link rule writes here beside the table's record paths: it notes the
  // old value itself (faces/schema/change_journal.h).
  if (ChangeJournal* journal = ChangeJournal::Current())
    journal->Note(mTable ? mTable->get_DatabasePtr() : nullptr,
                  [side = *this, position, recID, old = std::move(old)] {
                    StGlobalEngineLock lock;
                    I_TableEx* table = side.get_Table();
                    if (table && !table->get_RecordExists(recID)) return;
                    side.WriteField(position, recID, *old);
                    if (table && table->get_RecID() == recID && !side.get_Field(position)->get_IsDirty())
                      side.FieldEx(position).ReadValue(recID);
                  });
}

void ValueSide::Write(uint32_t recID, ValueTuple const& tuple) const {
  for (uint32_t i = 0; i < mFields.size() && i < tuple.size(); ++i) WriteField(i, recID, *tuple[i]);
  if (!mTable || mTable->get_RecID() != recID) return;
  for (std::size_t i = 0; i < mFields.size(); ++i)
    if (!mFields[i]->get_IsDirty()) mFieldsEx[i]->ReadValue(recID);
}

void ValueSide::PutCurrent(ValueTuple const& tuple) const {
  for (std::size_t i = 0; i < mFields.size() && i < tuple.size(); ++i)
    mFields[i]->put_Value(InFieldType(*mFields[i], *tuple[i]));
}

void ValueSide::Write(I_Set const& records, ValueTuple const& tuple) const {
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    Write(record, tuple);
}

}  // namespace tqr
