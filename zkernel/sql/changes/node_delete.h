// The statements that remove records: DELETE FROM name WHERE condition
// (Node_DeleteSearched), DELETE FROM name (Node_Delete) and TRUNCATE name
// (Node_Truncate). The number of records removed becomes the environment's
// affected count; DELETE and TRUNCATE without a condition report the count
// the table had before. DELETE on a view removes the view's rows through its
// INSTEAD OF DELETE trigger (view_target.h).
#pragma once

#include <memory>

#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/changes/view_target.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

class Node_DeleteSearched final : public SqlNode {
 public:
  // A condition is required: a WHERE that came without one would remove
  // every record (xInternalError).
  Node_DeleteSearched(String targetName, smart_ptr<I_ENode> where);
  smart_ptr<I_Node> Clone() const override { return new Node_DeleteSearched(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_DeleteSearched(Node_DeleteSearched const& other);
  // The condition is bound to the view's table on the first run.
  void ExecuteOnView(SqlEnvironment& environment, Node_Explain* explain);
  // With `undo` the deletion is undone when it fails and handed to an
  // enclosing statement when it succeeds; the view's table has no undo.
  void DeleteSelected(SqlEnvironment& environment, StStatementUndo* undo);

  String mTargetName;
  smart_ptr<I_ENode> mWhere;
  smart_ptr<I_Table> mTable;
  std::unique_ptr<WhereCondition> mCondition;
  std::unique_ptr<ViewTarget> mView;
  bool mFirstOnView = true;
};

class Node_Delete final : public SqlNode {
 public:
  explicit Node_Delete(String targetName) : mTargetName(std::move(targetName)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Delete(mTargetName); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mTargetName;
  smart_ptr<I_Table> mTable;
  std::unique_ptr<ViewTarget> mView;
};

class Node_Truncate final : public SqlNode {
 public:
  explicit Node_Truncate(String targetName) : mTargetName(std::move(targetName)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Truncate(mTargetName); }
  void Print(I_OStream& stream) override;
  // A view is refused: xFeatureError "Truncate for view".
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mTargetName;
  smart_ptr<I_Table> mTable;
};

}  // namespace tqr::zsql
