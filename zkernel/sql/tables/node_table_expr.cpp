#include "zkernel/sql/tables/node_table_expr.h"

#include <array>
#include <cstddef>
#include <memory_resource>
#include <typeinfo>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_join.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sets/array_set.h"

namespace tqr::zsql {

namespace {

// 0 for a table of no database.
uint64_t SchemaStampOfTable(Table const* table) {
  I_DatabaseEx* database = table ? table->get_DatabaseEx() : nullptr;
  return database ? database->get_SchemaChangesCounter(true) : 0;
}

}  // namespace

// The rows of a result table are what the table expression's condition
// selects; the plan the condition built at its first resolution is reused.
// The node and its result tables share it: the node sets the order the
// statement sorts the rows in before each resolution. A statement run from
// text makes one each time, and makes it with its counts in one pooled block.
struct Node_TableExpr::Filter final : I_FilterResolver {
  Filter(smart_ptr<I_Table> table, smart_ptr<I_ENode> where)
      : condition(std::move(table), std::move(where)) {}
  smart_ptr<I_Set> Resolve(I_ENode*, void* context) override {
    auto* explain = static_cast<Node_Explain*>(context);
    lastOrder = FilterOrder();
    if (!sortWish.field) return ResolveWhereSet(condition, explain, recordsWanted);
    smart_ptr<I_RowSet> rows;
    if (ResolveWhereInSortOrder(condition, rows, explain, sortWish.field, sortWish.ascending))
      lastOrder = sortWish;
    return rows ? rows->get_Set() : nullptr;
  }
  FilterOrder get_LastOrder() const override { return lastOrder; }

  WhereCondition condition;
  FilterOrder sortWish;
  FilterOrder lastOrder;
  uint32_t recordsWanted = 0;
};

Node_TableExpr::Node_TableExpr(bool fromDistinct, smart_ptr<TableRefArray> from, smart_ptr<I_ENode> where,
                               smart_ptr<ArrayOfENodes> groupBy, smart_ptr<I_ENode> having)
    : mFromDistinct(fromDistinct),
      mFrom(std::move(from)),
      mWhere(std::move(where)),
      mGroupBy(std::move(groupBy)),
      mHaving(std::move(having)) {
  if (!mFrom) mFrom = new TableRefArray();
}

Node_TableExpr::Node_TableExpr(Node_TableExpr const& other)
    : I_Unknown(other),
      SqlNode(other),
      mFromDistinct(other.mFromDistinct),
      mRollup(other.mRollup),
      mSelectDistinct(other.mSelectDistinct) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  mFrom = new TableRefArray(other.mFrom->get_Count());
  for (uint32_t i = 1; i <= other.mFrom->get_Count(); ++i) {
    smart_ptr<Node_TableRef> item;
    registries.CloneParsedNode(item, other.mFrom->get_ItemAt(i).get());
    mFrom->AddItem(std::move(item));
  }
  registries.CloneNode(mWhere, other.mWhere.get());
  registries.CloneNode(mHaving, other.mHaving.get());
  if (other.mGroupBy) {
    mGroupBy = new ArrayOfENodes(other.mGroupBy->get_Count());
    for (uint32_t i = 1; i <= other.mGroupBy->get_Count(); ++i) {
      smart_ptr<I_ENode> item;
      registries.CloneNode(item, other.mGroupBy->get_ItemAt(i).get());
      mGroupBy->AddItem(std::move(item));
    }
  }
}

Node_TableExpr::~Node_TableExpr() {
  DropKeptCursor();
}

smart_ptr<I_Node> Node_TableExpr::Clone() const {
  return new Node_TableExpr(*this);
}

void Node_TableExpr::Print(I_OStream& stream) {
  PrintNodeText(stream, "TableExpr");
  stream.IndentRight();
  auto clause = [&](char const* title, auto&& body) {
    PrintNodeText(stream, title);
    stream.IndentRight();
    body();
    stream.IndentLeft();
  };
  if (mFrom && mFrom->get_Count() > 0)
    clause("FROM", [&] {
      for (uint32_t i = 1; i <= mFrom->get_Count(); ++i) {
        if (Node_TableRef* item = mFrom->get_ItemAt(i).get())
          item->Print(stream);
        else
          PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.");
      }
    });
  if (mWhere) clause("WHERE", [&] { PrintParsedNode(stream, mWhere.get()); });
  if (mGroupBy)
    clause("GROUP BY", [&] {
      for (uint32_t i = 1; i <= mGroupBy->get_Count(); ++i)
        PrintParsedNode(stream, mGroupBy->get_ItemAt(i).get());
    });
  if (mHaving) clause("HAVING", [&] { PrintParsedNode(stream, mHaving.get()); });
  stream.IndentLeft();
}

