#include "zkernel/sql/joins/join_key.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_enum.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/enums/enum_functions.h"
#include "zshared/values/numeric/numeric_parse.h"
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

VALUE_CATEGORY CategoryOf(I_Field& field) {
  smart_ptr<I_Value> const value = field.get_Value();
  return value ? value->get_Category() : VALUE_CATEGORY::Undefined;
}

// A number = compares with a text as doubles (not a boolean or an amount).
bool IsReadAsDouble(I_Field& field) {
  VALUE_CATEGORY const category = CategoryOf(field);
  return field.get_Type() != kTypeBoolean &&
         (category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger ||
          category == VALUE_CATEGORY::Real);
}

// The items of an enumeration field, else null.
smart_ptr<I_Type_Enumerated> ItemsOf(I_Field& field) {
  auto* enumeration = dynamic_cast<ZEnum_imp*>(&field);
  return enumeration ? enumeration->get_EnumType() : nullptr;
}

// How = reads the other field's value beside this one where the link on
// values would read it otherwise: a DATE beside a DATETIME as its midnight
// (the link cut a time of day off), a number and a text, or an amount and an
// integer, as doubles (the link compared the number's text with the text, or
// wrapped an amount out of the integer's range onto one in it).
JoinKey::Reading ReadingOf(I_Field& other, I_Field& own) {
  uint32_t const from = other.get_Type(), into = own.get_Type();
  if (from == kTypeDate && into == kTypeDateTime) return JoinKey::Reading::kDateAsDateTime;
  if (from == kTypeDateTime && into == kTypeDate) return JoinKey::Reading::kDateTimeAsDate;
  auto const isInstant = [](uint32_t type) {
    return type == kTypeDate || type == kTypeTime || type == kTypeDateTime;
  };
  // The link made a date into a time of 0, equal to every date.
  if (isInstant(from) && isInstant(into) && (from == kTypeTime) != (into == kTypeTime))
    return JoinKey::Reading::kAsInstant;
  bool const otherText = CategoryOf(other) == VALUE_CATEGORY::String;
  bool const ownText = CategoryOf(own) == VALUE_CATEGORY::String;
  if ((otherText && isInstant(into)) || (ownText && isInstant(from)))
    return from == kTypeTime || into == kTypeTime ? JoinKey::Reading::kTextAsTime
                                                  : JoinKey::Reading::kTextAsInstant;
  if ((otherText && IsReadAsDouble(own)) || (ownText && IsReadAsDouble(other)))
    return JoinKey::Reading::kAsNumber;
  if ((otherText && ItemsOf(own)) || (ownText && ItemsOf(other))) return JoinKey::Reading::kTextAsItem;
  // An amount beside an integer is compared as a double too, and a boolean
  // beside a number as 1 or 0 (the link made 2 true).
  if ((from == kTypeMoney && IsIntegerType(into)) || (into == kTypeMoney && IsIntegerType(from)))
    return JoinKey::Reading::kAsNumber;
  auto const isBooleanNumber = [](I_Field& boolean, I_Field& number) {
    return boolean.get_Type() == kTypeBoolean &&
           (IsReadAsDouble(number) || CategoryOf(number) == VALUE_CATEGORY::Money);
  };
  if (isBooleanNumber(other, own) || isBooleanNumber(own, other)) return JoinKey::Reading::kAsNumber;
  // An item beside a number or boolean is its number to = (the link failed
  // on a number no item has).
  auto const isItemNumber = [](I_Field& item, I_Field& number) {
    return CategoryOf(item) == VALUE_CATEGORY::Enum &&
           (IsReadAsDouble(number) || number.get_Type() == kTypeBoolean ||
            CategoryOf(number) == VALUE_CATEGORY::Money);
  };
  if (isItemNumber(other, own) || isItemNumber(own, other)) return JoinKey::Reading::kAsNumber;
  auto const isNumber = [](uint32_t type) {
    return IsIntegerType(type) || type == kTypeFloat || type == kTypeDouble || type == kTypeMoney ||
           type == kTypeBoolean;
  };
  if ((isInstant(from) && isNumber(into)) || (isInstant(into) && isNumber(from)))
    return JoinKey::Reading::kAsInteger;
  return JoinKey::Reading::kConverted;
}

