#include "zkernel/sql/show/show_layout.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/fields/field_creation.h"

namespace tqr::zsql {
namespace {

constexpr uint32_t kShowTextLength = 2044;
constexpr uint32_t kShowStringLength = 20;

uint32_t NumericTypeOf(ShowKind kind) {
  switch (kind) {
    case ShowKind::kBoolean:
      return kTypeBoolean;
    case ShowKind::kShort:
      return kTypeShort;
    case ShowKind::kUShort:
      return kTypeUShort;
    case ShowKind::kLong:
      return kTypeLong;
    case ShowKind::kULong:
      return kTypeULong;
    case ShowKind::kLLong:
      return kTypeLLong;
    case ShowKind::kULLong:
      return kTypeULLong;
    case ShowKind::kDateTime:
      return kTypeDateTime;
    default:
      return kTypeEmpty;
  }
}

smart_ptr<I_Field> CreateShowColumn(I_Table& table, ShowColumn const& column) {
  TablePtr owner(&table);
  String const name(column.mName);
  uint16_t const flags = column.mNullable ? kFieldFlagNullable : 0;
  String const method(column.mMethod ? column.mMethod : u"");
  switch (column.mKind) {
    case ShowKind::kVarChar:
      return CreateVarCharField(owner, name, column.mLength ? column.mLength : kShowTextLength, flags,
                                method);
    case ShowKind::kString:
      return CreateStringField(owner, name, column.mLength ? column.mLength : kShowStringLength, flags,
                               method);
    case ShowKind::kText:
      return CreateTextField(owner, name, column.mLength ? column.mLength : kShowTextLength, flags);
    default:
      return CreateNumericField(owner, name, NumericTypeOf(column.mKind), flags);
  }
}

}  // namespace

ShowRows::ShowRows(I_Table& table, ShowLayout layout) : mTable(table), mLayout(layout) {
  mValues.reserve(layout.size());
  for (ShowColumn const& column : layout) {
    smart_ptr<I_Field> field = CreateShowColumn(table, column);
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    if (!value) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a SHOW column without a value");
    mValues.push_back(std::move(value));
  }
}

void ShowRows::NewRow() {
  mTable.SetBlank(kValueAccess_ForAdd);
}

void ShowRows::AddRow() {
  mTable.AddRecord();
}

void ShowRows::PutText(size_t column, String const& text) {
  // A Text column shows an empty text as NULL, as a stored one reads it: a
  // result table would keep it apart.
  if (text.isEmpty() && mLayout[column].mKind == ShowKind::kText) {
    mValues[column]->put_IsNull(true);
    return;
  }
  mValues[column]->put_String(text);
}

void ShowRows::PutBool(size_t column, bool value) {
  mValues[column]->put_Boolean(value);
}

void ShowRows::PutNumber(size_t column, int64_t value) {
  I_Value& target = *mValues[column];
  switch (mLayout[column].mKind) {
    case ShowKind::kShort:
      target.put_Short(static_cast<int16_t>(value));
      break;
    case ShowKind::kUShort:
      target.put_UShort(static_cast<uint16_t>(value));
      break;
    case ShowKind::kLong:
      target.put_Long(static_cast<int32_t>(value));
      break;
    case ShowKind::kULong:
      target.put_ULong(static_cast<uint32_t>(value));
      break;
    case ShowKind::kLLong:
      target.put_LLong(value);
      break;
    case ShowKind::kULLong:
      target.put_ULLong(static_cast<uint64_t>(value));
      break;
    case ShowKind::kBoolean:
      target.put_Boolean(value != 0);
      break;
    default:
      target.put_LLong(value);
      break;
  }
}

void ShowRows::PutNull(size_t column) {
  mValues[column]->put_IsNull(true);
}

}  // namespace tqr::zsql
