#include "zkernel/sql/definitions/create_table_from_select.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_var_binary.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

namespace {

// The last argument of CreateTable: a plain table.
constexpr uint32_t kPlainClass = 1;
// The longest text a VarChar column takes.
constexpr uint32_t kLongestVarChar = 2044;

I_DatabaseEx& DatabaseOfSelect(SqlEnvironment const& environment) {
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CREATE TABLE AS without a database");
  return *database;
}

// The item type and count of a copied array column. A result's column of
// arrays that a function computes has neither: the copy holds the longest
// array of the rows (a shorter one fills up with NULL items, as a stored
// array column does), of the rows' item type (variants when they differ).
smart_ptr<I_PropertyContainer> CopiedArrayProperties(I_Table& source, I_Field& field,
                                                     smart_ptr<I_PropertyContainer> properties) {
  if (properties && properties->get_Property(u"arrayitemtype") && properties->get_Property(u"arrayitemcount"))
    return properties;
  uint32_t itemsType = 0;
  uint32_t count = 0;
  bool mixed = false;
  for (bool more = source.FirstRecord(); more; more = source.NextRecord()) {
    smart_ptr<I_Value> value = field.get_Value();
    auto* array = value && !value->get_IsNull()
                      ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray))
                      : nullptr;
    if (!array) continue;
    count = std::max(count, array->get_DimSize());
    uint32_t const type = array->get_ItemsType();
    if (itemsType == 0)
      itemsType = type;
    else if (type != 0 && !IsSameArrayBinaryRepresentationFor(type, itemsType))
      mixed = true;
  }
  if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
  properties->Remove(u"arrayitemtype");
  properties->Remove(u"arrayitemcount");
  properties->Add(
      smart_ptr<I_Property>(new Prop_ArrayItemType(mixed || itemsType == 0 ? kTypeVariant : itemsType)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(count)));
  return properties;
}

// A copied text column is the column it copies: it compares its texts as
// that one does, by a locale and attributes of its own, kept in the schema.
void KeepCollationOf(I_Field const& source, I_Field& column) {
  auto const* from = static_cast<I_Localizable*>(source.QueryInterface(kIID_Localizable));
  auto* to = static_cast<I_Localizable*>(column.QueryInterface(kIID_Localizable));
  if (!from || !to || SameCollation(*from, *to)) return;
  to->put_LocaleName(from->get_LocaleName());
  for (int32_t attribute = 0; attribute < kCollationAttributeCount; ++attribute) {
    int32_t const value = from->get_CollationAttribute(attribute);
    if (value >= 0 && to->get_CollationAttribute(attribute) != value)
      to->put_CollationAttribute(attribute, value);
  }
}

}  // namespace

Node_TabledDef_FromSelect::Node_TabledDef_FromSelect(String name, int32_t location, bool onRam,
                                                     bool ifNotExists, smart_ptr<I_SqlNode> query)
    : mName(std::move(name)),
      mLocation(location),
      mOnRam(onRam),
      mIfNotExists(ifNotExists),
      mQuery(std::move(query)) {}

Node_TabledDef_FromSelect::Node_TabledDef_FromSelect(Node_TabledDef_FromSelect const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mLocation(other.mLocation),
      mOnRam(other.mOnRam),
      mIfNotExists(other.mIfNotExists) {
  if (other.mQuery) mQuery = other.mQuery->CloneSqlNode();
}

smart_ptr<I_Node> Node_TabledDef_FromSelect::Clone() const {
  return smart_ptr<I_Node>(new Node_TabledDef_FromSelect(*this));
}

void Node_TabledDef_FromSelect::Print(I_OStream& stream) {
  PrintNodeText(stream, "CREATE TABLE FROM SELECT-statement");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mLocation, "Location");
  PrintNodeValueIfSet(stream, mOnRam, "OnRam");
  PrintNodeValueIfSet(stream, mIfNotExists, "IfNotExists");
  PrintParsedNode(stream, mQuery.get());
  stream.IndentLeft();
}

void Node_TabledDef_FromSelect::PreprocessSql(SqlEnvironment& environment) {
  mNothingToDo = false;
  if (mName.isEmpty()) throw xTableError(ERR_TABLE_BAD_NAME, mName.c_str());
  if (mName.charAt(0) == u'#') mLocation = 1;
  {
    StWarningsModeSaver quiet;
    mNothingToDo = mIfNotExists && DatabaseOfSelect(environment).get_Table(mName);
  }
  if (!mNothingToDo) mQuery->PreprocessSql(environment);
}

