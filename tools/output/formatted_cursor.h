// The engine-neutral view of a result that the formatters read: the column
// names and a row reader that walks every row from the first one, so that
// a formatter may walk a result twice (widths, then printing). A NULL keeps
// its flag beside the text "NULL", so that the table and JSON forms tell a
// text 'NULL' from it (CSV gives both an empty field).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sql/engine_cursors.h"
#include "zshared/values/sql/i_cursor.h"

namespace ZCLI {

enum class ZCLI_EBinaryEncoding : int32_t { Hex = 0, Base64 = 1 };

struct ZCLI_Cell {
  std::u16string text;
  bool isNull = false;
};

using ZCLI_Row = std::vector<ZCLI_Cell>;
using ZCLI_RowVisitor = std::function<void(ZCLI_Row const&)>;

struct ZCLI_FormattedCursor {
  std::vector<std::u16string> columns;
  // Empty when the result has no columns.
  std::function<void(ZCLI_RowVisitor const&)> forEachRow;
};

// The engine's steps: move to the first record, to the next one, and read
// the current row.
struct ZCLI_RowSteps {
  std::function<bool()> first;
  std::function<bool()> next;
  std::function<ZCLI_Row()> read;
};

ZCLI_FormattedCursor CreateFormattedCursor(std::vector<std::u16string> columns, ZCLI_RowSteps steps);
ZCLI_FormattedCursor CreateZarquineCursor(tqr::smart_ptr<tqr::zsql::I_Cursor> cursor,
                                          ZCLI_EBinaryEncoding encoding);
// A column is binary only when its declared type is "blob" or "BLOB".
ZCLI_FormattedCursor CreateSqliteCursor(tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor,
                                        ZCLI_EBinaryEncoding encoding);

std::u16string encodeBinary(char const* bytes, uint32_t count, ZCLI_EBinaryEncoding encoding);
ZCLI_Cell nullCell();

}  // namespace ZCLI