// The instant = reads a value as: a date is its midnight, a time its time of
// day, a text what it spells (as a time of day beside a time); a text that
// spells none fails as it fails =.
int64_t InstantOf(I_Value const& value, bool textAsTime = false) {
  switch (value.get_Type()) {
    case kTypeDate:
      return static_cast<int64_t>(uint64_t{static_cast<uint32_t>(value.get_Long())} << 32);
    case kTypeTime:
      return static_cast<uint32_t>(value.get_LLong());
    case kTypeDateTime:
      return value.get_LLong();
    default:
      return static_cast<int64_t>(DateTimeOfText(value.get_String(), textAsTime));
  }
}

// An unsigned 64-bit number past the signed range, which equals no date's
// word.
bool IsPastSigned(I_Value const& value) {
  return value.get_Type() == kTypeULLong && value.get_ULLong() > uint64_t{INT64_MAX};
}

// The integer = reads a number or a date as beside the other: a real
// saturated, a date, time or date-time its own word.
int64_t IntegerOf(I_Value const& value) {
  switch (value.get_Type()) {
    case kTypeFloat:
    case kTypeDouble:
      return numparse::SaturateToInt64(value.get_Double());
    case kTypeDate:
      return static_cast<uint32_t>(value.get_Long());
    case kTypeTime:
      return static_cast<uint32_t>(value.get_LLong());
    default:
      return value.get_LLong();
  }
}

// The item number = reads a value as beside an enumeration: a text the item
// it names (or spells the number of), an item its own; a text or number
// that is no item fails as it fails =.
int64_t ItemOf(I_Value const& value, I_Type_Enumerated& items) {
  smart_ptr<I_Type_Enumerated> const type(&items);
  if (value.get_Category() == VALUE_CATEGORY::String) return GetEnumValueAsInt(value.get_String(), type);
  int32_t const number = value.get_Long();
  CheckValue(static_cast<uint16_t>(number & 0xFFFF), type);
  return static_cast<uint32_t>(number);
}

// Searched through the table of instants, with or without an index.
bool ReadsInstants(JoinKey::Reading reading) {
  return reading == JoinKey::Reading::kTextAsInstant || reading == JoinKey::Reading::kTextAsTime ||
         reading == JoinKey::Reading::kAsInstant;
}

// Each record of the field's table whose value `read` gives a key, in order
// of (key, record).
template <class Key, class Read>
void ReadTable(I_Field& field, std::vector<std::pair<Key, uint32_t>>& table, Read read) {
  auto* ex = KeyFieldEx(&field);
  auto* owner = ex ? dynamic_cast<I_TableEx*>(ex->get_TablePtr()) : nullptr;
  smart_ptr<I_RowSet> const all = owner ? owner->SelectAllRecords() : nullptr;
  smart_ptr<I_SetIterator> walk = all ? all->MakeNewIterator() : nullptr;
  smart_ptr<I_Value> value = field.get_Value()->Clone(false);
  Key key{};
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem()) {
    ex->ReadValueInto(record, *value);
    if (!value->get_IsNull() && read(*value, key)) table.emplace_back(key, record);
  }
  std::sort(table.begin(), table.end());
}

// The records of the table under the key, ascending, into `ids`.
template <class Key>
smart_ptr<I_Set> FillIds(std::vector<std::pair<Key, uint32_t>> const& table, Key key, ArraySet& ids) {
  ids.Clear();
  for (auto it = std::lower_bound(table.begin(), table.end(), std::pair{key, uint32_t{0}});
       it != table.end() && it->first == key; ++it)
    ids.Append(it->second);
  return ids.get_IsEmpty() ? nullptr : smart_ptr<I_Set>(&ids);
}

// -0 and 0 are one number for =.
double NumberKey(double number) {
  return number == 0 ? 0.0 : number;
}

}  // namespace

bool IsTableOwnField(I_Field& field) {
  auto* ex = KeyFieldEx(&field);
  auto* table = ex ? dynamic_cast<I_TableEx*>(ex->get_TablePtr()) : nullptr;
  for (uint16_t i = 1; table && i <= table->get_FieldCount(); ++i)
    if (table->get_FieldPtr(i) == &field) return true;
  return false;
}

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

