// The table expression of a SELECT: the FROM items, WHERE, GROUP BY, HAVING
// and WINDOW. The SELECT node prepares it once per statement (its FROM items
// register their tables, the WHERE is bound to them) and executes it at every
// run; a run turns the FROM item and the WHERE into one result table and
// leaves a cursor over it in the environment.
//
// The result over one named table is an indirect table (a list of the base
// table's record ids, storage kind 4) with the select list's columns, never a
// copy. Its rows are what the node's WHERE condition selects: the node holds
// one planned condition and every run resolves it again, so the plan made at
// the first run is kept for the statement's life.
//
// A FROM of several items, or one join chain, gives a join table instead
// (node_table_expr_joins.cpp): a comma list becomes one join, its join
// conditions taken from the top-level conjuncts of the WHERE and completed
// from the links between the tables; the conjuncts of the WHERE that read
// one table are resolved on that table (through its indexes) before the
// join, and the rest is evaluated on the joined rows.
//
// A statement's SELECT over one named table (no join, grouping or window),
// and a correlated subquery's, which runs again
// for every outer row, let the node keep its result between runs: the
// result table with its columns and its cursor. The next run, when nobody but the node holds
// that cursor any more and the schema is what it was, gives the same table
// the rows the WHERE selects now (its plan reads the new binds) and the same
// cursor locks them again; a cursor its caller still holds is never touched,
// and the run makes a new one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {
class Table;
class Table_Indirect;
class WhereCondition;
}  // namespace tqr

namespace tqr::zsql {

class Cursor;
class Node_SelectList;
class Node_JoinSpec;
class Node_Table_Join;

using TableRefArray = ArrayOfSmartPtrs<smart_ptr<Node_TableRef>>;

class Node_TableExpr final : public SqlNode {
 public:
  // Any clause may be null.
  Node_TableExpr(bool fromDistinct, smart_ptr<TableRefArray> from, smart_ptr<I_ENode> where,
                 smart_ptr<ArrayOfENodes> groupBy, smart_ptr<I_ENode> having);
  ~Node_TableExpr() override;

  smart_ptr<I_Node> Clone() const override;
  // "TableExpr", then the present clauses: "FROM" with its items, "WHERE",
  // "GROUP BY", "HAVING".
  void Print(I_OStream& stream) override;
  // The FROM items, then the WHERE against their tables. A WHERE with an
  // aggregate fails with xSyntaxOrAccessSQLError ERR_AGGREGATIVE_IN_WHERE, one
  // with a window function with ERR_WINDOW_FUNCTION_IN_WHERE.
  void PreprocessSql(SqlEnvironment& environment) override;
  // Builds the result table and the environment's result cursor.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // The rows of this run for a query that stands alone in FROM, before the
  // groups read them or its record count.
  void RefreshSingleItem(SqlEnvironment& environment, Node_Explain* explain);
  void ResetCachedResults() override;

  void PrepareFromList(SqlEnvironment& environment);
  void PrepareWhere(SqlEnvironment& environment);
  // The order the statement sorts this expression's rows in, when it sorts
  // them by one field of its single table alone (no field: any other
  // order): a WHERE that an index answers in that order lists its rows so,
  // and the sort finds them sorted. Read at each run.
  void put_SortWish(I_Field const* field, bool ascending);
  // How many of the records that WHERE selects from its single table the
  // statement reads, 0 for all: the resolution may stop at that many, the
  // first ones. Read at each run.
  void put_RecordsWanted(uint32_t count) { mRecordsWanted = count; }
  // The records FROM and WHERE select, without the select list's columns,
  // for the grouping executor: over a join the join's rows; null without a
  // FROM table.
  smart_ptr<Table_Indirect> BuildSourceRows(SqlEnvironment& environment, Node_Explain* explain);
  // The records the WHERE selects from the single FROM table, a stored one,
  // as the set it found them in, no table made over them; `base` takes that
  // table. Null for any other FROM, without a WHERE, or when no row is told.
  smart_ptr<I_Set> FindSourceRecords(SqlEnvironment& environment, Node_Explain* explain, Table*& base);

