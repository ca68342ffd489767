#include "zshared/values/sql/render/cursor_json.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/render/json_forms.h"

namespace tqr::zsql {

namespace {

constexpr const char* kCRLF = "\r\n";

void AppendNativeRow(I_Cursor& cursor, uint32_t count, String& out) {
  out += u'[';
  for (uint32_t i = 1; i <= count; ++i) {
    if (i > 1) out += u',';
    AppendJsonFieldCell(cursor.get_Field(static_cast<uint16_t>(i)).get(), out);
  }
  out += u']';
}

template <class Cursor>
uint32_t ColumnCount(const Cursor* cursor) {
  const int32_t count = cursor ? cursor->get_ColumnCount() : 0;
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

template <class Cursor>
void AppendNames(const Cursor& cursor, uint32_t count, String& out) {
  out += kCRLF;
  out += "\t\"fields\": [";
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) out += u',';
    AppendJsonString(cursor.get_ColumnName(i), out);
  }
  out += u']';
}

template <class Cursor>
void AppendRow(Cursor& cursor, uint32_t count, String& out) {
  out += u'[';
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) out += u',';
    const smart_ptr<I_Value> value = cursor.get_Value(i);
    AppendJsonCell(value ? value->get_Type() : 0, value.get(), EJsonForms::kEngine, out);
  }
  out += u']';
}

// Steps through the rest of the records; `opening` goes before the first
// row's line. Returns whether a row was written.
template <class Cursor>
bool AppendRecords(Cursor& cursor, uint32_t count, const char* opening, String& out) {
  bool any = false;
  while (cursor.NextRecord()) {
    out += any ? "," : opening;
    out += kCRLF;
    out += "\t\t";
    AppendRow(cursor, count, out);
    any = true;
  }
  if (any) {
    out += kCRLF;
    out += "\t]";
  }
  return any;
}

template <class Cursor>
String EngineCursorToJSON(Cursor* cursor) {
  String out("{");
  const uint32_t count = ColumnCount(cursor);
  if (count > 0) {
    AppendNames(*cursor, count, out);
    AppendRecords(*cursor, count, ",\r\n\t\"records\": [", out);
    out += kCRLF;
  }
  out += u'}';
  return out;
}

template <class Cursor>
String EngineStructureToJSON(Cursor* cursor) {
  String out("{");
  const uint32_t count = ColumnCount(cursor);
  if (count > 0) {
    AppendNames(*cursor, count, out);
    out += kCRLF;
  }
  out += u'}';
  return out;
}

template <class Cursor>
String EngineDataToJSON(Cursor* cursor) {
  String out("{");
  const uint32_t count = ColumnCount(cursor);
  if (count > 0) {
    out += "\r\n\t";
    AppendRecords(*cursor, count, "\r\n\t\"records\": [", out);
    out += kCRLF;
  }
  out += u'}';
  return out;
}

}  // namespace

String CursorToJSON(smart_ptr<I_Cursor> cursor) {
  String out("{");
  if (cursor) {
    out += "\r\n\t";
    const uint32_t count = cursor->get_FieldCount();
    if (count > 0) {
      out += "\r\n\t\"fields\": [";
      for (uint32_t i = 1; i <= count; ++i) {
        if (i > 1) out += u',';
        const smart_ptr<I_Field> field = cursor->get_Field(static_cast<uint16_t>(i));
        AppendJsonString(field ? field->get_Name() : String(), out);
      }
      out += u']';
      // Without fields there is nothing a record could show, and a records
      // part with no names before it would not be JSON.
      if (cursor->FirstRecord()) {
        out += ",\r\n\t\"records\": [\r\n\t\t";
        AppendNativeRow(*cursor, count, out);
        while (cursor->NextRecord()) {
          out += ",\r\n\t\t";
          AppendNativeRow(*cursor, count, out);
        }
        out += "\r\n\t]";
      }
    }
    out += kCRLF;
  }
  out += u'}';
  return out;
}

String CursorToJSON(smart_ptr<I_SqliteCursor> cursor) {
  return EngineCursorToJSON(cursor.get());
}
String CursorToJSON(smart_ptr<I_DuckDBCursor> cursor) {
  return EngineCursorToJSON(cursor.get());
}
String CursorStructureToJSON(smart_ptr<I_SqliteCursor> cursor) {
  return EngineStructureToJSON(cursor.get());
}
String CursorStructureToJSON(smart_ptr<I_DuckDBCursor> cursor) {
  return EngineStructureToJSON(cursor.get());
}
String CursorDataToJSON(smart_ptr<I_SqliteCursor> cursor) {
  return EngineDataToJSON(cursor.get());
}
String CursorDataToJSON(smart_ptr<I_DuckDBCursor> cursor) {
  return EngineDataToJSON(cursor.get());
}

}  // namespace tqr::zsql
