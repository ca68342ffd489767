// The cursor over rows that exist only in memory: a VALUES list or a SELECT
// without FROM (rows of expression nodes, evaluated as a row becomes
// current), property results and key-value queries (rows of values). The
// cursor keeps the rows and builds an in-memory table over them, again on
// each Execute. It is a client cursor without locks that walks in any
// direction; changes go to the in-memory table, which keeps none.
#pragma once

#include <vector>

#include "zkernel/catalog/tables/table_on_values.h"
#include "zkernel/sql/sessions/cursor.h"

namespace tqr::zsql {

class CursorOnValues final : public Cursor {
 public:
  // Rows of expression nodes, shared with the caller. An empty name list
  // names the columns "No_name" and their position. `shape`, when given,
  // is a row of the columns as declared (their text lengths).
  CursorOnValues(I_SqlDatabaseEx* database, smart_ptr<ENodeRows> rows, SharedText query,
                 std::vector<String> columnNames, smart_ptr<ENodeRow> shape = nullptr);
  // Rows of values, moved in.
  CursorOnValues(I_SqlDatabaseEx* database, std::vector<ValueRow> rows, SharedText query,
                 std::vector<String> columnNames);
  ~CursorOnValues() override;

 protected:
  void BuildTable() override;

 private:
  void Start();

  smart_ptr<ENodeRows> mNodeRows;
  smart_ptr<ENodeRow> mShape;
  std::vector<ValueRow> mValueRows;
  std::vector<String> mColumnNames;
};

}  // namespace tqr::zsql
