// UNION, EXCEPT and INTERSECT [ALL]: query terms that run their two operands,
// each in an environment of its own made at preparation, and combine the
// two results into a new result table. The column counts are checked before
// any result table is made (xTableError ERR_TABLE_INCONSISTENT_FIELDS_COUNT);
// the result table lives in memory up to 1000 operand rows and on disk
// beyond; its cursor takes no record locks, whatever the statement asks, and
// keeps the result table and both operand cursors alive.
#pragma once

#include <memory>

#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/set_operation_rows.h"

namespace tqr::zsql {

class Node_RelationalAlgebra : public Node_QueryExpr {
 public:
  ~Node_RelationalAlgebra() override;

  // The left operand's count: the result's columns are the left's.
  uint16_t get_ColumnCount() const override;
  // ORDER BY names the left operand's columns.
  smart_ptr<Node_SelectList> get_SelectList() const override;
  // A left operand without a select list (TABLE, VALUES, CALL, a walk over a
  // link) names its columns only in its result: ORDER BY is resolved
  // against the result's own columns once they are made.
  bool get_DefersOrderBy() const override { return !get_SelectList(); }
  // The left operand's, as its columns are the result's.
  SingleColumn get_SingleColumn() const override;
  // The value type of the result's only column as the operands' select
  // lists give it before they run: the type both sides fit, which the
  // result's column is made of. 0 when an operand has no select list of one
  // expression (nor is a VALUES or TABLE of numbers), or raw bytes stand
  // beside another type.
  uint32_t get_SingleColumnValueType() const;
  void ResetCachedResults() override;

  smart_ptr<Node_QueryExpr> mLeft;
  smart_ptr<Node_QueryExpr> mRight;
  bool mAll;

 protected:
  Node_RelationalAlgebra(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all,
                         SetOperationKind kind);
  // The operands through the clone registries; no environments.
  Node_RelationalAlgebra(Node_RelationalAlgebra const& other);

  void PrintBody(I_OStream& stream) override;
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  SetOperationKind mKind;
  std::unique_ptr<SqlEnvironment> mLeftEnvironment;
  std::unique_ptr<SqlEnvironment> mRightEnvironment;
};

class Node_QueryUnion final : public Node_RelationalAlgebra {
 public:
  Node_QueryUnion(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all)
      : Node_RelationalAlgebra(std::move(left), std::move(right), all, SetOperationKind::kUnion) {}
  smart_ptr<I_Node> Clone() const override { return new Node_QueryUnion(*this); }

 private:
  Node_QueryUnion(Node_QueryUnion const& other) : I_Unknown(other), Node_RelationalAlgebra(other) {}
};

class Node_QueryExcept final : public Node_RelationalAlgebra {
 public:
  Node_QueryExcept(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all)
      : Node_RelationalAlgebra(std::move(left), std::move(right), all, SetOperationKind::kExcept) {}
  smart_ptr<I_Node> Clone() const override { return new Node_QueryExcept(*this); }

 private:
  Node_QueryExcept(Node_QueryExcept const& other) : I_Unknown(other), Node_RelationalAlgebra(other) {}
};

class Node_QueryIntersect final : public Node_RelationalAlgebra {
 public:
  Node_QueryIntersect(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all)
      : Node_RelationalAlgebra(std::move(left), std::move(right), all, SetOperationKind::kIntersect) {}
  smart_ptr<I_Node> Clone() const override { return new Node_QueryIntersect(*this); }

 private:
  Node_QueryIntersect(Node_QueryIntersect const& other) : I_Unknown(other), Node_RelationalAlgebra(other) {}
};

}  // namespace tqr::zsql
