#include "zkernel/sql/changes/node_delete.h"

#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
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

// The records a deletion takes, kept while they may have to come back
// (KeepDeletedRecords).
class DeletedRecords {
 public:
  void Save(Table& table, smart_ptr<I_Set> const& set) {
    mSaved.clear();
    mTable = smart_ptr<I_Table>(&table);
    if (!KeepDeletedRecords(table)) return;
    for (uint32_t id : Table::IDsOf(set ? set : table.SelectAllRecordIDs()))
      if (table.get_RecordExists(id)) mSaved.push_back(SaveRecord(table, id));
  }
  // After a failure, first what the statements nested in this one changed.
  void PutBack() {
    StStatementUndo::UndoNestedOfCurrent();
    Restore(mTable, mSaved);
    mSaved.clear();
  }
  StStatementUndo::Step TakeUndo() {
    if (mSaved.empty()) return {};
    return [table = mTable, saved = std::move(mSaved)] { Restore(table, saved); };
  }

 private:
  static void Restore(smart_ptr<I_Table> const& target, std::vector<SavedRecord> const& saved) {
    auto* table = dynamic_cast<Table*>(target.get());
    if (!table) return;
    // In the order they went, so that ids come back in ascending order as
    // the storage would have given them.
    for (SavedRecord const& record : saved) PutBackRecord(*table, record);
  }

  smart_ptr<I_Table> mTable;
  std::vector<SavedRecord> mSaved;
};

// Runs a deletion of the set's records (null: all) so that a failure leaves
// the table as it was, and hands the undo to an enclosing statement.
template <class Work>
void DeleteAsOne(StStatementUndo& undo, Table* table, smart_ptr<I_Set> const& set, Work work) {
  DeletedRecords deleted;
  if (table) deleted.Save(*table, set);
  try {
    work();
  } catch (...) {
    deleted.PutBack();
    throw;
  }
  undo.Commit(undo.get_IsNested() ? deleted.TakeUndo() : StStatementUndo::Step());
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
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  StStatementUndo undo;
  if (mView) {
    CheckViewChangePrivilege(environment, kPrivilege_Delete, u"DELETE");
    DeleteAsOne(undo, nullptr, nullptr, [&] { ExecuteOnView(environment, explain); });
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
  smart_ptr<I_RowSet> rows;
  ResolveWhere(*mCondition, rows, nullptr);
  // A null set would mean every record: a condition that selects nothing
  // deletes nothing.
  smart_ptr<I_Set> set = rows ? rows->get_Set() : nullptr;
  uint32_t count = 0;
  if (set) {
    count = set->get_Count();
    if (undo)
      DeleteAsOne(*undo, &table, set, [&] { table.DeleteAllRecords(set); });
    else
      table.DeleteAllRecords(set);
  } else if (undo) {
    undo->Commit({});
  }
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
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  StStatementUndo undo;
  if (mView) {
    CheckViewChangePrivilege(environment, kPrivilege_Delete, u"DELETE");
    DeleteAsOne(undo, nullptr, nullptr, [&] {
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
  DeleteAsOne(undo, &table, nullptr, [&] { table.DeleteAllRecords(nullptr); });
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
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  CheckChangePrivilege(*mTable, kPrivilege_Delete, u"DELETE");
  Table& table = ChangeTarget(mTable, "TRUNCATE");
  uint32_t const count = table.get_RecordCount();
  StStatementUndo undo;
  DeleteAsOne(undo, &table, nullptr, [&] { table.Truncate(); });
  environment.mAffectedCount = count;
  FinishRemoval(environment, entry.get(), u"Truncate");
}

}  // namespace tqr::zsql
