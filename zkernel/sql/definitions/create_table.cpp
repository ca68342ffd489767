#include "zkernel/sql/definitions/create_table.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_names.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/definitions/drop_table.h"
#include "zkernel/sql/definitions/key_constraints.h"
#include "zkernel/sql/definitions/node_lists.h"
#include "zkernel/sql/definitions/reference_constraint.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

// The last argument of CreateTable: a plain table.
constexpr uint32_t kPlainTableClass = 1;

I_DatabaseEx& DatabaseOf(SqlEnvironment const& environment) {
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "CREATE TABLE without a database");
  return *database;
}

// The columns a constraint of the statement names on its own table.
std::vector<String> OwnColumnsOf(Node_Tbl_Constraint const& constraint) {
  if (auto const* key = dynamic_cast<Node_Tbl_Constraint_Key const*>(&constraint))
    return key->get_Columns() ? key->get_Columns()->get_Names() : std::vector<String>();
  if (auto const* reference = dynamic_cast<Node_Tbl_Constraint_Reference const*>(&constraint))
    if (Node_Tbl_References_Clause const* referencing = reference->get_ReferencesClause())
      if (referencing->get_Columns()) return referencing->get_Columns()->get_Names();
  return {};
}

I_Constrainable* ConstraintsOf(I_Table& table) {
  return static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kInterfaceId));
}

// A table that OR REPLACE puts aside while its successor is built: it gives
// up its name and its constraint names, and takes both back unless the
// successor is finished.
class StTableAside {
 public:
  StTableAside(I_DatabaseEx& database, smart_ptr<I_Table> table)
      : mDatabase(database), mTable(std::move(table)), mName(mTable->get_Name()) {
    String aside;
    for (uint32_t number = 1;; ++number) {
      aside = mName;
      aside += u"_replaced_";
      String suffix;
      suffix.setULLong(number);
      aside += suffix;
      StWarningsModeSaver quiet;
      if (!mDatabase.get_Table(aside) && !mDatabase.get_View(aside)) break;
    }
    Own().put_Name(aside);
    if (ConstraintNames* names = mDatabase.get_ConstraintNames()) names->ForgetTable(Holder());
  }
  StTableAside(StTableAside const&) = delete;
  StTableAside& operator=(StTableAside const&) = delete;
  ~StTableAside() {
    if (mDone) return;
    // Put back as it was; a failure here must not hide the statement's own.
    try {
      Own().put_Name(mName);
      HoldNames();
    } catch (xException const&) {
    }
  }

  // The successor is made: the old table goes.
  void Finish() {
    mDatabase.DropTable(mTable);
    mDone = true;
  }

 private:
  void HoldNames() {
    ConstraintNames* names = mDatabase.get_ConstraintNames();
    I_Constrainable* constraints = ConstraintsOf(*mTable);
    if (!names || !constraints) return;
    for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i)
      if (I_Constraint* constraint = constraints->get_ConstraintAt(i))
        names->Register(constraint->get_Name(), Holder());
  }

  I_TableEx& Own() const {
    auto* own = static_cast<I_TableEx*>(mTable->QueryInterface(I_TableEx::kInterfaceId));
    if (!own) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "OR REPLACE of a table that is not native");
    return *own;
  }
  // The table as the constraint names know it.
  I_Table const* Holder() const { return static_cast<I_Table const*>(&Own()); }

  I_DatabaseEx& mDatabase;
  smart_ptr<I_Table> mTable;
  String mName;
  bool mDone = false;
};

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
      mFields(CloneNodeList(other.mFields.get())),
      mConstraints(CloneNodeList(other.mConstraints.get())),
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
  PrintNodeList(stream, *mFields);
  PrintNodeList(stream, *mConstraints);
  PrintNodeValueIfSet(stream, mOnCommit, "Action");
  PrintNodeValueIfSet(stream, mIfNotExists, "IfNotExists");
  PrintNodeValueIfSet(stream, mOrReplace, "OrReplace");
  stream.IndentLeft();
}

void Node_TabledDef::PreprocessSql(SqlEnvironment& environment) {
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
  // Where each name stands last: a table of thousands of columns is not
  // checked pair by pair. The first column whose name comes again is named.
  std::unordered_map<std::u16string_view, uint32_t> lastOfName;
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
    lastOfName[mFields->get_ItemAt(i)->get_Name().view()] = i;
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) {
    Node_FieldDef& field = *mFields->get_ItemAt(i);
    field.PreprocessSql(environment);
    if (lastOfName[field.get_Name().view()] != i)
      throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, field.get_Name().c_str());
  }
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    Node_Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
    constraint.put_Table(nullptr);
    constraint.put_OwnerTableName(mName);
    constraint.PreprocessSql(environment);
    // Checked here, before anything is made (or, with OR REPLACE, put aside).
    for (String const& column : OwnColumnsOf(constraint))
      if (!HasField(column)) throw xFieldError(ERR_FIELD_NOT_FOUND, column.c_str());
  }
}

bool Node_TabledDef::HasField(String const& name) const {
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
    if (mFields->get_ItemAt(i)->get_Name().caseCompare(name) == 0) return true;
  return false;
}

void Node_TabledDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = DatabaseOf(environment);
  smart_ptr<I_Table> existing;
  if (mIfNotExists || mOrReplace) {
    StWarningsModeSaver quiet;
    existing = database.get_Table(mName);
    if (existing && !mOrReplace) return;
  }
  // Asked before the table is put aside: under another name it is read by
  // no view, which would then not keep it.
  if (existing) CheckTableDroppable(database, *existing);
  // The table replaced stays, with its records, until its successor is made.
  std::optional<StTableAside> aside;
  if (existing) aside.emplace(database, existing);
  ETableKind const kind = mSystem ? kTblSystem : mLocation != kNotTemporary ? kTblTemporary : kTblPermanent;
  smart_ptr<I_Table> table =
      database.CreateTable(mName, kind, mOnRam ? kStorage_RAM : kStorage_Default, kPlainTableClass);
  try {
    Fill(environment, table);
    if (aside) aside->Finish();
  } catch (...) {
    ReleaseTables();
    // The statement made the table, and the sequences of its serial
    // columns: nothing of them stays after its failure. The error that
    // failed the statement is the one its caller hears; a table that cannot
    // go (a file refused the write) must never be committed half made.
    try {
      database.DropTable(table);
      for (uint32_t i = mFields->get_Count(); i >= 1; --i)
        mFields->get_ItemAt(i)->DropSerialSequence(environment);
    } catch (xException const&) {
      RefuseCommitsOf(&database);
    }
    throw;
  }
  ReleaseTables();
  NoteMadeTable(database, table);
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_TabledDef::ReleaseTables() {
  // A statement kept for another run holds no table between runs.
  PutTable(*mConstraints, nullptr);
  for (uint32_t i = 1; i <= mFields->get_Count(); ++i) mFields->get_ItemAt(i)->put_Table(nullptr);
}

void Node_TabledDef::Fill(SqlEnvironment& environment, smart_ptr<I_Table> const& table) {
  // The schema-change counter steps in memory while the columns and
  // constraints are made, as it does for one field, and is written once
  // they are made or refused: thousands of columns write it once.
  auto const* storable = dynamic_cast<I_SchemaStorable_Impl const*>(table.get());
  StSchemaCounterHeld const counterHeld(storable ? SysTablesStoreOf(storable->get_SchemaContainer().get())
                                                 : nullptr);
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
