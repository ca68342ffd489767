#include "zkernel/sql/definitions/create_table_from_select.h"

#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

namespace {

// The last argument of CreateTable: a plain table.
constexpr uint32_t kPlainClass = 1;

I_DatabaseEx& DatabaseOfSelect(SqlEnvironment const& environment) {
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CREATE TABLE AS without a database");
  return *database;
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
    // The error that failed the statement is the one its caller hears.
    try {
      database.DropTable(table);
    } catch (xException const&) {
    }
    throw;
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_TabledDef_FromSelect::CopyInto(I_Table& source, I_Table& target) {
  std::vector<smart_ptr<I_Field>> from;
  std::vector<smart_ptr<I_Field>> to;
  for (uint16_t i = 1; i <= source.get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = source.get_Field(i);
    if (!field) continue;
    // A calculated column of the result is a stored one of the copy.
    uint16_t const flags = field->get_Nullable() ? kFieldFlagNullable : 0;
    smart_ptr<I_PropertyContainer> properties = field->get_Properties();
    if (properties && properties->get_Property(u"METHOD_TEXT")) properties->Remove(u"METHOD_TEXT");
    from.push_back(field);
    to.push_back(target.CreateField(field->get_Name(), field->get_Type(), flags, properties));
  }
  bool const forced = source.get_ForceRead();
  source.put_ForceRead(true);
  try {
    for (bool more = source.FirstRecord(); more; more = source.NextRecord()) {
      target.SetBlank(kValueAccess_ForAdd);
      for (size_t i = 0; i < from.size(); ++i) {
        // Asked of the value: a calculated column knows it once computed.
        smart_ptr<I_Value> value = from[i]->get_Value();
        if (!value || value->get_IsNull())
          to[i]->put_IsNull(true, kValueAccess_ForAdd);
        else
          to[i]->put_Value(value);
      }
      target.AddRecord();
    }
  } catch (...) {
    source.put_ForceRead(forced);
    throw;
  }
  source.put_ForceRead(forced);
}

}  // namespace tqr::zsql