std::shared_ptr<JoinKey const> JoinKey::Make(smart_ptr<I_Field> first, smart_ptr<I_Field> second,
                                             TableOrAlias const* firstAlias,
                                             TableOrAlias const* secondAlias) {
  if (!first || !second) return nullptr;
  if ((first->get_IsMethod() && !IsRecID(*first)) || (second->get_IsMethod() && !IsRecID(*second)))
    return nullptr;
  I_FieldEx* a = KeyFieldEx(first.get());
  I_FieldEx* b = KeyFieldEx(second.get());
  if (!a || !b || !a->get_TablePtr() || !b->get_TablePtr()) return nullptr;
  bool const oneTable = a->get_TablePtr() == b->get_TablePtr();
  if (oneTable && (!firstAlias || !secondAlias || firstAlias == secondAlias)) return nullptr;
  std::shared_ptr<JoinKey> key(new JoinKey(std::move(first), std::move(second), firstAlias, secondAlias));
  // Two aliases of one table are served only by the table of values read
  // as = reads them, which needs no index.
  for (Side const& side : key->mSides)
    if (side.mSearched && (!oneTable || side.mReading != Reading::kConverted)) return key;
  return key->ReadBothAsTables() ? key : nullptr;
}

bool JoinKey::ReadBothAsTables() {
  for (Side const& side : mSides)
    if (side.mReading != Reading::kConverted || IsRecID(*side.mField) || !IsTableOwnField(*side.mField))
      return false;
  uint32_t const a = mSides[0].mField->get_Type(), b = mSides[1].mField->get_Type();
  Reading reading;
  // Integers compare as the 64-bit number both hold, one type's range inside
  // the other's; a ULLONG past the signed range would wrap in that key.
  if (IsIntegerType(a) && IsIntegerType(b) && a != kTypeULLong && b != kTypeULLong &&
      (JoinKeyConvertsExactly(a, b) || JoinKeyConvertsExactly(b, a)))
    reading = Reading::kAsInteger;
  else if (a == b && (a == kTypeFloat || a == kTypeDouble))
    reading = Reading::kAsNumber;
  else if (a == b && (a == kTypeDate || a == kTypeTime || a == kTypeDateTime))
    reading = Reading::kAsInstant;
  else
    return false;
  for (Side& side : mSides) {
    side.mReading = reading;
    side.mSearched = true;
  }
  return true;
}

JoinKey::JoinKey(smart_ptr<I_Field> first, smart_ptr<I_Field> second, TableOrAlias const* firstAlias,
                 TableOrAlias const* secondAlias) {
  smart_ptr<I_Field> fields[2] = {std::move(first), std::move(second)};
  mSides[0].mAlias = firstAlias;
  mSides[1].mAlias = secondAlias;
  for (int i = 0; i < 2; ++i) {
    mSides[i].mTable = smart_ptr<I_Table>(KeyFieldEx(fields[i].get())->get_TablePtr());
    uint32_t const otherType = fields[1 - i]->get_Type();
    mSides[i].mReading = ReadingOf(*fields[1 - i], *fields[i]);
    // A record number is searched for any integer: one out of its range
    // matches no record (see Find).
    mSides[i].mSearched =
        IsRecID(*fields[i])
            ? IsRecID(*fields[1 - i]) || IsIntegerType(otherType)
            : mSides[i].mReading != Reading::kConverted ||
                  (fields[i]->get_Indexed() && JoinKeyConvertsExactly(otherType, fields[i]->get_Type()));
  }
  for (int i = 0; i < 2; ++i) mSides[i].mField = std::move(fields[i]);
}

JoinKey::Side const* JoinKey::SideOf(JoinOperand const& operand) const {
  bool const oneTable = mSides[0].mTable == mSides[1].mTable;
  for (Side const& side : mSides)
    if (oneTable ? side.mAlias == operand.mAlias.get() : side.mTable == operand.mTable) return &side;
  return nullptr;
}

bool JoinKey::FindsInto(JoinOperand const& operand) const {
  Side const* side = SideOf(operand);
  // The index may have gone since the statement was prepared.
  return side && side->mSearched &&
         (IsRecID(*side->mField) || side->mField->get_Indexed() || side->mReading != Reading::kConverted);
}

JoinKey::Reading JoinKey::ReadingInto(JoinOperand const& operand) const {
  Side const* side = SideOf(operand);
  return side ? side->mReading : Reading::kConverted;
}

