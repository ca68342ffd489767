#include "zshared/values/sql/render/cursor_xml.h"

#include <vector>

#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/render/xml_forms.h"

namespace tqr::zsql {

namespace {

constexpr const char* kCRLF = "\r\n";

void Indent(int level, String& out) {
  for (int i = 0; i < level; ++i) out += u'\t';
}

void OpenLine(int level, const char* element, String& out) {
  Indent(level, out);
  out += u'<';
  out += element;
  out += u'>';
  out += kCRLF;
}

void CloseRoot(const char* root, String& out) {
  out += "</";
  out += root;
  out += u'>';
  out += kCRLF;
}

const char* RootOf(const I_SqliteCursor*) {
  return "SqliteCursor";
}
const char* RootOf(const I_DuckDBCursor*) {
  return "DuckDBCursor";
}

template <class Cursor>
uint32_t ColumnCount(const Cursor* cursor) {
  const int32_t count = cursor ? cursor->get_ColumnCount() : 0;
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

// Entered at level 1: the columns one level deeper.
template <class Cursor>
void AppendStructurePart(const Cursor* cursor, int level, String& out) {
  const uint32_t count = ColumnCount(cursor);
  for (uint32_t i = 0; i < count; ++i) {
    Indent(level + 1, out);
    out += "<field name=\"";
    AppendXmlText(cursor->get_ColumnName(i), out);
    out += "\"/>";
    out += kCRLF;
  }
  out += kCRLF;
}

template <class Cursor>
void AppendDataPart(Cursor* cursor, int level, String& out) {
  const uint32_t count = ColumnCount(cursor);
  if (count > 0) {
    // The element names depend on the columns only.
    std::vector<String> names(count);
    for (uint32_t i = 0; i < count; ++i) AppendXmlElementName(cursor->get_ColumnName(i), names[i]);
    while (cursor->NextRecord()) {
      OpenLine(level + 1, "ROW", out);
      for (uint32_t i = 0; i < count; ++i) {
        Indent(level + 2, out);
        out += u'<';
        out += names[i];
        out += u'>';
        const smart_ptr<I_Value> value = cursor->get_Value(i);
        AppendXmlCell(value.get(), out);
        out += "</";
        out += names[i];
        out += u'>';
        out += kCRLF;
      }
      OpenLine(level + 1, "/ROW", out);
    }
  }
  out += kCRLF;
}

template <class Cursor>
String ToXML(Cursor* cursor) {
  String out;
  const char* root = RootOf(cursor);
  OpenLine(0, root, out);
  OpenLine(1, "structure", out);
  AppendStructurePart(cursor, 1, out);
  OpenLine(1, "/structure", out);
  OpenLine(1, "data", out);
  AppendDataPart(cursor, 1, out);
  OpenLine(1, "/data", out);
  CloseRoot(root, out);
  return out;
}

template <class Cursor>
String StructureToXML(Cursor* cursor) {
  String out;
  const char* root = RootOf(cursor);
  OpenLine(0, root, out);
  OpenLine(1, "Structure", out);
  AppendStructurePart(cursor, 1, out);
  OpenLine(1, "/Structure", out);
  CloseRoot(root, out);
  return out;
}

template <class Cursor>
String DataToXML(Cursor* cursor) {
  String out;
  const char* root = RootOf(cursor);
  OpenLine(0, root, out);
  OpenLine(1, "data", out);
  AppendDataPart(cursor, 1, out);
  OpenLine(1, "/data", out);
  CloseRoot(root, out);
  return out;
}

}  // namespace

String CursorToXML(smart_ptr<I_SqliteCursor> cursor) {
  return ToXML(cursor.get());
}
String CursorToXML(smart_ptr<I_DuckDBCursor> cursor) {
  return ToXML(cursor.get());
}
String CursorStructureToXML(smart_ptr<I_SqliteCursor> cursor) {
  return StructureToXML(cursor.get());
}
String CursorStructureToXML(smart_ptr<I_DuckDBCursor> cursor) {
  return StructureToXML(cursor.get());
}
String CursorDataToXML(smart_ptr<I_SqliteCursor> cursor) {
  return DataToXML(cursor.get());
}
String CursorDataToXML(smart_ptr<I_DuckDBCursor> cursor) {
  return DataToXML(cursor.get());
}

}  // namespace tqr::zsql
