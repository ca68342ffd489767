// A table reference used as a query term: `(SELECT ...) d` or a join chain
// standing where a query stands. Its result is the reference's own result
// cursor when running the reference left one, else a cursor over an
// indirect table of the reference's table.
#pragma once

#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

class Node_TableRef;

class Node_QueryTRef final : public Node_QueryExpr {
 public:
  explicit Node_QueryTRef(smart_ptr<Node_TableRef> tableRef);

  smart_ptr<I_Node> Clone() const override;
  // A query in FROM: its select list.
  smart_ptr<Node_SelectList> get_SelectList() const override;
  void ResetCachedResults() override;

  smart_ptr<Node_TableRef> mTableRef;

 protected:
  void PrintBody(I_OStream& stream) override;
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_QueryTRef(Node_QueryTRef const& other);
};

}  // namespace tqr::zsql
