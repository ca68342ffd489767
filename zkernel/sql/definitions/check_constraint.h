// CHECK (condition): a constraint that refuses a record for which the
// condition is false. The condition is kept as written; the constraint is
// made from its text, which the kernel compiles over the table, so that a
// check loaded from the schema or from a dump is the same check. An
// unnamed check is named CK_table_Constraint_Check.
#pragma once

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/definitions/table_constraint.h"

namespace tqr::zsql {

class Node_Tbl_Constraint_Check final : public Node_Tbl_Constraint {
 public:
  Node_Tbl_Constraint_Check(String name, smart_ptr<I_ENode> condition, String text, int32_t level);

  smart_ptr<I_Node> Clone() const override;
  EConstraintKind get_Kind() const override { return kConstraint_Check; }
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void CheckForTable(SqlEnvironment& environment) override;

  String const& get_Text() const { return mText; }

 private:
  Node_Tbl_Constraint_Check(Node_Tbl_Constraint_Check const& other);
  void PrintBody(I_OStream& stream) override;

  smart_ptr<I_ENode> mCondition;
  String mText;
};

}  // namespace tqr::zsql
