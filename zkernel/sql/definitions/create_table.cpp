#include "zkernel/sql/definitions/create_table.h"

#include <type_traits>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

// The last argument of CreateTable: a plain table.
constexpr uint32_t kPlainTableClass = 1;

template <class List>
smart_ptr<List> CloneList(List const* source) {
  smart_ptr<List> copy(new List());
  if (!source) return copy;
  for (uint32_t i = 1; i <= source->get_Count(); ++i) {
    auto* item = source->get_ItemAt(i).get();
    using Item = std::remove_pointer_t<decltype(item)>;
    copy->AddItem(smart_ptr<Item>(item ? dynamic_cast<Item*>(item->Clone().get()) : nullptr));
  }
  return copy;
}

template <class List>
void PrintList(I_OStream& stream, List const& list) {
  for (uint32_t i = 1; i <= list.get_Count(); ++i) PrintParsedNode(stream, list.get_ItemAt(i).get());
}

I_DatabaseEx& DatabaseOf(SqlEnvironment const& environment) {
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CREATE TABLE without a database");
  return *database;
}

}  // namespace

Node_TabledDef::Node_TabledDef(String name, int32_t location, bool onRam, bool system,
                               smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints,
                               int32_t onCommit, bool ifNotExists, bool orReplace)
    : mName(std::move(name)),
      mLocation(location),
      mOnRam(onRam),
      mSystem(system),
      mFields(fields ? std::move(fields) : smart_ptr<FieldDefList>(new FieldDefList())),
      mConstraints(constraints ? std::move(constraints) : smart_ptr<ConstraintList>(new ConstraintList())),
      mOnCommit(onCommit),
      mIfNotExists(ifNotExists),
      mOrReplace(orReplace) {}

Node_TabledDef::Node_TabledDef(Node_TabledDef const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mLocation(other.mLocation),
      mOnRam(other.mOnRam),
      mSystem(other.mSystem),
      mFields(CloneList(other.mFields.get())),
      mConstraints(CloneList(other.mConstraints.get())),
      mOnCommit(other.mOnCommit),
      mIfNotExists(other.mIfNotExists),
      mOrReplace(other.mOrReplace) {}

smart_ptr<I_Node> Node_TabledDef::Clone() const {
  return smart_ptr<I_Node>(new Node_TabledDef(*this));
}

void Node_TabledDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "CREATE TABLE");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mLocation, "Location");
  PrintNodeValueIfSet(stream, mOnRam, "OnRam");
  PrintNodeValueIfSet(stream, mSystem, "System");
  PrintList(stream, *mFields);
  PrintList(stream, *mConstraints);
  PrintNodeValueIfSet(stream, mOnCommit, "Action");
  PrintNodeValueIfSet(stream, mIfNotExists, "IfNotExists");
  PrintNodeValueIfSet(stream, mOrReplace, "OrReplace");
  stream.IndentLeft();
}

void Node_TabledDef::PreprocessSql(SqlEnvironment& environment) {
  if (mOrReplace) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE OR REPLACE TABLE");
  if (mName.isEmpty()) throw xTableError(ERR_TABLE_BAD_NAME, mName.c_str());
  if (mName.charAt(0) == u'#') mLocation = kLocalTemporary;
  if (mSystem && mLocation != kNotTemporary)
    throw xTableError(ERR_TABLE_INCONSISTENT_FLAGS, mName.c_str(), u"SYSTEM TEMPORARY");
  {
    // A missing view is the usual answer: no warning for it.
    StWarningsModeSaver quiet;
    if (DatabaseOf(environment).get_View(mName))
      throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, mName.c_str());
  }
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) {
    Node_FieldDef& field = *mFields->get_ItemAt(i);
    field.PreprocessSql(environment);
    for (uint32_t j = i + 1; j <= mFields->get_Count(); ++j)
      if (mFields->get_ItemAt(j)->get_Name() == field.get_Name())
        throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, field.get_Name().c_str());
  }
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    Node_Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
    constraint.put_Table(nullptr);
    constraint.put_OwnerTableName(mName);
    constraint.PreprocessSql(environment);
  }
}

void Node_TabledDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = DatabaseOf(environment);
  if (mIfNotExists) {
    StWarningsModeSaver quiet;
    if (database.get_Table(mName)) return;
  }
  ETableKind const kind = mSystem ? kTblSystem : mLocation != kNotTemporary ? kTblTemporary : kTblPermanent;
  smart_ptr<I_Table> table =
      database.CreateTable(mName, kind, mOnRam ? kStorage_RAM : kStorage_Default, kPlainTableClass);
  try {
    Fill(environment, table);
  } catch (...) {
    Release();
    // The statement made the table: nothing of it stays after its failure.
    // The error that failed the statement is the one its caller hears.
    try {
      database.DropTable(table);
    } catch (xException const&) {
    }
    throw;
  }
  Release();
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_TabledDef::Release() {
  // A statement kept for another run holds no table between runs.
  PutTable(*mConstraints, nullptr);
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) mFields->get_ItemAt(i)->put_Table(nullptr);
}

void Node_TabledDef::Fill(SqlEnvironment& environment, smart_ptr<I_Table> const& table) {
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) {
    Node_FieldDef& field = *mFields->get_ItemAt(i);
    field.put_Table(table);
    field.Execute(environment, nullptr);
  }
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    Node_Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
    constraint.put_Table(table);
    constraint.Execute(environment, nullptr);
  }
}

}  // namespace tqr::zsql