  bool mFromDistinct;
  smart_ptr<TableRefArray> mFrom;
  smart_ptr<I_ENode> mWhere;
  smart_ptr<ArrayOfENodes> mGroupBy;
  smart_ptr<I_ENode> mHaving;
  bool mRollup = false;
  bool mSelectDistinct = false;
  // Set by the statement's SELECT, or a correlated subquery's, after the
  // preparation, when nothing but its caller reads the result cursor.
  bool mMayKeepCursor = false;
  // The owning SELECT's list, given by it during its preparation.
  smart_ptr<Node_SelectList> mSelectList;

 private:
  Node_TableExpr(Node_TableExpr const& other);

  Node_Table_NonJoin* get_SingleItem() const;

  // ---- joins (node_table_expr_joins.cpp)
  // The join conditions of a comma list's WHERE, taken out of it.
  std::vector<smart_ptr<Node_JoinSpec>> ExtractJoinConditions(SqlEnvironment& environment);
  // The comma list becomes one join over those and the tables' links.
  void JoinFromList(SqlEnvironment& environment, std::vector<smart_ptr<Node_JoinSpec>> specs);
  // Moves the conjuncts of the WHERE that read one table below the join.
  void PushWhereBelowJoin(SqlEnvironment& environment);
  smart_ptr<Table_Indirect> BuildJoinTable(SqlEnvironment& environment, Node_Explain* explain,
                                           bool withColumns = true);
  // The records of each operand that its own conditions leave.
  void ResolveTableConditions(SqlEnvironment& environment, Node_Explain* explain);
  smart_ptr<Table_Indirect> BuildSingleSourceTable(SqlEnvironment& environment, Node_Explain* explain);
  // Under the environment's no-selection mark the table holds no record,
  // and the WHERE is never told.
  smart_ptr<Table_Indirect> MakeResultTable(SqlEnvironment const& environment, smart_ptr<Table> source,
                                            Node_Explain* explain, bool withColumns = true);
  // The planned WHERE over the FROM table, made anew on another schema,
  // given this run's order and count.
  void ReadyFilter(Table& source);
  // The kept cursor over this run's rows; false when it cannot serve (held
  // by someone else, another cursor kind asked, the schema changed), and
  // then it is no longer kept.
  bool RerunKeptCursor(SqlEnvironment& environment, Node_Explain* explain);
  bool CanKeepCursor(SqlEnvironment const& environment, Node_Explain const* explain) const;
  void DropKeptCursor();
  uint64_t SchemaStampOf(SqlEnvironment const& environment) const;
  // The schema stamp of the single FROM table's database; 0 without one.
  uint64_t SourceSchemaStamp() const;

  // The planned WHERE and the resolver of the result tables' rows: shared
  // with them, as they may outlive a run.
  struct Filter;
  std::shared_ptr<Filter> mFilter;
  // The order put_SortWish gave; the filter takes it before each resolution.
  I_Field const* mSortField = nullptr;
  bool mSortAscending = true;
  uint32_t mRecordsWanted = 0;

  // The FROM clause's join, when it is one.
  smart_ptr<Node_Table_Join> mJoin;
  // By statement-table position (index 0 unused): the WHERE's conjuncts on
  // that table alone, and the planned conditions of each operand (made at
  // the first run, kept for the statement's life).
  std::vector<smart_ptr<I_ENode>> mTableConditions;
  std::vector<std::unique_ptr<WhereCondition>> mOperandConditions;
  bool mOperandConditionsMade = false;
  // The WHERE with the join's residual condition, on joined rows.
  smart_ptr<I_ENode> mJoinedCondition;
  bool mJoinedConditionMade = false;
  // The result cursor kept for the next run, and the schema it was made on.
  smart_ptr<Cursor> mKeptCursor;
  // The table it showed when kept: a cursor given another table is not
  // this node's result any more.
  smart_ptr<Table_Indirect> mKeptTable;
  uint64_t mKeptStamp = 0;
  // The schema the planned condition was made on.
  uint64_t mConditionStamp = 0;
};

}  // namespace tqr::zsql
