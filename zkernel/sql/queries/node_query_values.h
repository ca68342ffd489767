// VALUES (row), (row), ...: a query term whose rows are expressions held in
// memory. Its result is a cursor over the rows, evaluated once and shaped by
// the query's DISTINCT, ORDER BY and LIMIT like any other result.
#pragma once

#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

class Node_QueryValues final : public Node_QueryExpr {
 public:
  // The row list is copied, the rows are shared.
  explicit Node_QueryValues(ArrayOfENodeRows const& rows);

  smart_ptr<I_Node> Clone() const override;
  // The number of values of the first row.
  uint16_t get_ColumnCount() const override;
  // Of a one-column list, the first row's value: the result column.
  SingleColumn get_SingleColumn() const override;

  smart_ptr<ArrayOfENodeRows> mRows;

 protected:
  void PrintBody(I_OStream& stream) override;
  // Every expression of every row is prepared in the environment.
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment&, Node_Explain*) override {}
  ArrayOfENodeRows* get_MemoryRows() override { return mRows.get(); }
  void MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                        Node_Explain* explain) override;

 private:
  Node_QueryValues(Node_QueryValues const& other);
  smart_ptr<ArrayOfENodes> FirstRow() const;
};

}  // namespace tqr::zsql
