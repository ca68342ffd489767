// CREATE [OR REPLACE] [TEMPORARY] VIEW name [IF NOT EXISTS] [(columns)] AS
// query, and ALTER VIEW name [(columns)] AS query. Preparation compiles the
// view: its query is opened once (a copy of it runs), so that a query that
// cannot run, more columns than names (ERR_VIEW_COLUMNS_TOO_MUCH) or, without
// names, two columns of one name (ERR_VIEW_COLUMN_NAME_NOT_UNIQUE), and a
// view to be kept in the schema that reads a temporary table or view
// (xFeatureError) fail the statement before anything changes; a table of
// the view's name fails with xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER. Execution creates the view
// with the statement's text, hands it a never-run copy of this definition,
// from which each use takes a fresh copy of the query, and records the tables
// and views the query read as what the view depends on. ALTER VIEW keeps the
// view's instead-of triggers; OR REPLACE makes a view without them.
#pragma once

#include <optional>
#include <vector>

#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/triggers/trigger_statements.h"

namespace tqr::zsql {

class Node_ViewDef final : public SqlNode {
 public:
  // ALTER VIEW has `mustExist` and `replace` set, the others clear.
  Node_ViewDef(String name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query,
               bool mustExist, bool replace, bool ifNotExists, bool temporary);

  smart_ptr<I_Node> Clone() const override;
  // "View", the text when set, the flags set, the name, the column names,
  // then the query one level deeper.
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // Opens a copy of the query in the environment; what it read is kept for
  // the view's dependencies.
  void Compile(SqlEnvironment& environment);
  // The column list's names; empty without one.
  std::vector<String> get_ColumnNames() const;

  String mName;
  smart_ptr<ColumnName_List> mColumnNames;
  smart_ptr<Node_QueryExpr> mQuery;
  bool mMustExist;
  bool mReplace;
  bool mIfNotExists;
  bool mTemporary;
  String mSqlText;
  bool mCompiled = false;

 private:
  Node_ViewDef(Node_ViewDef const& other);

  std::vector<smart_ptr<I_Unknown>> mUsed;
};

// A view as it stands, enough to make it again: what a failing statement
// brings back when a statement inside it dropped or replaced the view.
struct KeptView {
  String name;
  String text;
  bool temporary = false;
  KeptProperties properties;
  std::vector<TriggerDefinition> triggers;
};
KeptView KeepView(I_DatabaseEx& database, I_View& view);

// A view statement that a function or a trigger ran inside another
// statement: when that one fails, `made` goes, then `old` comes back with
// its properties and INSTEAD OF triggers.
void NoteViewChange(I_DatabaseEx& database, smart_ptr<I_View> made, std::optional<KeptView> old);

}  // namespace tqr::zsql
