#include "zkernel/sql/queries/node_query_expr.h"

#include <utility>
#include <vector>

#include "zkernel/access/sorting/sort_first_rows.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_QueryExpr::Node_QueryExpr(Node_QueryExpr const& other)
    : I_Unknown(other),
      SqlNode(other),
      mLimitRows(other.mLimitRows),
      mLimitOffset(other.mLimitOffset),
      mDeferOrderBy(other.mDeferOrderBy) {
  mOrderBy = CloneOrderByList(other.mOrderBy.get());
}

void Node_QueryExpr::Print(I_OStream& stream) {
  PrintNodeText(stream, "Query");
  stream.IndentRight();
  PrintBody(stream);
  if (mOrderBy)
    for (uint32_t i = 1; i <= mOrderBy->get_Count(); ++i) {
      Node_Select_OrderBy_Elem* element = mOrderBy->get_ItemAt(i).get();
      if (element)
        element->Print(stream);
      else
        PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.");
    }
  if (mLimitRows != -1) PrintNodeValue(stream, mLimitRows, "LimitRows");
  PrintNodeValueIfSet(stream, mLimitOffset, "LimitOffset");
  stream.IndentLeft();
}

void Node_QueryExpr::PreprocessSql(SqlEnvironment& environment) {
  DoPreprocessSql(environment);
  environment.mQueryExprPrepared = true;
  if (!mOrderBy) return;
  if (get_DefersOrderBy()) {
    environment.mOrderByDeferred = true;
    mDeferOrderBy = true;
    return;
  }
  mSortOrder = BuildSortOrder(*this, *mOrderBy, environment);
}

void Node_QueryExpr::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  CheckCancellation();
  // The last run's cursor is its holders' alone now: a run may refresh only
  // a cursor that nobody but the environment holds.
  mResult = nullptr;
  DoExecuteSql(environment, explain);
  CheckCancellation();
  FinishResult(environment, explain);
}

bool Node_QueryExpr::ShapesResult() const {
  // A query with no order, no cut and no DISTINCT hands its result table on
  // as its table expression left it, as most key look-ups do.
  return mDeferOrderBy || mSortOrder || mLimitRows != -1 || get_IsDistinct();
}

void Node_QueryExpr::MakeMemoryResult(SqlEnvironment&, smart_ptr<ArrayOfENodeRows>, Node_Explain*) {}

void Node_QueryExpr::PostProcessResult(Table_Indirect&, Node_Explain*) {}

void Node_QueryExpr::FinishResult(SqlEnvironment& environment, Node_Explain* explain) {
  if (ArrayOfENodeRows* rows = get_MemoryRows()) {
    // Rows in memory are shaped before their cursor is made, whoever holds
    // the query: a VALUES list or a SELECT without FROM is ordered and cut as
    // any other result.
    const bool shape =
        get_IsDistinct() || (mSortOrder && mSortOrder->GetSortItemCount() > 0) || mLimitRows != -1;
    smart_ptr<ArrayOfENodeRows> shaped(rows);
    // Only the columns wanted: no row is told.
    if (environment.mNoSelection)
      shaped = new ArrayOfENodeRows(0);
    else if (shape && !environment.mResultFinal)
      shaped = ShapeRows(*rows, {mSortOrder.get(), get_IsDistinct(), mLimitRows, mLimitOffset});
    MakeMemoryResult(environment, shaped, explain);
  } else if (environment.mResultCursor && !environment.mResultFinal && ShapesResult()) {
    smart_ptr<I_Table> table = environment.mResultCursor->get_Table();
    if (auto* indirect = ExactFirstCast<Table_Indirect>(table.get())) {
      if (!mDeferOrderBy) {
        PostProcessResult(*indirect, explain);
        ApplyOrderAndLimit(*indirect, explain);
      } else if (indirect->get_RecordCount() <= 1) {
        // One group or none: nothing to order, only LIMIT and OFFSET cut.
        if (mLimitRows != -1)
          indirect->ApplyLimit(static_cast<uint32_t>(mLimitRows), static_cast<uint32_t>(mLimitOffset));
      } else {
        // ORDER BY names the grouped result's columns: it is resolved
        // against the result table itself.
        SqlEnvironment grouped(environment.mSqlDatabase, environment.mQueryText,
                               smart_ptr<Environment::BindValues>(environment.get_BindValues()),
                               smart_ptr<I_Location>(environment.get_Location()));
        grouped.mInheritedMode = environment.mInheritedMode;
        smart_ptr<Table> base = indirect->get_BaseTable();
        String name = indirect->get_Label();
        if (name.isEmpty() && base) name = base->get_Name();
        grouped.get_Tables().AddItem(
            smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(base.get()), name)));
        mSortOrder = BuildSortOrder(*this, *mOrderBy, grouped);
        PostProcessResult(*indirect, explain);
        ApplyOrderAndLimit(*indirect, explain);
      }
    }
  }
  mResult = environment.mResultCursor;
  if (environment.mResultCursor) InitResultCursor(*environment.mResultCursor, environment.mResultFinal);
}

namespace {

// A sort item that reads a field which is no result column, or a key
// computed for the sort, points at a column added for it while the table is
// sorted; it points back at its field (or at none) afterwards, also on
// failure, so that the next run of the query (a correlated subquery, a
// statement run again) finds the field and not the column that went.
class StSortFieldsKept {
 public:
  explicit StSortFieldsKept(SortOrder* order) : mOrder(order) {
    for (uint32_t i = 1; mOrder && i <= mOrder->GetSortItemCount(); ++i) {
      SortItem const& item = mOrder->GetSortItem(i);
      if (item.mFieldIndex == 0) mKept.emplace_back(i, item.mpField);
    }
  }
  ~StSortFieldsKept() {
    for (auto const& [position, field] : mKept) mOrder->GetSortItem(position).mpField = field;
  }
  StSortFieldsKept(StSortFieldsKept const&) = delete;
  StSortFieldsKept& operator=(StSortFieldsKept const&) = delete;

 private:
  SortOrder* mOrder;
  std::vector<std::pair<uint32_t, I_Field*>> mKept;
};

}  // namespace

void Node_QueryExpr::ApplyOrderAndLimit(Table_Indirect& table, Node_Explain* explain) {
  uint32_t added = 0;
  StSortFieldsKept kept(mSortOrder.get());
  if (mSortOrder) added = BindSortOrderToTable(table, *mSortOrder);
  if (mSortOrder && !table.get_DuplicatesRemoved()) {
    smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
    // LIMIT keeps the first rows alone: the sort may list only those.
    StSortFirstRows first(mLimitRows == -1 ? 0
                                           : uint64_t{static_cast<uint32_t>(mLimitRows)} +
                                                 static_cast<uint32_t>(mLimitOffset));
    table.Sort(nullptr, mSortOrder, false);
    if (entry) {
      entry->mRows = table.get_RecordCount();
      entry->mHasRows = true;
      entry->Finish(String(u"ORDER BY"));
    }
  }
  if (mLimitRows != -1) {
    smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
    table.ApplyLimit(static_cast<uint32_t>(mLimitRows), static_cast<uint32_t>(mLimitOffset));
    if (entry) {
      entry->mRows = table.get_RecordCount();
      entry->mHasRows = true;
      entry->Finish(String(u"LIMIT"));
    }
  }
  if (added) table.RemoveLastFields(added);
}

}  // namespace tqr::zsql
