// The base of every SHOW statement: a query term whose rows it builds itself.
// Each run makes a new RAM result table in the statement's database, named
// "tmp_table_" and the negated next temporary table id (made unique among the
// database's tables and links), lets the statement add its columns and rows
// (CreateResult) and makes the result cursor over it (MakeResultCursor). The
// cursor keeps the table alive, so it outlives the node; the node holds it
// until its next run or its end. A run that fails drops its table: the
// database is left as it was.
//
// A statement of its own derives from Node_Show, names its columns in a
// ShowLayout (show_layout.h), finds what it names through the resolvers of
// show_resolvers.h, and gives PrintTitle, Clone and CreateResult.
#pragma once

#include <initializer_list>

#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/show/show_layout.h"

namespace tqr {
class I_Table;
}

namespace tqr::zsql {

class Node_Show : public Node_QueryExpr {
 public:
  // The result table of the last run; null before the first.
  I_Table* get_ResultTable() const { return mResultTable.get(); }

 protected:
  Node_Show() = default;
  // The copy has no result table: it builds its own when it runs.
  Node_Show(Node_Show const& other) : I_Unknown(other), Node_QueryExpr(other) {}

  // The title line, then, for a statement that names an object, the name
  // (when not empty) on a second line.
  virtual void PrintTitle(I_OStream& stream) = 0;
  // Hook of preparation; nothing by default.
  virtual void PrepareQuery(SqlEnvironment& environment);
  // On entry the result table exists, empty and without columns; on return it
  // holds the columns in the order clients read them and the rows in the
  // order they were added. Throws to abort the statement.
  virtual void CreateResult(SqlEnvironment& environment, Node_Explain* explain) = 0;
  // Puts the cursor over the result table into the environment.
  virtual void MakeResultCursor(SqlEnvironment& environment);

  I_Table& ResultTable() { return *mResultTable; }
  // The result cursor of a SELECT of the result table's rows ordered by the
  // column, run as a query of its own (with a parser of its own) on the
  // statement's SQL database; the cursor keeps the table alive.
  void MakeSortedResultCursor(SqlEnvironment& environment, char16_t const* column);
  // The rows writer over the result table with the layout's columns.
  ShowRows MakeRows(ShowLayout layout) { return ShowRows(*mResultTable, layout); }
  // Whether one of the written names stands for a variable of a block being
  // prepared (WaitsForItsValue): then the result gets the layout's columns
  // only, and the statement adds no rows.
  bool ShowsColumnsOnly(SqlEnvironment& environment, ShowLayout layout, std::initializer_list<String> names);
  // Prints the title, then the name one level deeper when it is not empty.
  static void PrintTitleAndName(I_OStream& stream, char const* title, String const& name);

 private:
  void PrintBody(I_OStream& stream) final { PrintTitle(stream); }
  void DoPreprocessSql(SqlEnvironment& environment) final { PrepareQuery(environment); }
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) final;

  smart_ptr<I_Table> mResultTable;
};

}  // namespace tqr::zsql
