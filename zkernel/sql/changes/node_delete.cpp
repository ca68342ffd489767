#include "zkernel/sql/changes/node_delete.h"

#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_Table> ResolveDeleteTarget(SqlEnvironment& environment, String const& name) {
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  ResolveTableOrView(String(), environment, name, table, view);
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, name.c_str());
  return table;
}

void FinishRemoval(SqlEnvironment& environment, Node_Explain* entry, char16_t const* text) {
  if (!entry) return;
  entry->mRows = environment.mAffectedCount;
  entry->mHasRows = true;
  entry->Finish(String(text));
}

// A deletion without a journal keeps nothing to put its records back from:
// a file that refused a write or a read part way (the cut of an emptied
// table's files flushes at once) leaves the table half changed. Refusing
// commits until the database is opened again lets the rollback journal give
// back the last commit's state.
template <class Work>
void RunDeletion(StStatementUndo& undo, Table& table, Work&& work) {
  try {
    RunAsOne(undo, work);
  } catch (xOSFileError const& error) {
    if (!undo.get_IsJournaling()) RefuseCommitsAfterFileFailure(table.get_DatabasePtr(), error);
    throw;
  }
}

// The pairs of the table's own stores, which the emptying throws out.
void NoteEveryKeyValuePair(Table& table) {
  for (uint32_t i = 1; i <= table.get_KeyValueCount(); ++i)
    if (auto* store = dynamic_cast<KeyValue_OnIndex_imp*>(table.get_KeyValue(i).get()))
      store->NoteEveryPair();
}

void NoteEveryRecord(ChangeJournal& journal, Table& table) {
  StGlobalEngineLock lock;
  for (uint32_t id : Table::IDsOf(table.SelectAllRecordIDs()))
    if (SavedRecord saved = SaveRecord(table, id); !saved.positions.empty())
      journal.Note(table.get_DatabasePtr(), [target = smart_ptr<Table>(&table), saved = std::move(saved)] {
        PutBackSavedRecord(*target, saved);
      });
  NoteEveryKeyValuePair(table);
}

void PrintTarget(I_OStream& stream, char const* title, String const& name) {
  PrintNodeText(stream, title);
  stream.IndentRight();
  if (!name.isEmpty()) PrintNodeText(stream, name);
  stream.IndentLeft();
}

}  // namespace

// ---- DELETE FROM name WHERE condition

Node_DeleteSearched::Node_DeleteSearched(String targetName, smart_ptr<I_ENode> where)
    : mTargetName(std::move(targetName)), mWhere(std::move(where)) {
  if (!mWhere) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "DELETE without its condition");
}

Node_DeleteSearched::Node_DeleteSearched(Node_DeleteSearched const& other)
    : I_Unknown(other), SqlNode(other), mTargetName(other.mTargetName) {
  GetNodeCloneRegistries().CloneNode(mWhere, other.mWhere.get());
}

void Node_DeleteSearched::Print(I_OStream& stream) {
  PrintNodeText(stream, "DeleteSearched");
  stream.IndentRight();
  if (!mTargetName.isEmpty()) PrintNodeText(stream, mTargetName);
  if (mWhere)
    PrintParsedNode(stream, mWhere.get());
  else
    PrintNodeText(stream, "NUL");
  stream.IndentLeft();
}

void Node_DeleteSearched::PreprocessSql(SqlEnvironment& environment) {
  mView = ViewTarget::Find(environment, mTargetName, kTriggerEvent_Delete);
  if (mView) {
    if (mWhere->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    mFirstOnView = true;
    return;
  }
  mTable = ResolveDeleteTarget(environment, mTargetName);
  mCondition = nullptr;
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable)));
  if (mWhere->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
  if (smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment)) mWhere = std::move(replacement);
}

void Node_DeleteSearched::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  StRunningStatement running(environment);
  environment.mCountsRecords = true;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  StStatementUndo undo(mView ? nullptr : mTable.get());
  if (mView) {
    CheckViewChangePrivilege(environment, kPrivilege_Delete, u"DELETE");
    RunAsOne(undo, [&] { ExecuteOnView(environment, explain); });
  } else {
    CheckChangePrivilege(*mTable, kPrivilege_Delete, u"DELETE");
    DeleteSelected(environment, &undo);
  }
  FinishRemoval(environment, entry.get(), u"Delete searched");
}

