// XML renderings of SQLite and DuckDB cursors for the REST interface. The
// root element is "SqliteCursor" or "DuckDBCursor"; lines end with CR LF and
// indent with tabs:
//   CursorToXML:          <root> <structure> S </structure> <data> D </data> </root>
//   CursorStructureToXML: <root> <Structure> S </Structure> </root>
//   CursorDataToXML:      <root> <data> D </data> </root>
// S holds one <field name="..."/> per column, D one <ROW> per record left in
// the cursor (stepped with NextRecord, so rendering consumes them) with an
// element per column named after it; each part ends with an empty line.
// Names and cells take the forms of xml_forms.h, so the text is well-formed
// whatever the columns are called or hold.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/engine_cursors.h"

namespace tqr::zsql {

String CursorToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorToXML(smart_ptr<I_DuckDBCursor> cursor);
String CursorStructureToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorStructureToXML(smart_ptr<I_DuckDBCursor> cursor);
String CursorDataToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorDataToXML(smart_ptr<I_DuckDBCursor> cursor);

}  // namespace tqr::zsql
