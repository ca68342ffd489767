#include "zkernel/sql/joins/join_key.h"

#include <cstdint>
#include <utility>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

namespace {

I_FieldEx* KeyFieldEx(I_Field* field) {
  return dynamic_cast<I_FieldEx*>(field);
}

// The RecID pseudo-field finds its record by the number itself: it needs no
// index, and it is the only calculated field that serves.
bool IsRecID(I_Field const& field) {
  return field.get_Type() == kTypeRecID;
}

bool IsIntegerType(uint32_t type) {
  IntegerRange range{};
  return IntegerRangeOf(type, range);
}

}  // namespace

// Every value of a field of type `from` converts to type `into` without
// change, so that the search of the converted value finds exactly the equal
// values (a value out of the other type's range would wrap into a wrong
// one).
bool JoinKeyConvertsExactly(uint32_t from, uint32_t into) {
  IntegerRange a{}, b{};
  if (IntegerRangeOf(from, a) && IntegerRangeOf(into, b))
    return a.mLowest >= b.mLowest && a.mHighest <= b.mHighest;
  if (from != into) return false;
  switch (from) {
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<JoinKey const> JoinKey::Make(smart_ptr<I_Field> first, smart_ptr<I_Field> second) {
  if (!first || !second) return nullptr;
  if ((first->get_IsMethod() && !IsRecID(*first)) || (second->get_IsMethod() && !IsRecID(*second)))
    return nullptr;
  I_FieldEx* a = KeyFieldEx(first.get());
  I_FieldEx* b = KeyFieldEx(second.get());
  if (!a || !b || !a->get_TablePtr() || !b->get_TablePtr() || a->get_TablePtr() == b->get_TablePtr())
    return nullptr;
  std::shared_ptr<JoinKey const> key(new JoinKey(std::move(first), std::move(second)));
  return key->mSides[0].mSearched || key->mSides[1].mSearched ? key : nullptr;
}

JoinKey::JoinKey(smart_ptr<I_Field> first, smart_ptr<I_Field> second) {
  smart_ptr<I_Field> fields[2] = {std::move(first), std::move(second)};
  for (int i = 0; i < 2; ++i) {
    mSides[i].mTable = smart_ptr<I_Table>(KeyFieldEx(fields[i].get())->get_TablePtr());
    uint32_t const otherType = fields[1 - i]->get_Type();
    // A record number is searched for any integer: one out of its range
    // matches no record (see Find).
    mSides[i].mSearched = IsRecID(*fields[i]) ? IsRecID(*fields[1 - i]) || IsIntegerType(otherType)
                                              : fields[i]->get_Indexed() &&
                                                    JoinKeyConvertsExactly(otherType, fields[i]->get_Type());
  }
  for (int i = 0; i < 2; ++i) mSides[i].mField = std::move(fields[i]);
}

bool JoinKey::FindsInto(I_Table const* table) const {
  // The index may have gone since the statement was prepared.
  for (Side const& side : mSides)
    if (side.mTable.get() == table)
      return side.mSearched && (IsRecID(*side.mField) || side.mField->get_Indexed());
  return false;
}

I_Field* JoinKey::FieldOf(I_Table const* table) const {
  for (Side const& side : mSides)
    if (side.mTable.get() == table) return side.mField.get();
  return nullptr;
}

String JoinKey::get_Text() const {
  String text;
  for (Side const& side : mSides) {
    if (!text.isEmpty()) text += u" = ";
    text += side.mTable->get_Name();
    text += u".";
    text += side.mField->get_Name();
  }
  return text;
}

JoinKeyLookup::JoinKeyLookup(JoinKey const& key, I_Table const* from, I_Table const* into)
    : mFrom(KeyFieldEx(key.FieldOf(from))), mInto(key.FieldOf(into)) {
  if (mFrom) mValue = mFrom->get_Value()->Clone(false);
  if (!mInto) return;
  // A value of the searched field's type needs no conversion.
  if (mValue && mValue->get_Type() == mInto->get_Value()->get_Type())
    mSearched = mValue;
  else
    mSearched = mInto->get_Value()->Clone(false);
  mIntoIsRecID = IsRecID(*mInto);
  mIntoImp = mIntoIsRecID ? nullptr : dynamic_cast<Field_Imp*>(mInto);
  if (!mIntoImp) return;
  mIds = smart_ptr<ArraySet>(new ArraySet(1));
  mProbe = std::make_unique<FieldValueProbe>();
}

JoinKeyLookup::~JoinKeyLookup() = default;

smart_ptr<I_Set> JoinKeyLookup::Find(uint32_t record) {
  if (record == 0 || !mFrom || !mInto) return nullptr;
  mFrom->ReadValueInto(record, *mValue);
  if (mValue->get_IsNull()) return nullptr;
  if (mIntoIsRecID) {
    // Converted to the record number's 32 bits, a value out of their range
    // would wrap onto another record.
    bool const unsigned64 = mValue->get_Type() == kTypeULLong;
    uint64_t const high = unsigned64 ? mValue->get_ULLong() : 0;
    int64_t const number = unsigned64 ? 0 : mValue->get_LLong();
    if (unsigned64 ? high == 0 || high > UINT32_MAX : number <= 0 || number > int64_t{UINT32_MAX})
      return nullptr;
    if (mSearched != mValue) mSearched->Assign(*mValue);
    smart_ptr<I_Set> found = mInto->FindValue(*mSearched, nullptr, 0);
    if (!found || found->get_IsEmpty()) return nullptr;
    return found;
  }
  // The value in the searched field's type: the join key's types convert
  // exactly.
  if (mSearched != mValue) mSearched->Assign(*mValue);
  if (mIntoImp && mIntoImp->FindValueIds(*mSearched, *mIds, mProbe.get()))
    return mIds->get_IsEmpty() ? nullptr : smart_ptr<I_Set>(mIds.get());
  constexpr uint32_t kFew = 16;
  smart_ptr<I_Set> found = mInto->FindValueAsArraySet(*mSearched, nullptr, kFew, 0);
  if (found && found->get_Count() >= kFew) found = mInto->FindValueAsArraySet(*mSearched, nullptr, 0, 0);
  if (!found || found->get_IsEmpty()) return nullptr;
  return found;
}

}  // namespace tqr
