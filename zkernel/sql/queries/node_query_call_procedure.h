// A procedure call standing as a query term: CALL p(1) where a query stands
// (in FROM, a set operation, a subquery, a view) or a bare p(1). It runs the
// call and takes as its result the cursor the procedure's body left; none
// when the body's last statement left none, which its holder answers as it
// answers any query without a result.
//
// A procedure may change tables as a stored function may, so its
// preparation counts as a prepared routine call: the statement holding it
// runs as one, and a failure takes back what the body changed.
#pragma once

#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

class Node_CallProcedureDef;

class Node_QueryCallProcedure final : public Node_QueryExpr {
 public:
  explicit Node_QueryCallProcedure(smart_ptr<Node_CallProcedureDef> call);

  smart_ptr<I_Node> Clone() const override;

  smart_ptr<Node_CallProcedureDef> mCall;

 protected:
  void PrintBody(I_OStream& stream) override;
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;
  // The columns ORDER BY names are those of the cursor the body leaves, known
  // once it ran.
  bool get_DefersOrderBy() const override { return true; }

 private:
  Node_QueryCallProcedure(Node_QueryCallProcedure const& other);
  // ORDER BY and LIMIT shape a result through its indirect table: rows the
  // body left in memory or in a table of their own (a VALUES list, a
  // grouped SELECT) are copied into a result table first.
  void CopyToShapedResult(SqlEnvironment& environment, Node_Explain* explain);
};

}  // namespace tqr::zsql
