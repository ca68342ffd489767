#include "zkernel/sql/queries/node_query_select.h"

#include <typeinfo>

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/queries/pivot.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {
// The FROM part is asked for several times a statement: its final class is
// known by its exact type, as a cast searches the node's whole class tree.
Node_TableExpr* SelectsTableExpr(I_SqlNode* node) {
  return node && typeid(*node) == typeid(Node_TableExpr) ? static_cast<Node_TableExpr*>(node) : nullptr;
}
}  // namespace

Node_QuerySelect::Node_QuerySelect(smart_ptr<Node_SelectList> selectList, smart_ptr<I_SqlNode> tableExpr,
                                   smart_ptr<I_Unknown> resultTarget, smart_ptr<VariableName_List> intoNames,
                                   bool all)
    : mAll(all),
      mSelectList(std::move(selectList)),
      mTableExpr(std::move(tableExpr)),
      mResultTarget(std::move(resultTarget)),
      mIntoNames(std::move(intoNames)) {}

Node_QuerySelect::Node_QuerySelect(Node_QuerySelect const& other)
    : I_Unknown(other),
      Node_QueryExpr(other),
      mAll(other.mAll),
      mPivotFlag(other.mPivotFlag),
      mIntoNames(other.mIntoNames) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mSelectList, other.mSelectList.get());
  if (other.mTableExpr) mTableExpr = other.mTableExpr->CloneSqlNode();
  registries.CloneParsedNode(mWindowClause, other.mWindowClause.get());
}

smart_ptr<I_Node> Node_QuerySelect::Clone() const {
  return new Node_QuerySelect(*this);
}

uint16_t Node_QuerySelect::get_ColumnCount() const {
  return mSelectList ? static_cast<uint16_t>(mSelectList->get_Count()) : 0;
}

void Node_QuerySelect::ResetCachedResults() {
  if (mTableExpr) mTableExpr->ResetCachedResults();
}

void Node_QuerySelect::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "QuerySelect");
  stream.IndentRight();
  PrintNodeValueIfSet(stream, mAll ? 1 : 0, "mAll");
  PrintNodeValueIfSet(stream, mPivotFlag ? 1 : 0, "mPivotFlag");
  if (mSelectList) mSelectList->Print(stream);
  PrintParsedNode(stream, mTableExpr.get());
  if (mIntoNames) mIntoNames->Print(stream);
  stream.IndentLeft();
}

void Node_QuerySelect::DoPreprocessSql(SqlEnvironment& environment) {
  environment.mResultTarget = mResultTarget;
  auto* tableExpr = SelectsTableExpr(mTableExpr.get());
  if (mTableExpr && !tableExpr) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FROM");
  if (mPivotFlag && tableExpr && mSelectList) RewritePivot(*tableExpr, *mSelectList);
  // The FROM tables come first: the select list and WHERE name their fields.
  if (tableExpr) {
    tableExpr->mSelectDistinct = !mAll;
    tableExpr->PrepareFromList(environment);
  }
  if (mSelectList) mSelectList->PreprocessSql(environment);
  PrepareWindows(environment, tableExpr);
  mGrouping = nullptr;
  if (tableExpr && !GroupingExecutor::IsGrouped(*tableExpr, mSelectList.get()))
    GroupingExecutor::MoveHavingIntoWhere(*tableExpr);
  if (tableExpr) {
    tableExpr->PrepareWhere(environment);
    tableExpr->mSelectList = mSelectList;
  }
  if (mSelectList &&
      (tableExpr ? GroupingExecutor::IsGrouped(*tableExpr, mSelectList.get()) : mSelectList->mHasAggregate)) {
    mGrouping = std::make_unique<GroupingExecutor>();
    mGrouping->Prepare(environment, tableExpr, *mSelectList);
    mGrouping->PrepareOrderBy(mOrderBy.get(), *mSelectList, !mAll);
  }
  mIntoVariables = nullptr;
  if (mIntoNames) mIntoVariables = FindVariables(environment, mIntoNames->get_Names());
  if (!tableExpr && !mGrouping) {
    BuildRowWithoutFrom();
    CheckWrittenColumnNames(mNamesWithoutFrom, environment.mViewRefusingRepeatedNames);
  }
}

void Node_QuerySelect::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  Node_QueryExpr::Execute(environment, explain);
  // Rows over tables are shaped (ORDER BY, LIMIT) before the variables take
  // the one row; grouped rows took it with their cursor.
  if (mTableExpr && !mGrouping && mIntoVariables && environment.mResultCursor) AssignInto(environment);
  // A kept cursor rests once its caller lets it go: this node holds no
  // reference of its own.
  auto* tableExpr = SelectsTableExpr(mTableExpr.get());
  if (tableExpr && tableExpr->mMayKeepCursor) mResult = nullptr;
}

void Node_QuerySelect::KeepResultForReruns() {
  auto* tableExpr = SelectsTableExpr(mTableExpr.get());
  if (!tableExpr) return;
  // A window marks its columns; INTO and a result target read the rows
  // themselves: those make their result anew. DISTINCT removes the repeats
  // of each run's rows again, and sorts them again with ORDER BY.
  bool plain = !mGrouping && !mPivotFlag && !mIntoNames && !mResultTarget && mWindowSpecs.empty() &&
               !(mSelectList && mSelectList->mHasWindow);
  // A column whose value is drawn anew at each evaluation (a subquery, a
  // random number) keeps what it drew for each record: a kept table would
  // show the last run's.
  for (uint32_t i = 1; plain && mSelectList && i <= mSelectList->get_Count(); ++i)
    if (auto* element = ExactCast<SelectList_Elem_Expr>(mSelectList->get_Element(i)))
      plain = !element->mExpression || element->mExpression->get_Stability() != kStability_PerEvaluation;
  tableExpr->mMayKeepCursor = plain;
}

