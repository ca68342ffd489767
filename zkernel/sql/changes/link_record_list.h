// The records a statement names for a link: a parenthesised list of record
// ids (numbers, bind parameters, column references) or a query of one
// column. LINK RECORDS takes two of them; the key-value statements of a
// link's store head each key with the ids of one list, taken in pairs.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_Link_ListOfRecords final : public SqlNode {
 public:
  explicit Node_Link_ListOfRecords(smart_ptr<ArrayOfENodes> values) : mValues(std::move(values)) {}
  explicit Node_Link_ListOfRecords(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

  smart_ptr<I_Node> Clone() const override;
  // "Link_ListOfRecords", then the query's print for a query list.
  void Print(I_OStream& stream) override;
  // The values in the statement's environment; the query in an environment
  // of its own that shares the statement's database, text and binds.
  void PreprocessSql(SqlEnvironment& environment) override;
  // Runs the query: it must give one column (xCardinalitySQLError
  // ERR_FIELD_COUNT).
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // The number of ids, once executed.
  uint32_t get_Count() const { return mCount; }
  // Id `position` from 1, as an unsigned 32-bit record id; past the count
  // xCardinalitySQLError ERR_TOO_MUCH_VALUES.
  uint32_t get_RecID(uint32_t position);

 private:
  smart_ptr<ArrayOfENodes> mValues;
  smart_ptr<Node_QueryExpr> mQuery;
  std::unique_ptr<SqlEnvironment> mQueryEnvironment;
  smart_ptr<I_Cursor> mCursor;
  uint32_t mCount = 0;
};

}  // namespace tqr::zsql
