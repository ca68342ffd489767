// JSON renderings of cursors for clients (the REST interface, the DuckDB
// plug-in). Each is one object; lines end with CR LF and indent with tabs.
// "fields" lists the column names and "records" holds one array of cell
// values per record:
//   - CursorToJSON of a native cursor walks it from FirstRecord. The text
//     opens with a line holding only a tab; names and records appear only
//     when the cursor has fields, records only when it has one. No cursor
//     gives {}.
//   - The SQLite and DuckDB forms step the cursor with NextRecord from
//     wherever it stands, so rendering consumes its records; no cursor, or
//     one without columns, gives {}. CursorToJSON writes the names and the
//     records left, CursorStructureToJSON the names, CursorDataToJSON the
//     records after a line holding only a tab.
// Names are JSON strings; cells take the forms of json_forms.h, and native
// BLOB-like fields (BLOB, Picture, Sound, Movie) the Base64 of their whole
// data. Errors of the cursor or a value reach the caller.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/engine_cursors.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

String CursorToJSON(smart_ptr<I_Cursor> cursor);
String CursorToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorToJSON(smart_ptr<I_DuckDBCursor> cursor);
String CursorStructureToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorStructureToJSON(smart_ptr<I_DuckDBCursor> cursor);
String CursorDataToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorDataToJSON(smart_ptr<I_DuckDBCursor> cursor);

}  // namespace tqr::zsql
