#include "zkernel/sql/definitions/index_actions.h"

#include <functional>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/definitions/full_text_names.h"
#include "zkernel/sql/definitions/reference_constraint.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

Table* TableObjectOf(I_Table* table) {
  auto* face = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  return dynamic_cast<Table*>(face);
}

// The field whose own index `index` is; null for none.
I_FieldEx* FieldIndexedBy(Table& table, I_Index const& index) {
  for (uint16_t position = 1; position <= table.get_FieldCount(); ++position) {
    auto* field = dynamic_cast<I_FieldEx*>(table.get_FieldPtr(position));
    smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
    if (storage && storage->get_Index(false) == &index) return field;
  }
  return nullptr;
}

}  // namespace

// ---- ADD constraints

Node_Alter_AddConstraints::Node_Alter_AddConstraints(smart_ptr<ConstraintList> constraints)
    : mConstraints(constraints ? std::move(constraints) : smart_ptr<ConstraintList>(new ConstraintList())) {}

Node_Alter_AddConstraints::Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other)
    : I_Unknown(other), Node_AlterAction(other), mConstraints(new ConstraintList()) {
  for (uint32_t i = 1; i <= other.mConstraints->get_Count(); ++i) {
    Node_Tbl_Constraint* constraint = other.mConstraints->get_ItemAt(i).get();
    mConstraints->AddItem(smart_ptr<Node_Tbl_Constraint>(
        constraint ? dynamic_cast<Node_Tbl_Constraint*>(constraint->Clone().get()) : nullptr));
  }
}

smart_ptr<I_Node> Node_Alter_AddConstraints::Clone() const {
  return smart_ptr<I_Node>(new Node_Alter_AddConstraints(*this));
}

void Node_Alter_AddConstraints::Print(I_OStream& stream) {
  PrintNodeText(stream, "AddConstraints");
  stream.IndentRight();
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    PrintParsedNode(stream, mConstraints->get_ItemAt(i).get());
  stream.IndentLeft();
}

void Node_Alter_AddConstraints::put_Table(smart_ptr<I_Table> table) {
  PutTable(*mConstraints, table);
  Node_AlterAction::put_Table(std::move(table));
}

void Node_Alter_AddConstraints::PreprocessSql(SqlEnvironment& environment) {
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    mConstraints->get_ItemAt(i)->PreprocessSql(environment);
}

void Node_Alter_AddConstraints::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  TableDefinitionsBefore const before(mTable.get());
  try {
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
      mConstraints->get_ItemAt(i)->Execute(environment, explain);
  } catch (xException const&) {
    // The constraints made before the one that failed stay with the
    // statement's other actions; inside a running statement they go with it.
    before.NoteAdded(environment.get_Database());
    throw;
  }
  before.NoteAdded(environment.get_Database());
}

bool Node_Alter_AddConstraints::get_LosesData() const {
  for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i) {
    auto const* reference =
        dynamic_cast<Node_Tbl_Constraint_Reference const*>(mConstraints->get_ItemAt(i).get());
    Node_Tbl_References_Clause const* referencing = reference ? reference->get_ReferencesClause() : nullptr;
    if (referencing && referencing->RetargetsPointer()) return true;
  }
  return false;
}

// ---- DROP INDEX

void Node_Alter_DropIndex::Print(I_OStream& stream) {
  PrintNodeText(stream, "Drop Index");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  stream.IndentLeft();
}

void Node_Alter_DropIndex::Execute(SqlEnvironment& environment, Node_Explain*) {
  environment.mQueryFlags |= kSchemaWasModified;
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  smart_ptr<I_Index> index;
  if (database) {
    StWarningsModeSaver quiet;
    index = database->get_Index(mName);
  }
  if (index && (DropCompoundIndex(environment, *index) || DropFieldIndex(environment, *index))) return;
  Table* table = TableObjectOf(mTable.get());
  // A full-text index's definition goes with its files.
  if (!index && table && StStatementUndo::TakesBackChangesOf(*table) && HasFullTextIndexNamed(*table, mName))
    StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(*table);
  if (!index && table && DropFullTextIndexNamed(*table, mName)) return;
  throw xIndexError(ERR_INDEX_NOT_FOUND, mName.c_str());
}

bool Node_Alter_DropIndex::DropCompoundIndex(SqlEnvironment&, I_Index const& index) const {
  Table* table = TableObjectOf(mTable.get());
  if (!table) return false;
  for (uint32_t i = 1; i <= table->get_CompoundIndexCount(); ++i) {
    if (table->get_CompoundIndex(i).get() != &index) continue;
    // Its constraint takes it out for good.
    StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(*table);
    table->DropCompoundIndex(&index);
    return true;
  }
  return false;
}

Node_AlterAction::ETakeBack Node_Alter_DropIndex::get_TakeBack() const {
  Table* table = TableObjectOf(mTable.get());
  I_DatabaseEx* database = table ? table->get_DatabaseEx() : nullptr;
  smart_ptr<I_Index> index;
  if (database) {
    StWarningsModeSaver quiet;
    index = database->get_Index(mName);
  }
  return index && FieldIndexedBy(*table, *index) ? ETakeBack::kNoted : ETakeBack::kNever;
}

bool Node_Alter_DropIndex::DropFieldIndex(SqlEnvironment& environment, I_Index const& index) const {
  Table* table = TableObjectOf(mTable.get());
  if (!table) return false;
  if (I_FieldEx* field = FieldIndexedBy(*table, index)) {
    std::function<void()> takeBack;
    // The key that a unique index enforces goes with it, and the index
    // constraint that names any other goes as the field stops indexing:
    // each comes back under its name.
    bool const unique = index.get_IsUniqueIndex();
    for (uint16_t i = 1; i <= table->get_ConstraintCount(); ++i) {
      I_Constraint* constraint = table->get_ConstraintAt(i);
      EConstraintKind const kind = constraint ? constraint->get_Kind() : kConstraint_Undefined;
      bool const owns =
          unique ? kind == kConstraint_PrimaryKey || kind == kConstraint_Unique : kind == kConstraint_Index;
      if (!owns || constraint->get_Index() != &index) continue;
      takeBack = KeepConstraintForTakingBack(*table, *constraint);
      if (unique) table->RemoveConstraint(constraint);
      break;
    }
    field->put_Indexed(false);
    if (StStatementUndo::TakesBackChangesOf(*table))
      NoteTakeBack(environment.get_Database(),
                   [takeBack = std::move(takeBack), field = smart_ptr<I_FieldEx>(field)] {
                     if (takeBack) takeBack();
                     // As the field had it: the index of a foreign key's field comes back
                     // without a constraint of its own.
                     if (!field->get_Indexed()) field->ApplyIndexed(true);
                   });
    return true;
  }
  return false;
}

}  // namespace tqr::zsql
