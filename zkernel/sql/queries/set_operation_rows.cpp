#include "zkernel/sql/queries/set_operation_rows.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/tables/memory_column.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/conversion/smart_compare.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::zsql {
namespace {

bool IsEnumerationType(uint32_t type) {
  return type == kTypeEnum8 || type == kTypeEnum16;
}

bool IsWiderThanFloat(uint32_t type) {
  return type == kTypeLong || type == kTypeULong || type == kTypeLLong || type == kTypeULLong;
}

struct IntegerWidth {
  uint32_t mBits = 0;  // 0: no integer type
  bool mSigned = false;
};

IntegerWidth IntegerWidthOf(uint32_t type) {
  switch (type) {
    case kTypeByte:
      return {8, false};
    case kTypeShort:
      return {16, true};
    case kTypeUShort:
      return {16, false};
    case kTypeMedium:
      return {24, true};
    case kTypeUMedium:
      return {24, false};
    case kTypeLong:
      return {32, true};
    case kTypeULong:
      return {32, false};
    case kTypeLLong:
      return {64, true};
    case kTypeULLong:
      return {64, false};
    default:
      return {};
  }
}

// The narrowest signed type that holds a signed and an unsigned integer
// type's numbers, where the unsigned one's would wrap the negative numbers;
// 0 for another pair, and for a ULLONG, which no signed type holds.
uint32_t SignedHoldingBoth(uint32_t left, uint32_t right) {
  IntegerWidth const a = IntegerWidthOf(left);
  IntegerWidth const b = IntegerWidthOf(right);
  if (a.mBits == 0 || b.mBits == 0 || a.mSigned == b.mSigned) return 0;
  IntegerWidth const& unsignedOne = a.mSigned ? b : a;
  uint32_t const bits = std::max(a.mSigned ? a.mBits : b.mBits, unsignedOne.mBits + 1);
  if (bits <= 16) return kTypeShort;
  if (bits <= 24) return kTypeMedium;
  if (bits <= 32) return kTypeLong;
  return unsignedOne.mBits < 64 ? kTypeLLong : 0;
}

bool IsTextType(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar;
}

bool IsBinaryType(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary;
}

// The column's length in the result's own measure: a text's units are two
// bytes each in a binary column.
uint32_t LengthAs(uint32_t type, I_Field const& field) {
  const uint32_t length = field.get_MaxLength();
  return IsBinaryType(type) && IsTextType(field.get_Type()) ? 2 * length : length;
}

smart_ptr<I_PropertyContainer> SetColumnProperties(uint32_t type, I_Field const& left, I_Field const& right) {
  if (type == kTypeBLOB || type == kTypeText || type == kTypePicture || type == kTypeSound) {
    const uint32_t segment = std::max(BlobSegmentSizeOf(left), BlobSegmentSizeOf(right));
    if (segment == 0) return nullptr;
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segment)));
    return properties;
  }
  const uint32_t length = std::max(LengthAs(type, left), LengthAs(type, right));
  if (!(IsBinaryType(type) || (IsTextType(type) && length != 0))) return nullptr;
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
  return properties;
}

// The text of a refused column: its position and both operands' types.
std::string RefusedColumnText(uint16_t column, uint32_t left, uint32_t right) {
  return std::to_string(column) + " (" + TypeKeywordOrCode(left) + ", " + TypeKeywordOrCode(right) + ")";
}

// The item type and count of an array column of the result: the operands'
// columns' own, else (arrays that a function computes) the longest array of
// either operand's rows; items of two types take the wider, as two columns
// do. Each row keeps its own array's size: the count is what a stored copy
// of the result (CREATE TABLE AS) makes its column of. A column of another
// type beside the arrays adds only NULLs, as a VALUES row does; any value
// of it is refused (xFieldError ERR_FIELD_CANT_BE_CREATED naming both
// types), which the column would otherwise turn into a NULL.
smart_ptr<I_PropertyContainer> SetArrayColumnProperties(I_Table& left, I_Table& right, uint16_t column) {
  uint32_t itemsType = 0;
  uint32_t count = 0;
  auto take = [&](uint32_t type, uint32_t size) {
    count = std::max(count, size);
    itemsType = std::max(itemsType, type);
  };
  for (I_Table* table : {&left, &right}) {
    smart_ptr<I_Field> field = table->get_Field(column);
    auto* stored =
        field ? static_cast<I_FldArray*>(field->QueryInterface(I_FldArray::kInterfaceId)) : nullptr;
    if (stored) {
      take(stored->get_ItemsType(), stored->get_DimSize());
      continue;
    }
    bool const arrays = field && field->get_Type() == kTypeArray;
    for (bool more = field && table->FirstRecord(); more; more = table->NextRecord()) {
      if (field->get_IsNull()) continue;
      if (!arrays) {
        throw xFieldError(ERR_FIELD_CANT_BE_CREATED,
                          RefusedColumnText(column, left.get_Field(column)->get_Type(),
                                            right.get_Field(column)->get_Type()));
      }
      smart_ptr<I_Value> value = field->get_Value();
      auto* array = value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray)) : nullptr;
      if (array) take(array->get_ItemsType(), array->get_DimSize());
    }
  }
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(itemsType == 0 ? kTypeVariant : itemsType)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(count)));
  return properties;
}

