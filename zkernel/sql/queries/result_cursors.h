// The cursors query terms leave: over rows of expressions held in memory
// (VALUES, SELECT without FROM), and the last step of every query, where the
// result cursor takes its record locks and loads its first record.
#pragma once

#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class I_Table;
class Node_Explain;
}  // namespace tqr

namespace tqr::zsql {

class Cursor;
class SqlEnvironment;

// A read-only cursor of the environment's database over the rows; a column
// without a name (or past the names) is "No_name" and its position, one
// named as an earlier one gets "_" and its position after the name. Rows cut
// to none keep the columns `firstRow` (the first row before the cut, or a row
// of the columns as declared) gives; its text lengths bound the columns'.
smart_ptr<I_Cursor> MakeCursorOnRows(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                     std::vector<String> columnNames,
                                     smart_ptr<ArrayOfENodes> firstRow = nullptr);

// The names written for the columns of a SELECT without FROM, which rename
// columns of a table of their own as a field is renamed: a written name must
// be a field name (xFieldError ERR_FIELD_BAD_NAME), and no two columns, the
// unnamed ones under their "No_name" and position, may be named alike
// (ERR_FIELD_NAME_NOT_UNIQUE); the query of a view leaves the second to the
// view's own refusal.
void CheckWrittenColumnNames(std::vector<String> const& names, String const& view);

// A cursor without locks over every record of a result table, which the
// cursor owns: the table goes when the cursor does.
smart_ptr<Cursor> MakeCursorOwningTable(SqlEnvironment& environment, smart_ptr<I_Table> result,
                                        Node_Explain* explain);

// The same over a copy of every row of `shown` in a new result table, whose
// columns are made as a set operation makes them of one operand (`view` as
// there): the rows keep the values reading them worked out then.
smart_ptr<Cursor> MakeCursorOwningCopy(SqlEnvironment& environment, I_Table& shown, String const& view,
                                       Node_Explain* explain);

// The records of the cursor's table; 0 without a cursor.
uint32_t RecordCountOf(I_Cursor const* cursor);

// Once per cursor unless forced.
void InitResultCursor(I_Cursor& cursor, bool force);

}  // namespace tqr::zsql