void Node_TableExpr::PreprocessSql(SqlEnvironment& environment) {
  PrepareFromList(environment);
  PrepareWhere(environment);
}

void Node_TableExpr::PrepareFromList(SqlEnvironment& environment) {
  mMayKeepCursor = false;
  DropKeptCursor();
  mJoin = nullptr;
  uint32_t const count = mFrom->get_Count();
  for (uint32_t i = 1; i <= count; ++i) {
    // A join in parentheses is the join itself.
    if (smart_ptr<Node_Table_Join> nested = Node_Table_Join::NestedJoinOf(mFrom->get_ItemAt(i).get()))
      mFrom->get_ItemAt(i) = smart_ptr<Node_TableRef>(nested.get());
    Node_TableRef* item = mFrom->get_ItemAt(i).get();
    if (!item) continue;
    auto* join = ExactCast<Node_Table_Join>(item);
    // A written JOIN may not stand in a comma list.
    if (join && count > 1) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Mixed join-condition");
    item->PreprocessSql(environment);
    if (join) mJoin = smart_ptr<Node_Table_Join>(join);
  }
}

void Node_TableExpr::PrepareWhere(SqlEnvironment& environment) {
  mFilter = nullptr;
  if (mWhere) {
    if (mWhere->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    if (mWhere->get_HasWindowFunction()) throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
    if (smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment)) mWhere = std::move(replacement);
  }
  if (mFrom->get_Count() > 1) JoinFromList(environment, ExtractJoinConditions(environment));
  if (mJoin && mWhere) PushWhereBelowJoin(environment);
}

void Node_TableExpr::ResetCachedResults() {
  if (mWhere) mWhere->Reset();
  if (mHaving) mHaving->Reset();
  if (mJoinedCondition) mJoinedCondition->Reset();
  for (smart_ptr<I_ENode> const& condition : mTableConditions)
    if (condition) condition->Reset();
}

void Node_TableExpr::put_SortWish(I_Field const* field, bool ascending) {
  mSortField = field;
  mSortAscending = ascending;
}

Node_Table_NonJoin* Node_TableExpr::get_SingleItem() const {
  // Asked several times a statement: the final class is known by its exact type.
  Node_TableRef* item = mFrom->get_Count() == 1 ? mFrom->get_ItemAt(1).get() : nullptr;
  return item && typeid(*item) == typeid(Node_Table_NonJoin) ? static_cast<Node_Table_NonJoin*>(item)
                                                             : nullptr;
}

uint64_t Node_TableExpr::SchemaStampOf(SqlEnvironment const& environment) const {
  I_DatabaseEx* database =
      environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr;
  return database ? database->get_SchemaChangesCounter(true) : 0;
}

uint64_t Node_TableExpr::SourceSchemaStamp() const {
  Node_Table_NonJoin* item = get_SingleItem();
  return SchemaStampOfTable(item ? ExactFirstCast<Table>(item->mTable.get()) : nullptr);
}

bool Node_TableExpr::CanKeepCursor(SqlEnvironment const& environment, Node_Explain const* explain) const {
  // What EXPLAIN times belongs to one run; rows of a query in FROM are that
  // run's own.
  if (!mMayKeepCursor || explain || mJoin || !environment.mSqlDatabase || environment.mRunsOnce ||
      environment.mNoSelection)
    return false;
  Node_Table_NonJoin* item = get_SingleItem();
  return item && !item->mDerived;
}

void Node_TableExpr::DropKeptCursor() {
  if (!mKeptCursor) return;
  smart_ptr<Cursor> cursor = std::move(mKeptCursor);
  mKeptTable = nullptr;
  cursor->put_KeptForRerun(false);
}