void Node_TabledDef_FromSelect::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  if (mNothingToDo) return;
  I_DatabaseEx& database = DatabaseOfSelect(environment);
  mQuery->Execute(environment, explain);
  smart_ptr<I_Cursor> source = std::move(environment.mResultCursor);
  environment.mResultCursor = nullptr;
  if (!source) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CREATE TABLE AS: the query gave no rows");
  smart_ptr<I_Table> table = database.CreateTable(mName, mLocation != 0 ? kTblTemporary : kTblPermanent,
                                                  mOnRam ? kStorage_RAM : kStorage_Default, kPlainClass);
  try {
    CopyInto(*source, *table);
  } catch (...) {
    // The error that failed the statement is the one its caller hears; a
    // table that cannot go (a file refused the write) must never be
    // committed half made.
    try {
      database.DropTable(table);
    } catch (xException const&) {
      RefuseCommitsOf(&database);
    }
    throw;
  }
  NoteMadeTable(database, table);
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_TabledDef_FromSelect::CopyInto(I_Table& source, I_Table& target) {
  // The rows are read as a SELECT reads them: a value of the result that
  // cannot be computed fails the statement, which then drops the table,
  // rather than going into the copy as NULL.
  std::vector<smart_ptr<I_Field>> from;
  for (uint16_t i = 1; i <= source.get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = source.get_Field(i)) from.push_back(field);
  std::vector<uint32_t> const longest = LongestValues(source, from);
  std::vector<smart_ptr<I_Field>> to;
  for (size_t i = 0; i < from.size(); ++i) {
    I_Field& field = *from[i];
    // A calculated column of the result is a stored one of the copy.
    uint16_t const flags = field.get_Nullable() ? kFieldFlagNullable : 0;
    smart_ptr<I_PropertyContainer> properties = field.get_Properties();
    if (properties && properties->get_Property(u"METHOD_TEXT")) properties->Remove(u"METHOD_TEXT");
    uint32_t type = OwnTypeOf(field);
    if (type == kTypeFixedBinary || type == kTypeVarBinary) {
      // The result's properties may leave the length out (the field's
      // default of 40 would cut longer bytes): the copy takes the column's
      // length, or its longest bytes when that is longer.
      // Bytes beyond the greatest VarBinary (a BLOB's, through a query in
      // parentheses) make a BLOB, which the VarBinary would cut.
      uint32_t const length = std::max(field.get_MaxLength(), longest[i]);
      if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
      properties->Remove(u"maxlen");
      if (type == kTypeVarBinary && length > ZVarBinary::kMaxLength)
        type = kTypeBLOB;
      else
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    }
    if (type == kTypeString || type == kTypeVarChar) {
      // The result's properties may leave the length out (the kernel's
      // default of 20 would cut an expression's texts): the copy takes
      // the column's length, or its longest text when that is longer; a
      // VarChar beyond its greatest length becomes a Text.
      uint32_t const length = std::max(field.get_MaxLength(), longest[i]);
      if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
      properties->Remove(u"maxlen");
      if (type == kTypeVarChar && length > kLongestVarChar)
        type = kTypeText;
      else
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    }
    if (type == kTypeArray) properties = CopiedArrayProperties(source, field, properties);
    // A grouped or aggregated column keeps its enumerated type in its values
    // only.
    if ((type == kTypeEnum8 || type == kTypeEnum16) && !(properties && properties->get_Property(u"EnumType")))
      properties = CopiedColumnProperties(type, field);
    smart_ptr<I_Field> column = target.CreateField(field.get_Name(), type, flags, properties);
    if (type == kTypeString || type == kTypeVarChar || type == kTypeText) KeepCollationOf(field, *column);
    // A kind whose storage keeps every value nullable takes NOT NULL from
    // its declaration, as the column it copies does.
    if (!field.get_Nullable())
      if (auto* own = dynamic_cast<Field_Imp*>(column.get())) own->DeclareNotNull(true);
    to.push_back(std::move(column));
  }
  for (bool more = source.FirstRecord(); more; more = source.NextRecord()) {
    CheckCancellationPeriodically();
    target.SetBlank(kValueAccess_ForAdd);
    for (size_t i = 0; i < from.size(); ++i) {
      // Asked of the value: a calculated column knows it once computed.
      smart_ptr<I_Value> value = from[i]->get_Value();
      if (!value || value->get_IsNull())
        to[i]->put_IsNull(true, kValueAccess_ForAdd);
      else if (IsBlobLikeType(to[i]->get_Type()) && IsBlobLikeType(from[i]->get_Type()))
        // The value is only the reference of the source's own data.
        CopyCurrentData(*to[i], *from[i]);
      else if (IsBlobLikeType(to[i]->get_Type()))
        // Bytes too long for a VarBinary are the BLOB's data.
        WriteCurrentData(*to[i], value.get());
      else
        to[i]->put_Value(value);
    }
    target.AddRecord();
  }
}

std::vector<uint32_t> Node_TabledDef_FromSelect::LongestValues(
    I_Table& source, std::vector<smart_ptr<I_Field>> const& fields) {
  std::vector<uint32_t> longest(fields.size(), 0);
  std::vector<size_t> texts;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint32_t const type = fields[i]->get_Type();
    if (type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary)
      texts.push_back(i);
  }
  if (texts.empty()) return longest;
  for (bool more = source.FirstRecord(); more; more = source.NextRecord()) {
    CheckCancellationPeriodically();
    for (size_t i : texts) {
      smart_ptr<I_Value> value = fields[i]->get_Value();
      if (!value || value->get_IsNull()) continue;
      uint32_t const length = value->get_Category() == VALUE_CATEGORY::Binary
                                  ? value->get_Length()
                                  : static_cast<uint32_t>(value->get_String().length());
      if (length > longest[i]) longest[i] = length;
    }
  }
  return longest;
}

}  // namespace tqr::zsql
