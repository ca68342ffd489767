// PIVOT in FROM: source PIVOT (agg(argument) FOR column IN (v1, v2 ...)) AS
// alias. The pivot node only carries these parts; the SELECT that holds it
// rewrites itself before anything is prepared: each select-list column
// named like a value v becomes agg(IF(column = 'v', argument, NULL)) AS v,
// the pivot gives way to its source, and the select list's other plain
// columns become the GROUP BY. So SELECT region, Jan FROM sales PIVOT
// (SUM(amount) FOR month IN (Jan)) p runs as SELECT region,
// SUM(IF(month = 'Jan', amount, NULL)) AS Jan FROM sales GROUP BY region.
#pragma once

#include <string>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/tables/node_table_ref.h"

namespace tqr::zsql {

class Node_QueryExpr;
class Node_SelectList;
class Node_TableExpr;

class Node_Table_Pivot final : public Node_TableRef {
 public:
  Node_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate, String pivotColumn,
                   std::vector<String> values, String alias);

  smart_ptr<I_Node> Clone() const override;
  // "Table_Pivot", then the source, the aggregate, the pivot column, the values and the alias.
  void Print(I_OStream& stream) override;
  // Only the SELECT's rewrite takes a pivot apart: preparing one fails with
  // xFeatureError "Such nesting for the pivot statement".
  void PreprocessSql(SqlEnvironment& environment) override;

  smart_ptr<Node_TableRef> mSource;
  smart_ptr<I_ENode> mAggregate;
  String mPivotColumn;
  std::vector<String> mValues;
  String mAlias;

 private:
  Node_Table_Pivot(Node_Table_Pivot const& other);
};

// The rewrite of a SELECT whose FROM holds pivots (see above).
void RewritePivot(Node_TableExpr& tableExpr, Node_SelectList& selectList);

// The walker's builders; texts are its UTF-8.
smart_ptr<Node_TableRef> CreateNode_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate,
                                                std::string const& pivotColumn,
                                                smart_ptr<ColumnName_List> values, std::string const& alias);
// Marks a SELECT whose FROM holds a pivot.
void MarkPivotQuery(smart_ptr<Node_QueryExpr> const& query);

}  // namespace tqr::zsql