// Sorts copies, never the rows a caller may share.
void SortSetRows(SetRows& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](SetRow const& a, SetRow const& b) { return CompareSetRows(a, b) < 0; });
}

bool SameAsLastKept(SetRows const& kept, SetRow const& row) {
  return !kept.empty() && CompareSetRows(kept.back(), row) == 0;
}

SetRows UnionOfSorted(SetRows const& left, SetRows const& right) {
  SetRows kept;
  size_t i = 0, j = 0;
  while (i < left.size() || j < right.size()) {
    SetRow const* row;
    if (i == left.size())
      row = &right[j++];
    else if (j == right.size() || CompareSetRows(left[i], right[j]) < 0)
      row = &left[i++];
    else
      row = &right[j++];
    if (!SameAsLastKept(kept, *row)) kept.push_back(*row);
  }
  return kept;
}

// A left row equal to a right one is passed over and remembered, so that
// its later duplicates stay out even where the right side holds fewer.
SetRows ExceptOfSorted(SetRows const& left, SetRows const& right, bool all) {
  SetRows kept;
  SetRow const* passed = nullptr;
  size_t i = 0, j = 0;
  auto keep = [&](SetRow const& row) {
    if (all) {
      kept.push_back(row);
      return;
    }
    bool const repeated = (passed && CompareSetRows(*passed, row) == 0) || SameAsLastKept(kept, row);
    if (!repeated) kept.push_back(row);
  };
  while (i < left.size()) {
    if (j == right.size()) {
      keep(left[i++]);
      continue;
    }
    const int order = CompareSetRows(left[i], right[j]);
    if (order < 0) {
      keep(left[i++]);
    } else if (order == 0) {
      passed = &left[i++];
      ++j;
    } else {
      ++j;
    }
  }
  return kept;
}

SetRows IntersectOfSorted(SetRows const& left, SetRows const& right, bool all) {
  SetRows kept;
  size_t i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    const int order = CompareSetRows(left[i], right[j]);
    if (order < 0) {
      ++i;
    } else if (order > 0) {
      ++j;
    } else {
      if (all || !SameAsLastKept(kept, left[i])) kept.push_back(left[i]);
      ++i;
      ++j;
    }
  }
  return kept;
}

}  // namespace

uint32_t SetColumnType(uint32_t left, uint32_t right, bool leftBlobLike) {
  if ((left == kTypeDate && right == kTypeTime) || (left == kTypeTime && right == kTypeDate))
    return kTypeDateTime;
  // No other type holds an array, not even a text: beside arrays only a
  // NULL of that type fits, in an array column.
  if (left == kTypeArray || right == kTypeArray) return kTypeArray;
  if (left == kTypeText || right == kTypeText) return kTypeText;
  if (leftBlobLike && left != right) return kTypeBLOB;
  // Two enumerations need not share their values: their text does.
  if (IsEnumerationType(left) || IsEnumerationType(right)) return kTypeString;
  // A float's 24 bits would round the wider integers (30000003 to 30000004).
  if ((left == kTypeFloat && IsWiderThanFloat(right)) || (right == kTypeFloat && IsWiderThanFloat(left)))
    return kTypeDouble;
  if (uint32_t const holding = SignedHoldingBoth(left, right)) return holding;
  return std::max(left, right);
}

int CompareSetRows(SetRow const& left, SetRow const& right) {
  const size_t count = std::min(left.size(), right.size());
  for (size_t c = 0; c < count; ++c)
    if (const int order = SmartCompare(left[c], right[c])) return order;
  return 0;
}

