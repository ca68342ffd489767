#include "zkernel/sql/definitions/alter_table.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

Table* AlteredTableObject(I_Table* table) {
  auto* face = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  return dynamic_cast<Table*>(face);
}

bool Holds(std::vector<String> const& names, String const& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TableDefinitionsBefore::TableDefinitionsBefore(I_Table* table) {
  Table* own = table && StStatementUndo::TakesBackSchemaChanges() ? AlteredTableObject(table) : nullptr;
  if (!own) return;
  mTable = smart_ptr<I_Table>(table);
  mMade = !StStatementUndo::TakesBackChangesOf(*table);
  for (uint16_t i = 1; i <= own->get_FieldCount() && !mMade; ++i) {
    I_Field* field = own->get_FieldPtr(i);
    mFields.push_back(field);
    mIndexed.push_back(field && field->get_Indexed());
    mNullable.push_back(field && field->get_Nullable());
  }
  for (uint16_t i = 1; i <= own->get_ConstraintCount(); ++i)
    if (I_Constraint* constraint = own->get_ConstraintAt(i)) mConstraints.push_back(constraint->get_Name());
}

void TableDefinitionsBefore::NoteAdded(I_Database* database) const {
  Table* own = mTable ? AlteredTableObject(mTable.get()) : nullptr;
  if (!own) return;
  std::vector<String> constraints;
  for (uint16_t i = 1; i <= own->get_ConstraintCount(); ++i)
    if (I_Constraint* constraint = own->get_ConstraintAt(i);
        constraint && !Holds(mConstraints, constraint->get_Name()))
      constraints.push_back(constraint->get_Name());
  std::vector<smart_ptr<I_Field>> indexed;
  std::vector<smart_ptr<I_Field>> refusingNulls;
  std::vector<smart_ptr<I_Field>> added;
  for (uint16_t i = 1; i <= own->get_FieldCount() && !mMade; ++i) {
    I_Field* field = own->get_FieldPtr(i);
    if (!field) continue;
    auto const at = std::find(mFields.begin(), mFields.end(), field);
    if (at == mFields.end()) {
      added.push_back(smart_ptr<I_Field>(field));
      continue;
    }
    auto const position = static_cast<size_t>(at - mFields.begin());
    if (field->get_Indexed() && !mIndexed[position]) indexed.push_back(smart_ptr<I_Field>(field));
    // A primary key makes its columns refuse NULL.
    if (!field->get_Nullable() && mNullable[position]) refusingNulls.push_back(smart_ptr<I_Field>(field));
  }
  if (constraints.empty() && indexed.empty() && refusingNulls.empty() && added.empty()) return;
  // The table stays the same object: one that the running statements did
  // not make may not be dropped or replaced meanwhile. One they made goes
  // whole, but may go earlier.
  auto takeOut = [database = smart_ptr<I_Database>(database), table = mTable, made = mMade,
                  constraints = std::move(constraints), indexed = std::move(indexed),
                  refusingNulls = std::move(refusingNulls), added = std::move(added)] {
    StGlobalEngineLock lock;
    StWarningsModeSaver quiet;
    Table* altered = AlteredTableObject(table.get());
    if (!altered || (made && !ListsTable(*database, *table))) return;
    // By name, as they were kept; a compound index goes with the constraint
    // that owns it.
    for (auto it = constraints.rbegin(); it != constraints.rend(); ++it)
      if (I_Constraint* constraint = altered->get_ConstraintByName(*it))
        altered->RemoveConstraint(constraint);
    for (smart_ptr<I_Field> const& field : indexed)
      if (field->get_Indexed()) field->put_Indexed(false);
    for (smart_ptr<I_Field> const& field : refusingNulls)
      if (!field->get_Nullable()) field->put_Nullable(true);
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      for (uint16_t i = 1; i <= altered->get_FieldCount(); ++i)
        if (altered->get_FieldPtr(i) == it->get()) {
          altered->DropField(*it);
          break;
        }
  };
  StStatementUndo::NoteSchemaChange(database, std::move(takeOut));
}

std::function<void()> KeepConstraintForTakingBack(Table& table, I_Constraint& constraint) {
  if (!StStatementUndo::TakesBackChangesOf(table)) return {};
  EConstraintKind const kind = constraint.get_Kind();
  if (!ComesBackAfterDrop(constraint)) StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(table);
  // A key over one field leaves the field unindexed, which takes the
  // field's own index constraint too: that comes back first, as it came
  // before the key.
  bool const key = kind == kConstraint_PrimaryKey || kind == kConstraint_Unique;
  auto const goes = [&](I_Constraint const& found) {
    return &found == &constraint ||
           (key && found.get_Kind() == kConstraint_Index && found.get_FieldCount() == 1 &&
            found.get_Field(1) == constraint.get_Field(1));
  };
  std::vector<Table::ConvertedFieldConstraint> kept;
  for (uint16_t i = 1; i <= table.get_FieldCount() && kept.empty(); ++i)
    for (Table::ConvertedFieldConstraint const& found :
         table.ConstraintsOfConvertedField(table.get_FieldPtr(i), false))
      if (goes(*found.mConstraint)) kept.push_back(found);
  auto const keeps = [&](Table::ConvertedFieldConstraint const& found) {
    return found.mConstraint.get() == &constraint;
  };
  if (std::none_of(kept.begin(), kept.end(), keeps))
    StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(table);
  return [table = smart_ptr<I_Table>(static_cast<I_Table*>(&table)), kept = std::move(kept)] {
    if (Table* own = AlteredTableObject(table.get())) own->RestoreConstraintsOfConvertedField(kept);
  };
}

bool ComesBackAfterDrop(I_Constraint const& constraint) {
  EConstraintKind const kind = constraint.get_Kind();
  return kind != kConstraint_ForeignKey && (kind == kConstraint_Check || constraint.get_FieldCount() == 1);
}

void WriteTakenBack(I_DatabaseEx* database) {
  try {
    FlushAfterDefinition(database);
  } catch (xException const&) {  // the statement's own error is the one thrown
    RefuseCommitsOf(database);
  }
}

void NoteTakeBack(I_Database* database, std::function<void()> takeBack) {
  if (!takeBack) return;
  StStatementUndo::NoteSchemaChange(database, [takeBack = std::move(takeBack)] {
    StGlobalEngineLock lock;
    StWarningsModeSaver quiet;
    takeBack();
  });
}

Node_AlterTable::Node_AlterTable(String name, smart_ptr<AlterActionList> actions)
    : mName(std::move(name)),
      mActions(actions ? std::move(actions) : smart_ptr<AlterActionList>(new AlterActionList())) {}

Node_AlterTable::Node_AlterTable(Node_AlterTable const& other)
    : I_Unknown(other), SqlNode(other), mName(other.mName), mActions(new AlterActionList()) {
  for (uint32_t i = 1; i <= other.mActions->get_Count(); ++i) {
    Node_AlterAction* action = other.mActions->get_ItemAt(i).get();
    mActions->AddItem(smart_ptr<Node_AlterAction>(
        action ? dynamic_cast<Node_AlterAction*>(action->Clone().get()) : nullptr));
  }
}

smart_ptr<I_Node> Node_AlterTable::Clone() const {
  return smart_ptr<I_Node>(new Node_AlterTable(*this));
}

void Node_AlterTable::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Table");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
    if (Node_AlterAction* action = mActions->get_ItemAt(i).get())
      action->Print(stream);
    else
      PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n");
  }
  stream.IndentLeft();
}

