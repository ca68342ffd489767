#include "zkernel/sql/sessions/cursor_on_values.h"

#include <utility>

#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {

CursorOnValues::CursorOnValues(I_SqlDatabaseEx* database, smart_ptr<ENodeRows> rows, SharedText query,
                               std::vector<String> columnNames, smart_ptr<ENodeRow> shape)
    : Cursor(database, kCursor_Client, kLock_NoLocks, kDirection_Random, std::move(query)),
      mNodeRows(std::move(rows)),
      mShape(std::move(shape)),
      mColumnNames(std::move(columnNames)) {
  Start();
}

CursorOnValues::CursorOnValues(I_SqlDatabaseEx* database, std::vector<ValueRow> rows, SharedText query,
                               std::vector<String> columnNames)
    : Cursor(database, kCursor_Client, kLock_NoLocks, kDirection_Random, std::move(query)),
      mValueRows(std::move(rows)),
      mColumnNames(std::move(columnNames)) {
  Start();
}

CursorOnValues::~CursorOnValues() {
  StGlobalEngineLock lock;
  // The table reads the rows: it goes before them.
  SetResultTable(nullptr);
  mColumnNames.clear();
  mValueRows.clear();
  mNodeRows = nullptr;
  mShape = nullptr;
}

void CursorOnValues::Start() {
  StGlobalEngineLock lock;
  BuildTable();
  FirstRecord();
}

void CursorOnValues::BuildTable() {
  StGlobalEngineLock lock;
  smart_ptr<I_Database> database = get_Database();
  smart_ptr<I_TableEx> table;
  if (mNodeRows)
    table = smart_ptr<I_TableEx>(
        new TableOnENodes(database, mNodeRows.get(), String(), mColumnNames, mShape.get()));
  else
    table = smart_ptr<I_TableEx>(new TableOnValues(database, mValueRows, String(), mColumnNames));
  SetResultTable(std::move(table));
}

}  // namespace tqr::zsql