namespace {

std::vector<smart_ptr<I_Field>> SetRowFields(I_Table& table) {
  const uint16_t columns = table.get_FieldCount();
  std::vector<smart_ptr<I_Field>> fields;
  fields.reserve(columns);
  for (uint16_t c = 1; c <= columns; ++c) fields.push_back(table.get_Field(c));
  return fields;
}

bool IsNumberType(uint32_t type) {
  return type >= kTypeByte && type <= kTypeDouble;
}

// A value a text column of the result shows as its own text.
bool ShowsAsText(uint32_t type) {
  return IsNumberType(type) || type == kTypeBoolean || type == kTypeMoney || type == kTypeDate ||
         type == kTypeTime || type == kTypeDateTime || IsEnumerationType(type);
}

// How one operand's column is read into the rows: as a value of the
// result's column (mAs; an array takes its items type only), and, for a
// VARIANT beside a column of numbers, with each number it holds that the
// other column's type holds exactly held as that type (mHeldNumbersAs, a
// type code, 0 for none).
struct SetColumnReading {
  smart_ptr<I_Value> mAs;
  uint32_t mHeldNumbersAs = 0;
  // The conversion between the types has no way of its own: the value
  // goes in as given directly, where that gives one.
  bool mAsGiven = false;
};

// For each column of the table, the value of the result's column when the
// two compare texts otherwise, when it holds the numbers in another type or
// shows a number or a date as text, or when one of the two is a VARIANT and
// the other not: rows of both operands
// must sort and match by one collation, the result's, and as the values the
// result shows, so that no two rows it keeps show alike (a LLONG 2^53 and
// 2^53 + 1 in a DOUBLE column, a LLONG -1 and 2^64 - 1 in a ULLONG one, a
// VARIANT 5 beside a LONG 5). VARIANTs compare by their bytes, which tell
// the type they hold: a VARIANT's number that the plain column's type holds
// exactly is held as that type, as the plain column's numbers are.
std::vector<SetColumnReading> ColumnsToReadAs(I_Table& table, I_Table& other, I_Table& result) {
  std::vector<SetColumnReading> columns;
  for (uint16_t c = 1; c <= table.get_FieldCount(); ++c) {
    smart_ptr<I_Field> field = table.get_Field(c);
    smart_ptr<I_Field> shown = c <= result.get_FieldCount() ? result.get_Field(c) : nullptr;
    smart_ptr<I_Field> beside = c <= other.get_FieldCount() ? other.get_Field(c) : nullptr;
    bool const recollated = field && shown && !IsBlobLikeType(shown->get_Type()) &&
                            field->QueryInterface(kIID_Localizable) &&
                            shown->QueryInterface(kIID_Localizable) && !ShareCollation(*field, *shown);
    bool const renumbered = field && shown && field->get_Type() != shown->get_Type() &&
                            IsNumberType(field->get_Type()) && IsNumberType(shown->get_Type());
    bool const variantOfPlain = field && shown && field->get_Type() != shown->get_Type() &&
                                (shown->get_Type() == kTypeVariant || field->get_Type() == kTypeVariant) &&
                                !IsBlobLikeType(field->get_Type());
    bool const variantBesideNumbers = field && shown && beside && shown->get_Type() == kTypeVariant &&
                                      field->get_Type() == kTypeVariant && IsNumberType(beside->get_Type());
    // Beside a text, which a result of text shows, a number, a date or an
    // enumeration's member shows as its text: the text read as a date
    // failed, read as a number it matched 0; a member gave its number.
    bool const retexted = field && shown &&
                          (IsTextType(shown->get_Type()) || shown->get_Type() == kTypeText) &&
                          ShowsAsText(field->get_Type());
    // A text beside MONEY shows as an amount.
    bool const amount = field && shown && shown->get_Type() == kTypeMoney && IsTextType(field->get_Type());
    // An array's items compare as the result's column's items type.
    bool const array = field && shown && field->get_Type() == kTypeArray && shown->get_Type() == kTypeArray;
    // Bytes and money are the columns a value may go into as given directly.
    bool const asGiven =
        field && shown && (IsBinaryType(shown->get_Type()) || shown->get_Type() == kTypeMoney) &&
        field->get_Type() != shown->get_Type() && !get_Convertor(field->get_Type(), shown->get_Type());
    SetColumnReading reading;
    if (recollated || renumbered || retexted || amount || variantOfPlain || variantBesideNumbers || array ||
        asGiven)
      reading.mAs = shown->get_Value();
    if (variantBesideNumbers) reading.mHeldNumbersAs = beside->get_Type();
    reading.mAsGiven = asGiven;
    columns.push_back(std::move(reading));
  }
  return columns;
}

bool IsNumberValue(I_Value const& value) {
  return IsNumberType(value.get_Type());
}

I_ValueArray* ArrayFaceOf(I_Value const& value) {
  return static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
}

// A copy of the array with the items type of `as` and its own size, where
// an assignment would give it the size of `as` too.
smart_ptr<I_Value> ArrayWithItemsOf(I_Value const& as, I_Value const& array) {
  I_ValueArray const* theirs = ArrayFaceOf(array);
  I_ValueArray const* shown = ArrayFaceOf(as);
  if (!theirs || !shown || theirs->get_ItemsType() == shown->get_ItemsType()) return array.Clone();
  smart_ptr<I_Value> restated = as.Clone(false);
  ArrayFaceOf(*restated)->put_DimSize(theirs->get_DimSize());
  restated->Assign(array);
  return restated;
}

// The number a VARIANT holds as a value of the type, where that type holds
// it exactly; null otherwise.
smart_ptr<I_Value> HeldNumberAs(I_Value const& variant, uint32_t type) {
  auto const* face = static_cast<I_ValueVariant const*>(variant.QueryInterface(kIID_ValueVariant));
  smart_ptr<I_Value> held = face && !variant.get_IsNull() ? face->get_VariantValue() : nullptr;
  if (!held || held->get_IsNull() || !IsNumberValue(*held) || held->get_Type() == type) return nullptr;
  smart_ptr<I_Value> converted = ConvertValue(*held, type);
  if (!converted || converted->get_IsNull()) return nullptr;
  bool const exact =
      SmartCompare(smart_ptr<const I_Value>(converted.get()), smart_ptr<const I_Value>(held.get())) == 0;
  return exact ? converted : nullptr;
}

SetRow ReadCurrentSetRow(std::vector<smart_ptr<I_Field>> const& fields,
                         std::vector<SetColumnReading> const* readings = nullptr) {
  SetRow row;
  row.reserve(fields.size());
  for (size_t c = 0; c < fields.size(); ++c) {
    smart_ptr<I_Field> const& field = fields[c];
    // A BLOB-like column's value is the reference of its data in this
    // table's own file: the row keeps the data.
    if (field && !field->get_IsNull() && IsBlobLikeType(field->get_Type())) {
      row.push_back(CurrentBlobDataValue(*field));
      continue;
    }
    smart_ptr<I_Value> value = field && !field->get_IsNull() ? field->get_Value() : nullptr;
    SetColumnReading const* reading = readings && c < readings->size() ? &(*readings)[c] : nullptr;
    I_Value const* as = reading ? reading->mAs.get() : nullptr;
    if (value && as && as->get_Type() == kTypeArray) {
      row.push_back(ArrayWithItemsOf(*as, *value));
      continue;
    }
    if (smart_ptr<I_Value> given =
            value && as && reading->mAsGiven ? ValueAsGivenDirectly(*as, value) : nullptr) {
      row.push_back(std::move(given));
      continue;
    }
    if (value && as) {
      smart_ptr<I_Value> source = value;
      if (reading->mHeldNumbersAs != 0) {
        source = HeldNumberAs(*value, reading->mHeldNumbersAs);
        if (!source) {
          row.push_back(value->Clone());
          continue;
        }
      }
      smart_ptr<I_Value> restated = as->Clone(false);
      // A member of an enumeration reads as its name, where the conversion
      // to a text gives its number.
      if (IsEnumerationType(source->get_Type()) &&
          (IsTextType(as->get_Type()) || as->get_Type() == kTypeText))
        restated->put_String(source->get_String());
      else
        restated->Assign(*source);
      row.push_back(std::move(restated));
      continue;
    }
    row.push_back(value ? value->Clone() : nullptr);
  }
  return row;
}

// `keepArrays`: an array column holds each row's array as it is, its size
// and items type with it, where it is otherwise converted to the column's.
void AppendSetRow(I_Table& table, std::vector<smart_ptr<I_Field>> const& fields, SetRow const& row,
                  bool keepArrays = false) {
  table.SetBlank(kValueAccess_ForAdd);
  for (size_t c = 0; c < fields.size() && c < row.size(); ++c) {
    I_Field& field = *fields[c];
    if (IsBlobLikeType(field.get_Type())) {
      if (row[c] && !row[c]->get_IsNull()) WriteCurrentData(field, row[c].get());
      continue;
    }
    field.put_Value(row[c]);
    if (keepArrays && row[c] && field.get_Type() == kTypeArray) AssignGrowing(*field.get_Value(), *row[c]);
  }
  table.AddRecord();
}

// The operand's column name, made unique in the result as a derived
// table's copy makes it: a join's columns may share a name (a.id, b.id
// give id and id_2). A view's query is refused instead, as its other
// results are.
String SetResultFieldName(I_Table& table, TakenColumnNames& taken, String name, String const& view) {
  if (!view.isEmpty() && taken.Contains(name))
    throw xViewError(ERR_VIEW_COLUMN_NAME_NOT_UNIQUE, view.c_str(), name.c_str());
  return taken.TakeUnique(std::move(name), table.get_FieldCount() + 1);
}

}  // namespace