void Node_QuerySelect::BuildRowWithoutFrom() {
  smart_ptr<ArrayOfENodes> row(new ArrayOfENodes());
  mNamesWithoutFrom.clear();
  for (uint32_t i = 1; mSelectList && i <= mSelectList->get_Count(); ++i) {
    // Only expressions give a column: a star without tables names none.
    auto* element = dynamic_cast<SelectList_Elem_Expr*>(mSelectList->get_Element(i));
    if (!element || !element->mExpression) continue;
    row->AddItem(element->mExpression);
    mNamesWithoutFrom.push_back(element->get_AliasName());
  }
  mRowWithoutFrom = new ArrayOfENodeRows(1);
  mRowWithoutFrom->AddItem(std::move(row));
}

ArrayOfENodeRows* Node_QuerySelect::get_MemoryRows() {
  if (mGrouping) return mGroupedRows.get();
  return mTableExpr ? nullptr : mRowWithoutFrom.get();
}

void Node_QuerySelect::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  if (auto* tableExpr = SelectsTableExpr(mTableExpr.get()))
    tableExpr->put_RecordsWanted(RecordsDecidingPresence());
  if (mGrouping) {
    mGroupedRows = mGrouping->Execute(environment, SelectsTableExpr(mTableExpr.get()), explain);
    return;
  }
  if (auto* tableExpr = SelectsTableExpr(mTableExpr.get())) {
    bool ascending = true;
    I_Field const* field = SoleSortField(ascending);
    tableExpr->put_SortWish(field, ascending);
  }
  if (mTableExpr) mTableExpr->Execute(environment, explain);
  ArrangeWindowSpecs(mWindowSpecs, environment.mResultCursor.get());
}

uint32_t Node_QuerySelect::RecordsDecidingPresence() const {
  // Groups, windows and a pivot are made of every row. Past an OFFSET,
  // DISTINCT needs as many distinct rows, not rows.
  if (!mOnlyPresenceRead || mGrouping || mPivotFlag || !mWindowSpecs.empty() ||
      (mSelectList && mSelectList->mHasWindow) || mLimitRows == 0 || mLimitOffset < 0 ||
      (!mAll && mLimitOffset != 0))
    return 0;
  return static_cast<uint32_t>(mLimitOffset) + 1;
}

I_Field const* Node_QuerySelect::SoleSortField(bool& ascending) const {
  if (!mSortOrder || mDeferOrderBy || !mAll || mPivotFlag || !mWindowSpecs.empty() ||
      (mSelectList && mSelectList->mHasWindow))
    return nullptr;
  if (mSortOrder->GetSortItemCount() != 1 || !mSortOrder->mComputed.empty()) return nullptr;
  SortItem const& item = mSortOrder->GetSortItem(1);
  ascending = item.mAscending;
  if (item.mpIndex) return nullptr;
  // A field that is no result column; after a run the item of a result
  // column points at that run's column, so the select list tells its field.
  if (item.mFieldIndex == 0) return item.mpField;
  if (!mSelectList || item.mFieldIndex > mSelectList->get_Count()) return nullptr;
  // Each element before it one column, so that the position is the element's.
  for (uint32_t i = 1; i < item.mFieldIndex; ++i)
    if (!ExactCast<SelectList_Elem_Expr>(mSelectList->get_Element(i))) return nullptr;
  auto* element = ExactCast<SelectList_Elem_Expr>(mSelectList->get_Element(item.mFieldIndex));
  return element ? element->get_PlainField() : nullptr;
}

void Node_QuerySelect::PrepareWindows(SqlEnvironment& environment, Node_TableExpr* tableExpr) {
  mWindowSpecs.clear();
  if (mWindowClause) mWindowClause->PreprocessSql(environment);
  if (!mSelectList || !mSelectList->mHasWindow) return;
  // Window functions compute over the rows of the result, which a grouped
  // query has only after its groups.
  if (mSelectList->mHasAggregate || (tableExpr && GroupingExecutor::IsGrouped(*tableExpr, mSelectList.get())))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "WINDOW functions over GROUP BY result");
  if (!tableExpr) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "WINDOW functions without FROM");
  mWindowSpecs = CollectWindowSpecs(*mSelectList, mWindowClause.get(), environment);
}

void Node_QuerySelect::MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                        Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  if (mGrouping)
    environment.mResultCursor = MakeCursorOnRows(environment, mGrouping->DropHiddenColumns(std::move(rows)),
                                                 mGrouping->get_ColumnNames(), mGrouping->get_ShapeRow());
  else
    environment.mResultCursor =
        MakeCursorOnRows(environment, std::move(rows), mNamesWithoutFrom, mRowWithoutFrom->get_ItemAt(1));
  if (mIntoVariables) AssignInto(environment);
  if (entry) {
    entry->mRows = RecordCountOf(environment.mResultCursor.get());
    entry->mHasRows = true;
    entry->Finish(String(u"SIMPLE SELECT"));
  }
}

void Node_QuerySelect::AssignInto(SqlEnvironment& environment) {
  I_Cursor& cursor = *environment.mResultCursor;
  cursor.FirstRecord();
  CheckTargetCardinality(cursor, *mIntoVariables, true);
  AssignRowToVariables(cursor, *mIntoVariables);
}

void Node_QuerySelect::PostProcessResult(Table_Indirect& table, Node_Explain* explain) {
  if (mSortOrder) table.put_SortOrder(mSortOrder);
  if (mAll) return;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  table.put_Distinct(true);
  table.RemoveDuplicates();
  if (entry) {
    entry->mRows = table.get_RecordCount();
    entry->mHasRows = true;
    entry->Finish(String(u"DISTINCT"));
  }
}

}  // namespace tqr::zsql