I_Field* JoinKey::FieldOf(JoinOperand const& operand) const {
  Side const* side = SideOf(operand);
  return side ? side->mField.get() : nullptr;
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

JoinKeyLookup::JoinKeyLookup(JoinKey const& key, JoinOperand const& from, JoinOperand const& into)
    : mFrom(KeyFieldEx(key.FieldOf(from))), mInto(key.FieldOf(into)) {
  if (mFrom) mValue = mFrom->get_Value()->Clone(false);
  if (!mInto) return;
  // A value of the searched field's type needs no conversion.
  if (mValue && mValue->get_Type() == mInto->get_Value()->get_Type())
    mSearched = mValue;
  else
    mSearched = mInto->get_Value()->Clone(false);
  mIntoIsRecID = IsRecID(*mInto);
  mReading = key.ReadingInto(into);
  if (mReading == JoinKey::Reading::kTextAsItem) {
    I_Field* const fromField = key.FieldOf(from);
    mItems = ItemsOf(*mInto);
    if (!mItems && fromField) mItems = ItemsOf(*fromField);
  }
  mIntoImp = mIntoIsRecID ? nullptr : dynamic_cast<Field_Imp*>(mInto);
  if (!mIntoImp && mReading == JoinKey::Reading::kConverted) return;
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
  if (mReading == JoinKey::Reading::kAsNumber) return FindNumber(mValue->get_Double());
  // Without the index, beside a text or a time, the values are read once
  // into a table of instants.
  if (mReading == JoinKey::Reading::kAsInteger)
    return IsPastSigned(*mValue) ? nullptr : FindInstant(IntegerOf(*mValue));
  // The reading needs the items of one of the fields.
  if (mReading == JoinKey::Reading::kTextAsItem)
    return mItems ? FindInstant(ItemOf(*mValue, *mItems)) : nullptr;
  if (ReadsInstants(mReading) || (mReading != JoinKey::Reading::kConverted && !mInto->get_Indexed()))
    return FindInstant(InstantOf(*mValue, mReading == JoinKey::Reading::kTextAsTime));
  if (!ReadSearched()) return nullptr;
  if (mIntoImp && mIntoImp->FindValueIds(*mSearched, *mIds, mProbe.get()))
    return mIds->get_IsEmpty() ? nullptr : smart_ptr<I_Set>(mIds.get());
  constexpr uint32_t kFew = 16;
  smart_ptr<I_Set> found = mInto->FindValueAsArraySet(*mSearched, nullptr, kFew, 0);
  if (found && found->get_Count() >= kFew) found = mInto->FindValueAsArraySet(*mSearched, nullptr, 0, 0);
  if (!found || found->get_IsEmpty()) return nullptr;
  return found;
}

smart_ptr<I_Set> JoinKeyLookup::FindNumber(double number) {
  if (std::isnan(number)) return nullptr;
  if (!mNumbersMade) {
    mNumbersMade = true;
    ReadTable(*mInto, mNumbers, [](I_Value const& value, double& key) {
      key = NumberKey(value.get_Double());
      return !std::isnan(key);
    });
  }
  return FillIds(mNumbers, NumberKey(number), *mIds);
}

smart_ptr<I_Set> JoinKeyLookup::FindInstant(int64_t instant) {
  if (!mInstantsMade) {
    // A text that spells no instant fails the read: the table is made whole
    // or not at all.
    mInstants.clear();
    bool const textAsTime = mReading == JoinKey::Reading::kTextAsTime;
    bool const asInteger = mReading == JoinKey::Reading::kAsInteger;
    I_Type_Enumerated* items = mReading == JoinKey::Reading::kTextAsItem ? mItems.get() : nullptr;
    ReadTable(*mInto, mInstants, [textAsTime, asInteger, items](I_Value const& value, int64_t& key) {
      if (asInteger && IsPastSigned(value)) return false;
      key = items ? ItemOf(value, *items) : asInteger ? IntegerOf(value) : InstantOf(value, textAsTime);
      return true;
    });
    mInstantsMade = true;
  }
  return FillIds(mInstants, instant, *mIds);
}

bool JoinKeyLookup::ReadSearched() {
  switch (mReading) {
    case JoinKey::Reading::kDateAsDateTime:
      mSearched->put_LLong(static_cast<int64_t>(uint64_t{static_cast<uint32_t>(mValue->get_Long())} << 32));
      return true;
    case JoinKey::Reading::kDateTimeAsDate: {
      // Only an instant at midnight equals a date.
      auto const instant = static_cast<uint64_t>(mValue->get_LLong());
      if (static_cast<uint32_t>(instant) != 0) return false;
      mSearched->put_Long(static_cast<int32_t>(instant >> 32));
      return true;
    }
    case JoinKey::Reading::kConverted:
    case JoinKey::Reading::kAsNumber:
    case JoinKey::Reading::kTextAsInstant:
    case JoinKey::Reading::kTextAsTime:
    case JoinKey::Reading::kAsInteger:
    case JoinKey::Reading::kAsInstant:
    case JoinKey::Reading::kTextAsItem:
      break;
  }
  // The value in the searched field's type: the join key's types convert
  // exactly.
  if (mSearched != mValue) mSearched->Assign(*mValue);
  return true;
}

}  // namespace tqr