void Node_AlterTable::PreprocessSql(SqlEnvironment& environment) {
  I_Database* database = environment.get_Database();
  smart_ptr<I_Table> table;
  if (database) {
    StWarningsModeSaver quiet;
    table = database->get_Table(mName);
  }
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, mName.c_str());
  try {
    for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
      Node_AlterAction& action = *mActions->get_ItemAt(i);
      action.put_Table(table);
      action.PreprocessSql(environment);
    }
  } catch (...) {
    ReleaseTables();
    throw;
  }
}

void Node_AlterTable::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  try {
    // Refused before any action: a statement that still reads the table
    // holds its fields. The actions read it too (a CHECK over its rows, a
    // default), so a function they call may not change it meanwhile.
    I_Table* table = mActions->get_Count() != 0 ? mActions->get_ItemAt(1)->get_Table() : nullptr;
    if (table) ThrowIfRunningStatementUses(*table);
    bool const nested = StStatementUndo::TakesBackSchemaChanges();
    for (uint32_t i = 1; table && nested && i <= mActions->get_Count(); ++i)
      if (mActions->get_ItemAt(i)->get_LosesData())
        StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(*table);
    // An action that could not be taken back (a foreign key, a key over
    // several columns, a compound or full-text index dropped) may only come
    // last: before another, a failure of that one would leave it half run.
    if (table && !nested && mActions->get_Count() >= 2 && !get_RunsAsOne())
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                          "ALTER TABLE action that cannot be taken back before another");
    StRunningStatement running(table);
    // Inside a running statement the actions note how to take themselves
    // back as each runs.
    if (table && (nested || get_RunsAsOne()))
      RunAsOneStatement(environment, explain, table, nested);
    else
      RunEachFlushed(environment, explain, table);
  } catch (...) {
    ReleaseTables();
    throw;
  }
  // Each action reports its own change: one that found nothing to do (DROP
  // COLUMN IF EXISTS) reports none.
  ReleaseTables();
}

