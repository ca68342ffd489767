// What every SQL node that runs a subquery shares: the child environment the
// subquery is prepared and run in, the outer references through which it
// reads the enclosing query's current row, and whether its result may be
// reused.
//
// The child sees each column of the enclosing query's tables as a variable
// named "table.column" (the alias, else the table's name) and, when no table
// of the subquery has a column of that name, as "column" alone; each reads
// the outer record the owner last named with RefreshOuterReferences. A
// subquery that names none of them is uncorrelated: it is cacheable, its
// owner runs it once per execution of the statement (CurrentExecution) and
// reuses the result within it.
// A correlated one runs again for every outer row.
//
// The subquery may run after its statement has ended (for a row of a cursor
// that reads it) and after the schema has changed: it keeps the columns of
// its tables as they were prepared, and a run that finds one of them gone
// from its table refuses, as reading a cursor's own column does.
//
// A copy (the owner's clone) takes nothing: it is prepared again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zkernel/sql/predicates/subquery/outer_reference.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class Table;
}  // namespace tqr

namespace tqr::zsql {

class Node_QueryExpr;

class ZSQL_NodePredicateImp {
 public:
  virtual ~ZSQL_NodePredicateImp();

  SqlEnvironment* get_ChildEnvironment() const { return mChildEnvironment.get(); }
  bool get_Cacheable() const { return mCacheable; }
  // The tables of the enclosing join whose columns the subquery reads: no
  // table when it is uncorrelated, several when it reads a column outside a
  // join's positions.
  JoinIndex get_OuterJoinIndex() const { return mOuterJoinIndex; }
  // The nodes of the enclosing query's columns that the prepared subquery
  // reads, also through a subquery inside it, as the enclosing query
  // prepared them.
  std::vector<I_ENode*> get_OuterColumnsRead() const;

 protected:
  ZSQL_NodePredicateImp() = default;
  ZSQL_NodePredicateImp(ZSQL_NodePredicateImp const&) {}
  ZSQL_NodePredicateImp& operator=(ZSQL_NodePredicateImp const&) = delete;

  // A new child environment over the parent's database, text, binds and
  // variables, with outer references to every column of the parent's
  // tables; the lock type is the parent's or none.
  void PrepareSubqueryEnvironment(SqlEnvironment& parent, bool keepLockType);
  // Prepares the query in the child (with the parent's inherited mode for
  // the time) and decides whether it is cacheable.
  void PrepareSubquery(Node_QueryExpr& query, SqlEnvironment& parent);
  // Points the outer references at the outer record, or, once the enclosing
  // join handed a row (StoreOuterJoinRow), at the records that row holds.
  void RefreshOuterReferences(uint32_t record);
  void StoreOuterJoinRow(std::span<uint32_t const> row) { mOuterJoinRow.assign(row.begin(), row.end()); }
  // Runs the query in the child; its result cursor. None: xSyntaxOrAccessSQLError.
  // With an entry the query's steps go below it, and so do the subqueries it runs.
  smart_ptr<I_Cursor> RunSubquery(Node_QueryExpr& query, Node_Explain* explain = nullptr);
  // A timed EXPLAIN entry below the running statement's for the first run of
  // this subquery in the statement run; null for the later ones (a correlated
  // subquery runs once per outer row) and without tunes.
  smart_ptr<Node_Explain> OpenExplainEntry();
  // Whether OpenExplainEntry would open one now.
  bool get_ExplainPending() const;
  // The run of the statement the subquery is evaluated in (CurrentStatementRun);
  // 0 before any, where nothing is kept.
  uint64_t CurrentExecution() const;
  // The one table of the prepared query's FROM when its database stores it
  // (no view, query or join); null otherwise.
  Table* get_SoleStoredTable() const;
  // The stamp of the schema the query runs on now.
  uint64_t get_SchemaStamp() const;

  std::unique_ptr<SqlEnvironment> mChildEnvironment;
  std::vector<smart_ptr<ENode_OuterReference>> mOuterFields;
  bool mCacheable = false;
  JoinIndex mOuterJoinIndex;
  // The row of the enclosing join last handed over; empty outside a join.
  std::vector<uint32_t> mOuterJoinRow;

 private:
  // The value nodes of the variables of the enclosing query's columns, each
  // with its column's position in the enclosing join and its holders before
  // the query was prepared.
  struct OuterRead {
    smart_ptr<I_ENode> value;
    smart_ptr<I_ENode> column;
    uint32_t position = 0;
    uint32_t uses = 0;
  };
  std::vector<OuterRead> mOuterReads;
  uint64_t mExplainedRun = 0;
  // Counts the runs of the subquery: what it keeps of the outer row holds
  // for one run (ENode_OuterRowValue).
  std::shared_ptr<uint64_t> mRuns = std::make_shared<uint64_t>(1);

  // A column of one of the subquery's tables, held as it was prepared.
  struct ColumnPrepared {
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> column;
  };
  void KeepColumnsPrepared_();
  // A correlated query's expressions of the outer row alone are worked out
  // once per run (KeepOuterRowValues): those of its WHERE.
  void KeepOuterRowValuesOf_(Node_QueryExpr& query);
  // xFeatureError ERR_FEATURE_NOT_SUPPORTED_ADV when a kept column is no
  // longer its table's; looked at only once the schema has changed. A
  // table of its database that was dropped since: xTableError
  // ERR_TABLE_NOT_FOUND with its name, as the query run again would say;
  // one whose name another table took since: ERR_FEATURE_NOT_SUPPORTED_ADV.
  void CheckColumnsPrepared_();
  std::vector<ColumnPrepared> mColumnsPrepared;
  // The subquery's tables that their database held by name when prepared.
  std::vector<smart_ptr<I_Table>> mTablesPrepared;
  uint64_t mColumnsSchema = 0;
};

// The joined tables `node` reads, with those that the subqueries in it read
// of the enclosing row (a condition on one table may depend on another).
JoinIndex JoinIndexWithSubqueries(I_ENode const& node);
// Whether a subquery in `node` reads the enclosing row, so that its value
// depends on the outer record it is read for.
bool ReadsOuterRowThroughSubquery(I_ENode const& node);

// Closes a subquery's EXPLAIN entry, if any, with "QueryNode" and the rows it gave.
void FinishQueryNodeEntry(Node_Explain* entry, uint32_t rows);

// The value of a subquery cell as a value of its own, a NULL of the column's
// type when the field holds none.
smart_ptr<I_Value> CopyFieldValue(I_Cursor& cursor, uint16_t column);

}  // namespace tqr::zsql