bool Node_TableExpr::RerunKeptCursor(SqlEnvironment& environment, Node_Explain* explain) {
  // The environment's reference of the last run goes first: a cursor that
  // only this node holds then rests, its locks freed.
  if (environment.mResultCursor.get() == static_cast<I_Cursor*>(mKeptCursor.get()))
    environment.mResultCursor = nullptr;
  Cursor& cursor = *mKeptCursor;
  // A client cursor never locks for writing: it was made so.
  ELockType const lockType =
      environment.mCursorLocation == kCursor_Client && environment.mLockType == kLock_ReadWrite
          ? kLock_ReadOnly
          : environment.mLockType;
  bool const fits =
      CanKeepCursor(environment, explain) && cursor.get_IsResting() &&
      cursor.get_SqlDatabase() == environment.mSqlDatabase &&
      cursor.get_Location() == environment.mCursorLocation && cursor.get_LockType() == lockType &&
      cursor.get_Direction() == environment.mCursorDirection && SchemaStampOf(environment) == mKeptStamp;
  Table_Indirect* table = mKeptTable.get();
  // The kept table is compared as the object it is, without a cast at each rerun.
  bool const same = table ? cursor.get_ResultTable() == static_cast<I_TableEx*>(table)
                          : dynamic_cast<Table_Indirect*>(cursor.get_ResultTable()) == nullptr;
  // The plan finds the rows on the schema its source had when it was made;
  // the kept table's base is that source, asked without looking it up again.
  bool const planned =
      !mFilter || (table && SchemaStampOfTable(table->get_BaseTable().get()) == mConditionStamp);
  if (!fits || !same || !planned || !cursor.WakeForRerun()) {
    DropKeptCursor();
    return false;
  }
  // Held while the filter runs: should its expressions run this node again,
  // that run drops what is kept, and the cursor and its table stay for this one.
  smart_ptr<I_Cursor> woken(mKeptCursor.get());
  try {
    if (mFilter) {
      mFilter->sortWish = FilterOrder{mSortField, mSortAscending};
      mFilter->recordsWanted = mRecordsWanted;
    }
    table->put_Filter(mWhere, explain);
  } catch (...) {
    DropKeptCursor();
    throw;
  }
  environment.mResultCursor = std::move(woken);
  return true;
}

void Node_TableExpr::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  if (mSelectList && mSelectList->mHasAggregate)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Aggregate functions over a table");
  if (mKeptCursor && RerunKeptCursor(environment, explain)) return;
  // A plan made on another schema may name indexes and fields that went.
  if (mFilter && SourceSchemaStamp() != mConditionStamp) mFilter = nullptr;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<Table_Indirect> table =
      mJoin ? BuildJoinTable(environment, entry.get()) : BuildSingleSourceTable(environment, explain);
  if (entry) {
    entry->mRows = table ? table->get_RecordCount() : 0;
    entry->mHasRows = true;
    entry->Finish(String(u"Single Table Without GROUP BY"));
  }
  if (!table) {
    environment.mResultCursor = nullptr;
    return;
  }
  smart_ptr<Cursor> cursor(new Cursor(environment.mSqlDatabase, smart_ptr<I_Table>(table.get()),
                                      environment.mCursorLocation, environment.mLockType,
                                      environment.mCursorDirection, environment.mQueryText,
                                      smart_ptr<Node_Explain>(explain)));
  environment.mResultCursor = smart_ptr<I_Cursor>(cursor.get());
  if (Node_Table_NonJoin* item = get_SingleItem()) item->put_DerivedShownBy(environment.mResultCursor);
  if (mJoin)
    for (smart_ptr<Node_Table_NonJoin> const& operand : mJoin->get_Operands())
      operand->put_DerivedShownBy(environment.mResultCursor);
  if (CanKeepCursor(environment, explain)) {
    cursor->put_KeptForRerun(true);
    mKeptCursor = std::move(cursor);
    mKeptTable = table;
    mKeptStamp = SchemaStampOf(environment);
  }
}