bool Node_AlterTable::get_RunsAsOne() const {
  uint32_t const count = mActions->get_Count();
  if (count < 2) return false;
  for (uint32_t i = 1; i < count; ++i)
    if (mActions->get_ItemAt(i)->get_TakeBack() == Node_AlterAction::ETakeBack::kNever) return false;
  return true;
}

namespace {

// A file that refused a write stopped an action, or the flush that commits
// it, at a point nothing takes back: the files must never take what it
// left. Refusing commits until the database is opened again lets the
// rollback journal give back the last commit's state.
template <class Work>
void RefusingCommitsAfterFileFailure(I_Table* table, Work&& work) {
  try {
    work();
  } catch (xOSFileError const& error) {
    if (Table* own = AlteredTableObject(table)) RefuseCommitsAfterFileFailure(own->get_DatabasePtr(), error);
    throw;
  }
}

// `waiting` oldest first, taken back newest first.
void FlushAfterAction(SqlEnvironment& environment, std::vector<Node_AlterAction*> const& waiting) {
  try {
    FlushAfterDefinition(environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr);
  } catch (...) {
    for (auto action = waiting.rbegin(); action != waiting.rend(); ++action)
      (*action)->TakeBackAfterFailedFlush();
    throw;
  }
}

}  // namespace

void Node_AlterTable::RunEachFlushed(SqlEnvironment& environment, Node_Explain* explain, I_Table* table) {
  for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
    Node_AlterAction& action = *mActions->get_ItemAt(i);
    RefusingCommitsAfterFileFailure(table, [&] {
      action.Execute(environment, explain);
      FlushAfterAction(environment, {&action});
    });
    action.FinishAfterFlush();
  }
}

void Node_AlterTable::RunAsOneStatement(SqlEnvironment& environment, Node_Explain* explain, I_Table* table,
                                        bool nested) {
  std::vector<Node_AlterAction*> waiting;
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  bool flushFailed = false;
  // As the table stands before any action runs: an earlier action may make
  // a later one's change one that could not be taken back (a foreign key
  // over a column it drops), which that action then refuses.
  std::vector<Node_AlterAction::ETakeBack> takeBacks;
  for (uint32_t i = 1; i <= mActions->get_Count(); ++i)
    takeBacks.push_back(nested ? Node_AlterAction::ETakeBack::kNoted
                               : mActions->get_ItemAt(i)->get_TakeBack());
  RefusingCommitsAfterFileFailure(table, [&] {
    try {
      StStatementUndo undo(table, true);
      zsql::RunAsOne(undo, [&] {
        for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
          Node_AlterAction& action = *mActions->get_ItemAt(i);
          Node_AlterAction::ETakeBack const takeBack = takeBacks[i - 1];
          if (takeBack == Node_AlterAction::ETakeBack::kNever) {
            // The last action: its own failure leaves the table as it was,
            // and what it throws out stays out once it is through.
            StChangeJournalPaused const unnoted;
            action.Execute(environment, explain);
            continue;
          }
          action.Execute(environment, explain);
          if (takeBack == Node_AlterAction::ETakeBack::kWhileWaiting) {
            waiting.push_back(&action);
            NoteTakeBack(environment.get_Database(), [&action] { action.TakeBackAfterFailedFlush(); });
          } else if (nested) {
            // Only a table the running statements made converts a column
            // here, and their failure takes it away whole.
            action.FinishAfterFlush();
          }
        }
        // Flushed as part of the statement, which is the outermost one (a
        // running statement around it writes it with its own changes): a
        // failed flush takes back every action, not only those that wait.
        if (!nested && database) {
          flushFailed = true;
          database->Flush();
          flushFailed = false;
        }
      });
    } catch (...) {
      // The taken-back state is written in place of the one the flush could
      // not write.
      if (flushFailed) WriteTakenBack(database);
      throw;
    }
  });
  for (Node_AlterAction* action : waiting) action->FinishAfterFlush();
}

void Node_AlterTable::ReleaseTables() {
  // A statement kept for another run holds no table between runs.
  for (uint32_t i = 1; i <= mActions->get_Count(); ++i) mActions->get_ItemAt(i)->put_Table(nullptr);
}

}  // namespace tqr::zsql
