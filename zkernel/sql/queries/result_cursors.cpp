#include "zkernel/sql/queries/result_cursors.h"

#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/cursor_on_values.h"
#include "zkernel/sql/statements/sql_environment.h"

namespace tqr::zsql {

smart_ptr<I_Cursor> MakeCursorOnRows(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                     std::vector<String> columnNames) {
  return smart_ptr<I_Cursor>(new CursorOnValues(environment.mSqlDatabase, std::move(rows),
                                                environment.mQueryText, std::move(columnNames)));
}

uint32_t RecordCountOf(I_Cursor const* cursor) {
  return cursor ? cursor->get_RecordCount() : 0;
}

void InitResultCursor(I_Cursor& cursor, bool force) {
  if (auto* own = dynamic_cast<Cursor*>(&cursor)) own->Init(force);
}

}  // namespace tqr::zsql
