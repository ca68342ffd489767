// TABLE name: a query term of every record and field of one table. Its
// result is an indirect table over the table's records (not the table
// itself), so that ORDER BY, LIMIT and DISTINCT shape it as any other result
// and never the stored table.
#pragma once

#include "zkernel/sql/queries/node_query_expr.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

class Node_QueryTable final : public Node_QueryExpr {
 public:
  explicit Node_QueryTable(String tableName) : mTableName(std::move(tableName)) {}

  smart_ptr<I_Node> Clone() const override;
  // The table's field count once prepared.
  uint16_t get_ColumnCount() const override;
  // The field, of a table of one field.
  SingleColumn get_SingleColumn() const override;

  String mTableName;
  // Found at preparation; the database keeps it.
  smart_ptr<I_Table> mTable;

 protected:
  void PrintBody(I_OStream& stream) override;
  // Finds the table (xTableError ERR_TABLE_NOT_FOUND) and lists it as the
  // statement's table, which ORDER BY may name the fields of.
  void DoPreprocessSql(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_QueryTable(Node_QueryTable const& other)
      : I_Unknown(other), Node_QueryExpr(other), mTableName(other.mTableName) {}
};

}  // namespace tqr::zsql