smart_ptr<Table_Indirect> Node_TableExpr::BuildSingleSourceTable(SqlEnvironment& environment,
                                                                 Node_Explain* explain) {
  Node_Table_NonJoin* item = get_SingleItem();
  if (!item || !item->mTable) return nullptr;
  // A query in FROM gives this run's rows.
  item->Execute(environment, explain);
  smart_ptr<Table> source(ExactFirstCast<Table>(item->mTable.get()));
  if (!source) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A FROM item over this kind of table");
  smart_ptr<Table_Indirect> result = MakeResultTable(environment, source, explain);
  if (!item->mAlias.isEmpty()) result->put_Label(item->mAlias);
  return result;
}

void Node_TableExpr::RefreshSingleItem(SqlEnvironment& environment, Node_Explain* explain) {
  if (mJoin) return;
  if (Node_Table_NonJoin* item = get_SingleItem()) item->Execute(environment, explain);
}

smart_ptr<Table_Indirect> Node_TableExpr::BuildSourceRows(SqlEnvironment& environment,
                                                          Node_Explain* explain) {
  if (mJoin) return BuildJoinTable(environment, explain, false);
  Node_Table_NonJoin* item = get_SingleItem();
  if (!item || !item->mTable) return nullptr;
  smart_ptr<Table> source(ExactFirstCast<Table>(item->mTable.get()));
  if (!source) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A FROM item over this kind of table");
  return MakeResultTable(environment, source, explain, false);
}

smart_ptr<I_Set> Node_TableExpr::FindSourceRecords(SqlEnvironment& environment, Node_Explain* explain,
                                                   Table*& base) {
  base = nullptr;
  if (mJoin || !mWhere || environment.mNoSelection) return nullptr;
  Node_Table_NonJoin* item = get_SingleItem();
  if (!item || !item->mTable || item->mDerived) return nullptr;
  // A table over an indirect one keeps the inner table's order: its rows
  // are made by the table.
  Table* source = ExactFirstCast<Table>(item->mTable.get());
  if (!source || dynamic_cast<Table_Indirect*>(source)) return nullptr;
  ReadyFilter(*source);
  smart_ptr<I_Set> found = mFilter->Resolve(mWhere.get(), explain);
  base = source;
  return found ? found : smart_ptr<I_Set>(new ArraySet(0));
}

void Node_TableExpr::ReadyFilter(Table& source) {
  // A plan made on another schema may name indexes and fields that went.
  if (mFilter && SourceSchemaStamp() != mConditionStamp) mFilter = nullptr;
  if (!mFilter) {
    mFilter = std::allocate_shared<Filter>(PooledAllocator<Filter>(), smart_ptr<I_Table>(&source), mWhere);
    mConditionStamp = SourceSchemaStamp();
  }
  mFilter->sortWish = FilterOrder{mSortField, mSortAscending};
  mFilter->recordsWanted = mRecordsWanted;
}

smart_ptr<Table_Indirect> Node_TableExpr::MakeResultTable(SqlEnvironment const& environment,
                                                          smart_ptr<Table> source, Node_Explain* explain,
                                                          bool withColumns) {
  smart_ptr<Table_Indirect> result;
  // A select list of plain columns takes the table the last run of the same
  // columns left, and spares making them again. The list of them is kept in
  // room on the stack: a run of a short select list makes no heap block.
  constexpr std::size_t kColumnsInPlace = 16;
  alignas(ShownColumn) std::array<std::byte, kColumnsInPlace * sizeof(ShownColumn)> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  std::pmr::vector<ShownColumn> columns(&arena);
  bool const plain = mSelectList && withColumns && mSelectList->NamePlainColumns(columns);
  if (plain) result = Table_Indirect::TakeSpare(*source, columns);
  if (!result) {
    I_DatabaseEx* database = source->get_DatabaseEx();
    int32_t const id = database ? database->GetNextTableID(true) : -1;
    result = new Table_Indirect(source, String(), id, kTableStorage_ArraySet);
    if (plain)
      for (ShownColumn const& column : columns) result->AddField(column.field, column.name, 0);
    else if (mSelectList && withColumns)
      mSelectList->AddColumnsToTable(*result);
  }
  if (environment.mNoSelection) {
    result->put_Filter(nullptr, explain, true);
    return result;
  }
  if (mWhere) {
    ReadyFilter(*source);
    result->put_FilterResolver(mFilter);
  }
  result->put_Filter(mWhere, explain);
  return result;
}

}  // namespace tqr::zsql