void Node_DeleteSearched::ExecuteOnView(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Table> table = mView->Materialize(environment, true, explain);
  if (!table) return;
  if (mFirstOnView) {
    // The view keeps its table: the condition is bound to it once.
    mTable = smart_ptr<I_Table>(table.get());
    environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, mView->get_Name())));
    if (smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment)) mWhere = std::move(replacement);
    mCondition = nullptr;
    mFirstOnView = false;
  }
  mView->RunLent([&] { DeleteSelected(environment, nullptr); });
}

void Node_DeleteSearched::DeleteSelected(SqlEnvironment& environment, StStatementUndo* undo) {
  Table& table = ChangeTarget(mTable, "DELETE");
  if (!mCondition) mCondition = std::make_unique<WhereCondition>(mTable, mWhere);
  uint32_t count = 0;
  // The condition is inside: a stored function it calls may change tables.
  auto work = [&] {
    // A null set would mean every record: a condition that selects nothing
    // deletes nothing.
    smart_ptr<I_Set> set = ResolveWhereSet(*mCondition, nullptr);
    if (!set) return;
    count = set->get_Count();
    table.DeleteAllRecords(set);
  };
  if (undo)
    RunDeletion(*undo, table, work);
  else
    work();
  environment.mAffectedCount = count;
}

// ---- DELETE FROM name

void Node_Delete::Print(I_OStream& stream) {
  PrintTarget(stream, "Delete", mTargetName);
}

void Node_Delete::PreprocessSql(SqlEnvironment& environment) {
  mView = ViewTarget::Find(environment, mTargetName, kTriggerEvent_Delete);
  if (!mView) mTable = ResolveDeleteTarget(environment, mTargetName);
}

void Node_Delete::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  StRunningStatement running(environment);
  environment.mCountsRecords = true;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  StStatementUndo undo(mView ? nullptr : mTable.get());
  if (mView) {
    CheckViewChangePrivilege(environment, kPrivilege_Delete, u"DELETE");
    RunAsOne(undo, [&] {
      smart_ptr<Table> table = mView->Materialize(environment, true, explain);
      if (table)
        mView->RunLent([&] {
          uint32_t const count = table->get_RecordCount();
          table->DeleteAllRecords(nullptr);
          environment.mAffectedCount = count;
        });
    });
    FinishRemoval(environment, entry.get(), u"Delete simple");
    return;
  }
  CheckChangePrivilege(*mTable, kPrivilege_Delete, u"DELETE");
  Table& table = ChangeTarget(mTable, "DELETE");
  uint32_t const count = table.get_RecordCount();
  RunDeletion(undo, table, [&] { table.DeleteAllRecords(nullptr); });
  environment.mAffectedCount = count;
  FinishRemoval(environment, entry.get(), u"Delete simple");
}

// ---- TRUNCATE name

void Node_Truncate::Print(I_OStream& stream) {
  PrintTarget(stream, "Truncate", mTargetName);
}

void Node_Truncate::PreprocessSql(SqlEnvironment& environment) {
  mTable = nullptr;
  if (auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database())) {
    smart_ptr<I_View> view;
    FindTableAndView(*database, mTargetName, mTable, view);
    if (view) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for view");
  }
  mTable = ResolveDeleteTarget(environment, mTargetName);
}

void Node_Truncate::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  environment.mCountsRecords = true;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  CheckChangePrivilege(*mTable, kPrivilege_Delete, u"DELETE");
  Table& table = ChangeTarget(mTable, "TRUNCATE");
  // Refused inside a statement that still reads the table (a function or
  // trigger of it runs this): the files go at once.
  ThrowIfRunningStatementUses(*mTable);
  uint32_t const count = table.get_RecordCount();
  StStatementUndo undo(mTable.get());
  // The emptying throws the files out at once, beside the record paths
  // that note what goes: the records are noted first.
  if (ChangeJournal* journal = ChangeJournal::Current()) NoteEveryRecord(*journal, table);
  try {
    RunAsOne(undo, [&] { table.Truncate(); });
  } catch (xOSFileError const& error) {
    // A file that refused a write left the table half emptied, its files
    // thrown out in part, which no undo gives back. Refusing commits until
    // the database is opened again lets the rollback journal give back the
    // last commit's state.
    RefuseCommitsAfterFileFailure(table.get_DatabasePtr(), error);
    throw;
  }
  environment.mAffectedCount = count;
  FinishRemoval(environment, entry.get(), u"Truncate");
}

}  // namespace tqr::zsql
