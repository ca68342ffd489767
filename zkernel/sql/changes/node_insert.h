// INSERT INTO name source [RETURNING select list [INTO variables]]: the
// statement node. It binds the target at preparation and hands the rows to
// its source (insert_action.h); the records it adds count in the
// environment's affected count. With RETURNING the run answers a cursor over
// the added records, or with INTO assigns the last added record's values to
// the variables. A run that fails takes out the records it added. A view
// takes the rows through its INSTEAD OF INSERT trigger (view_target.h).
#pragma once

#include <memory>

#include "zkernel/sql/changes/insert_action.h"
#include "zkernel/sql/changes/view_target.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_Insert : public SqlNode {
 public:
  Node_Insert(String targetName, smart_ptr<Node_Insert_Action> action);

  smart_ptr<I_Node> Clone() const override;
  // "Insert_Into_Table", the target name, then the source, the RETURNING
  // list and the INTO names when present.
  void Print(I_OStream& stream) override;
  // The target must be a table or a view: xTableError ERR_TABLE_NOT_FOUND
  // otherwise.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String mTargetName;
  smart_ptr<Node_SelectList> mReturning;
  smart_ptr<VariableName_List> mIntoNames;
  smart_ptr<Node_Insert_Action> mAction;
  smart_ptr<I_Table> mTable;

 protected:
  Node_Insert(Node_Insert const& other);
  // An upsert refuses any view.
  virtual void RefuseTargetView(SqlEnvironment&) {}

 private:
  void PrepareReturning(SqlEnvironment& environment);
  void ExecuteReturning(SqlEnvironment& environment, Node_Explain* explain);
  void ExecuteOnView(SqlEnvironment& environment, Node_Explain* explain);

  std::unique_ptr<ViewTarget> mView;
  bool mFirstOnView = true;

  smart_ptr<ArrayOfENodes> mIntoVariables;
};

}  // namespace tqr::zsql
