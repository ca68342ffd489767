// The base of every statement node that yields a table. One protocol for all:
// PreprocessSql runs the class's own preparation, then builds the sort order
// of ORDER BY; Execute runs the class's own execution between two
// cancellation checks, then shapes the result (DISTINCT, ORDER BY, LIMIT and
// OFFSET) and initialises the cursor. Every result is shaped, whichever node
// left it: a result in memory is reordered row by row (ShapeRows), a result
// over base records through its indirect table.
//
// The environment that runs the node owns the result cursor; get_Result hands
// the cursor of the last execution over to its caller, once: a node kept for
// its next run (a statement of a block, a loop's body) holds no result that
// would keep the tables it shows from being dropped.
#pragma once

#include <cstdint>
#include <utility>

#include "zkernel/sql/queries/order_by.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class Table_Indirect;
}

namespace tqr::zsql {

class Node_QueryExpr : public SqlNode {
 public:
  // "Query", then one level deeper the class's body, the ORDER BY elements
  // and "LimitRows" / "LimitOffset" when set.
  void Print(I_OStream& stream) override;

  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // Result columns known before execution.
  virtual uint16_t get_ColumnCount() const { return 0; }
  // The one column of a result without a select list, known once prepared
  // (a scalar subquery takes it): its result type, NULL when unknown, and
  // whether it holds unsigned 64-bit numbers, read as such.
  struct SingleColumn {
    I_ENode::ResultType mType = I_ENode::kResult_NULL;
    bool mUnsigned64 = false;
  };
  virtual SingleColumn get_SingleColumn() const { return {}; }
  smart_ptr<I_Cursor> get_Result() { return std::move(mResult); }
  // The select list ORDER BY names refer to; null when there is none.
  virtual smart_ptr<Node_SelectList> get_SelectList() const { return nullptr; }

  smart_ptr<OrderByList> mOrderBy;
  int32_t mLimitRows = -1;
  int32_t mLimitOffset = 0;
  // ORDER BY can only be resolved against the grouped result, at execution.
  bool mDeferOrderBy = false;
  smart_ptr<QuerySortOrder> mSortOrder;

 protected:
  Node_QueryExpr() = default;
  // ORDER BY is cloned through the clone registries; LIMIT and OFFSET are
  // copied; the result and the sort order start empty: a copy is prepared
  // again.
  Node_QueryExpr(Node_QueryExpr const& other);

  virtual void PrintBody(I_OStream& stream) = 0;
  virtual void DoPreprocessSql(SqlEnvironment& environment) = 0;
  virtual void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) = 0;
  // The rows a result in memory is made of, shaped before the result cursor
  // is made; null for a result over base records.
  virtual ArrayOfENodeRows* get_MemoryRows() { return nullptr; }
  // Makes the result cursor over rows in memory (the shaped rows) and puts
  // it into the environment.
  virtual void MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                Node_Explain* explain);
  // DISTINCT, before ORDER BY and LIMIT.
  virtual bool get_IsDistinct() const { return false; }
  // ORDER BY waits for the grouped result.
  virtual bool get_DefersOrderBy() const { return false; }
  // Hook on the indirect result table before ORDER BY and LIMIT.
  virtual void PostProcessResult(Table_Indirect& table, Node_Explain* explain);

  smart_ptr<I_Cursor> mResult;

 private:
  void FinishResult(SqlEnvironment& environment, Node_Explain* explain);
  // Whether the result table is sorted, cut or made distinct before it is shown.
  bool ShapesResult() const;
  void ApplyOrderAndLimit(Table_Indirect& table, Node_Explain* explain);
};

}  // namespace tqr::zsql
