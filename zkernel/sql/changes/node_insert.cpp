#include "zkernel/sql/changes/node_insert.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_Insert::Node_Insert(String targetName, smart_ptr<Node_Insert_Action> action)
    : mTargetName(std::move(targetName)), mAction(std::move(action)) {}

Node_Insert::Node_Insert(Node_Insert const& other)
    : I_Unknown(other), SqlNode(other), mTargetName(other.mTargetName), mIntoNames(other.mIntoNames) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mAction, other.mAction.get());
  registries.CloneParsedNode(mReturning, other.mReturning.get());
}

smart_ptr<I_Node> Node_Insert::Clone() const {
  return new Node_Insert(*this);
}

void Node_Insert::Print(I_OStream& stream) {
  PrintNodeText(stream, "Insert_Into_Table");
  stream.IndentRight();
  if (!mTargetName.isEmpty()) PrintNodeText(stream, mTargetName);
  if (mAction) mAction->Print(stream);
  if (mReturning) mReturning->Print(stream);
  if (mIntoNames) mIntoNames->Print(stream);
  stream.IndentLeft();
}

void Node_Insert::PreprocessSql(SqlEnvironment& environment) {
  RefuseTargetView(environment);
  mView = ViewTarget::Find(environment, mTargetName, kTriggerEvent_Insert);
  if (mView) {
    if (mReturning)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RETURNING clause with INSERT into a view");
    if (mIntoNames) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RETURNING - empty SelectList");
    mFirstOnView = true;
    return;
  }
  smart_ptr<I_View> view;
  ResolveTableOrView(String(), environment, mTargetName, mTable, view);
  if (view) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "INSERT into a view");
  if (!mTable) throw xTableError(ERR_TABLE_NOT_FOUND, mTargetName.c_str());
  mAction->mTable = mTable;
  mAction->PreprocessSql(environment);
  mAction->DetectBlobTargets();
  PrepareReturning(environment);
}

void Node_Insert::PrepareReturning(SqlEnvironment& environment) {
  mIntoVariables = nullptr;
  if (!mReturning) {
    if (mIntoNames) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RETURNING - empty SelectList");
    return;
  }
  if (mReturning->get_Count() == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "empty RETURNING clause");
  // The list names the target's columns alone, whatever tables a source
  // query brought into the statement.
  SqlEnvironment target(environment);
  target.get_Tables().Clear();
  target.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable)));
  mReturning->PreprocessSql(target);
  if (mReturning->mHasAggregate)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RETURNING aggregation function");
  if (!mIntoNames) return;
  mIntoVariables = FindVariables(environment, mIntoNames->get_Names());
  uint32_t columns = 0;
  for (uint32_t i = 1; i <= mReturning->get_Count(); ++i) {
    SelectList_Elem* element = mReturning->get_Element(i);
    if (!element) continue;
    if (element->get_Kind() == SelectList_Elem::kKindStar)
      columns += mTable->get_FieldCount();
    else if (element->get_Kind() == SelectList_Elem::kKindDoubleStar)
      columns += mTable->get_FieldCount() + 2u;
    else
      columns += 1;
  }
  const uint32_t names = static_cast<uint32_t>(mIntoNames->get_Names().size());
  if (names > columns) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  if (names < columns) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
}

void Node_Insert::ExecuteOnView(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Table> table = mView->Materialize(environment, false, explain);
  if (!table) return;
  if (mFirstOnView) {
    // The view keeps its table: the rows are bound to it once.
    mTable = smart_ptr<I_Table>(table.get());
    mAction->mTable = mTable;
    mAction->PreprocessSql(environment);
    mAction->DetectBlobTargets();
    mFirstOnView = false;
  }
  mView->RunLent([&] { mAction->Execute(environment, explain); });
}

void Node_Insert::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  StRunningStatement running(environment);
  environment.mCountsRecords = true;
  StStatementUndo undo(mView ? nullptr : mTable.get());
  if (mView) {
    try {
      ExecuteOnView(environment, explain);
    } catch (...) {
      undo.Undo();
      throw;
    }
    undo.Commit();
    return;
  }
  mAction->BeginRun();
  const uint32_t counted = environment.mAffectedCount;
  try {
    if (mReturning)
      ExecuteReturning(environment, explain);
    else
      mAction->Execute(environment, explain);
  } catch (...) {
    undo.Undo();
    mAction->UndoRun();
    try {
      ClearRecordBuffer(*mTable);
    } catch (xException const&) {
      // The statement's own error is the one the user hears; what the
      // clearing left half done is not committed.
      if (auto* table = dynamic_cast<Table*>(mTable.get())) RefuseCommitsOf(table->get_DatabasePtr());
    }
    environment.mAffectedCount = counted;
    throw;
  }
  undo.Commit();
}

void Node_Insert::ExecuteReturning(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<ArraySet> added = mAction->ExecuteCollecting(environment, explain);
  smart_ptr<Table> base(dynamic_cast<Table*>(mTable.get()));
  if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "RETURNING from this kind of table");
  I_DatabaseEx* database = base->get_DatabaseEx();
  smart_ptr<Table_Indirect> rows(new Table_Indirect(
      base, String(), database ? database->GetNextTableID(true) : -1, kTableStorage_ArraySet));
  mReturning->AddColumnsToTable(*rows);
  smart_ptr<I_Storage> storage = rows->get_Storage();
  dynamic_cast<TableStorage_ArraySet&>(*storage).put_SelectionArray(
      added ? added : smart_ptr<ArraySet>(new ArraySet(0)));
  smart_ptr<Cursor> cursor(new Cursor(environment.mSqlDatabase, smart_ptr<I_Table>(rows.get()),
                                      environment.mCursorLocation, environment.mLockType,
                                      environment.mCursorDirection, environment.mQueryText));
  cursor->Init();
  if (mIntoVariables) {
    // The last record added is the one the variables take.
    cursor->LastRecord();
    AssignRowToVariables(*cursor, *mIntoVariables);
    return;
  }
  cursor->FirstRecord();
  environment.mResultCursor = smart_ptr<I_Cursor>(cursor.get());
}

}  // namespace tqr::zsql
