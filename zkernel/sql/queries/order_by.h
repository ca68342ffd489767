// ORDER BY: the elements the walker builds (a key, the direction, where NULLs
// go), the sort order they become against a query's select list, and the
// ordering of rows a query term holds in memory (VALUES, SELECT without
// FROM), which the same sort order, DISTINCT and LIMIT shape.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class Table_Indirect;
}

namespace tqr::zsql {

class Node_QueryExpr;
class Node_SelectList;
class SqlEnvironment;

class Node_Select_OrderBy_Elem final : public SqlNode {
 public:
  // `ascending` 1 or 0; `nullsLast` 0 after NULLS FIRST, else 1.
  Node_Select_OrderBy_Elem(smart_ptr<I_ENode> key, int32_t ascending, int32_t nullsLast);

  smart_ptr<I_Node> Clone() const override;
  // "OrderBy_Elem", the key, then "Asc or Desc" and "Nulls First or Last".
  void Print(I_OStream& stream) override;
  // A key that reaches its field through an object pointer is refused.
  void PreprocessSql(SqlEnvironment& environment) override;

  smart_ptr<I_ENode> mKey;
  int32_t mAscending;
  int32_t mNullsLast;

 private:
  Node_Select_OrderBy_Elem(Node_Select_OrderBy_Elem const&) = default;
};

using OrderByList = ArrayOfSmartPtrs<smart_ptr<Node_Select_OrderBy_Elem>>;

// The sort order of a query's ORDER BY. A key that is no result column and
// no single field of a table either (a column that USING makes one over an
// outer join reads the first of its tables' values that is not NULL) keeps
// its expression here: its item sorts on a column computed for the sort.
class QuerySortOrder final : public SortOrder {
 public:
  struct Computed {
    // 1-based position of the item.
    uint32_t mItem = 0;
    smart_ptr<I_ENode> mExpression;
    // The key as written, for errors.
    String mName;
    // The name of the column the sort computes.
    String mColumnName;
  };
  std::vector<Computed> mComputed;
};

// The sort order of a query's ORDER BY: column numbers, select-list names
// (FindColumn) and, failing those, fields of the statement's tables or the
// joined columns that USING makes.
smart_ptr<QuerySortOrder> BuildSortOrder(Node_QueryExpr& query, OrderByList const& orderBy,
                                         SqlEnvironment& environment);
smart_ptr<QuerySortOrder> BuildSortOrderFromSelectList(Node_SelectList* selectList,
                                                       OrderByList const& orderBy,
                                                       SqlEnvironment& environment);

// The list's clone in the current clone pass: an array cloned before in the
// pass is shared; null for null.
smart_ptr<OrderByList> CloneOrderByList(OrderByList const* source);

// Points the sort order at the result table's columns: an item by number at
// that column (none: xFieldError ERR_FIELD_NOT_FOUND), an item by field or
// by a computed key at a column added for it. Answers how many columns were
// added.
uint32_t BindSortOrderToTable(Table_Indirect& table, QuerySortOrder& order);

// Rows held in memory, shaped as a query's DISTINCT, ORDER BY and LIMIT ask:
// the rows in their new order, each row shared, not copied. Sort items name
// columns by number; rows compare column by column, NULL first.
struct RowShaping {
  SortOrder const* order = nullptr;
  bool distinct = false;
  int32_t limitRows = -1;
  int32_t limitOffset = 0;
};
smart_ptr<ArrayOfENodeRows> ShapeRows(ArrayOfENodeRows const& rows, RowShaping const& shaping);

}  // namespace tqr::zsql
