// SELECT [ALL | DISTINCT] select list [INTO variables] [FROM ...]: the SELECT
// query term. Without FROM its select list is one row of
// expressions held in memory; with FROM the table expression (which plugs in
// through mTableExpr) makes the result table.
#pragma once

#include <memory>

#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/queries/grouping_executor.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/windows/window_select.h"

namespace tqr::zsql {

class Node_TableExpr;

class Node_QuerySelect final : public Node_QueryExpr {
 public:
  // `all` false is SELECT DISTINCT. The table expression may be null.
  Node_QuerySelect(smart_ptr<Node_SelectList> selectList, smart_ptr<I_SqlNode> tableExpr,
                   smart_ptr<I_Unknown> resultTarget, smart_ptr<VariableName_List> intoNames, bool all);

  smart_ptr<I_Node> Clone() const override;
  // The select list's elements, before a star is expanded.
  uint16_t get_ColumnCount() const override;
  smart_ptr<Node_SelectList> get_SelectList() const override { return mSelectList; }
  void ResetCachedResults() override;
  // Then SELECT ... INTO over tables assigns the shaped result's row.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // Called once prepared by the statement whose whole query this is, and by
  // a correlated subquery, which runs again for every outer row: a result
  // over one table that nothing but the caller reads keeps its table and
  // cursor for the next run (Node_TableExpr).
  void KeepResultForReruns();

  bool mAll;
  smart_ptr<Node_SelectList> mSelectList;
  // The table expression of FROM, WHERE, GROUP BY, HAVING and WINDOW.
  smart_ptr<I_SqlNode> mTableExpr;
  smart_ptr<I_Unknown> mResultTarget;
  bool mPivotFlag = false;
  smart_ptr<VariableName_List> mIntoNames;
  smart_ptr<ArrayOfENodes> mIntoVariables;
  // The WINDOW clause; null without one.
  smart_ptr<Node_Window> mWindowClause;
  // Set by EXISTS, which reads only whether the result has a row: a WHERE
  // over the single FROM table may stop at the first row that decides it.
  bool mOnlyPresenceRead = false;

 protected:
  void PrintBody(I_OStream& stream) override;
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;
  ArrayOfENodeRows* get_MemoryRows() override;
  void MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                        Node_Explain* explain) override;
  bool get_IsDistinct() const override { return !mAll; }
  void PostProcessResult(Table_Indirect& table, Node_Explain* explain) override;

 private:
  Node_QuerySelect(Node_QuerySelect const& other);
  // The one row of a SELECT without FROM and its columns' names.
  void BuildRowWithoutFrom();
  // The field the ORDER BY sorts the rows by alone, and its direction; null
  // for any other order, and where something reads the rows before they are
  // sorted (DISTINCT, a window).
  I_Field const* SoleSortField(bool& ascending) const;
  // How many of the rows of FROM and WHERE tell whether the result has a
  // row: 0 for all of them.
  uint32_t RecordsDecidingPresence() const;
  void AssignInto(SqlEnvironment& environment);
  // The WINDOW clause and the window functions' window definitions.
  void PrepareWindows(SqlEnvironment& environment, Node_TableExpr* tableExpr);

  smart_ptr<ArrayOfENodeRows> mRowWithoutFrom;
  std::vector<String> mNamesWithoutFrom;
  // Set while the SELECT groups; its rows are the result in memory.
  std::unique_ptr<GroupingExecutor> mGrouping;
  smart_ptr<ArrayOfENodeRows> mGroupedRows;
  // The window definitions of the select list's window functions.
  WindowSpecs mWindowSpecs;
};

}  // namespace tqr::zsql