SetRows ReadSetRows(I_Table& table, I_Table& other, I_Table& result) {
  SetRows rows;
  std::vector<smart_ptr<I_Field>> const fields = SetRowFields(table);
  std::vector<SetColumnReading> const readings = ColumnsToReadAs(table, other, result);
  for (bool more = table.FirstRecord(); more; more = table.NextRecord())
    rows.push_back(ReadCurrentSetRow(fields, &readings));
  return rows;
}

void CopySetRows(I_Table& source, I_Table& target) {
  std::vector<smart_ptr<I_Field>> const from = SetRowFields(source);
  std::vector<smart_ptr<I_Field>> const to = SetRowFields(target);
  for (bool more = source.FirstRecord(); more; more = source.NextRecord()) {
    CheckCancellation();
    AppendSetRow(target, to, ReadCurrentSetRow(from), true);
  }
}

void BuildSetResultColumns(I_Table& left, I_Table& right, I_Table& result, String const& view) {
  const uint16_t columns = left.get_FieldCount();
  TakenColumnNames taken(result);
  for (uint16_t c = 1; c <= columns; ++c) {
    smart_ptr<I_Field> first = left.get_Field(c);
    smart_ptr<I_Field> second = right.get_Field(c);
    // A BLOB's bytes shown by a result column are as long as every row's.
    const uint32_t t1 = HoldsBlobBytes(*first) ? kTypeBLOB : first->get_Type();
    const uint32_t t2 = HoldsBlobBytes(*second) ? kTypeBLOB : second->get_Type();
    const bool blob1 = IsBlobLikeType(t1);
    if (blob1 != IsBlobLikeType(t2)) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, std::to_string(c));
    uint32_t type = SetColumnType(t1, t2, blob1);
    smart_ptr<I_PropertyContainer> properties;
    // Two columns of one enumerated type stay of that type.
    if (IsEnumerationType(t1) && t1 == t2) {
      smart_ptr<I_Unknown> enumType = EnumTypeOfField(*first);
      if (enumType && enumType.get() == EnumTypeOfField(*second).get()) {
        type = t1;
        properties = new PropertyContainer();
        properties->Add(smart_ptr<I_Property>(new Prop_EnumType(enumType)));
      }
    }
    // Two VarChar columns answer String; their union is a VarChar still. A
    // String beside one may be longer than a VarChar holds.
    if (OwnTypeOf(*first) == kTypeVarChar && OwnTypeOf(*second) == kTypeVarChar) type = kTypeVarChar;
    if (type == kTypeRecID) type = kTypeULong;
    if (type == kTypeOID) type = kTypeLLong;
    if (type == kTypeArray) properties = SetArrayColumnProperties(left, right, c);
    if (!properties) properties = SetColumnProperties(type, *first, *second);
    smart_ptr<I_Field> column =
        CreateCopyColumn(result, SetResultFieldName(result, taken, first->get_Name(), view), type, properties,
                         {first.get(), second.get()});
    if (ShareCollation(*first, *second)) ShowCollationOf(*first, *column);
  }
}

SetRows CombineSetRows(SetOperationKind kind, bool all, SetRows left, SetRows right) {
  if (kind == SetOperationKind::kUnion && all) {
    left.insert(left.end(), std::make_move_iterator(right.begin()), std::make_move_iterator(right.end()));
    return left;
  }
  SortSetRows(left);
  SortSetRows(right);
  switch (kind) {
    case SetOperationKind::kUnion:
      return UnionOfSorted(left, right);
    case SetOperationKind::kExcept:
      return ExceptOfSorted(left, right, all);
    case SetOperationKind::kIntersect:
      break;
  }
  return IntersectOfSorted(left, right, all);
}

void WriteSetRows(I_Table& table, SetRows const& rows) {
  std::vector<smart_ptr<I_Field>> const fields = SetRowFields(table);
  for (SetRow const& row : rows) AppendSetRow(table, fields, row, true);
}

}  // namespace tqr::zsql
