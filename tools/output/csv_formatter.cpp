#include "tools/output/csv_formatter.h"

#include "tools/console/console_output.h"
#include "tools/output/unicode_text.h"

namespace ZCLI {

std::u16string quoteCsvField(std::u16string_view text, char16_t separator) {
  if (text.empty()) return {};
  bool quote = false;
  for (char16_t unit : text)
    if (unit == separator || unit == u'"' || unit == u'\n' || unit == u'\r') quote = true;
  if (!quote) return std::u16string(text);
  std::u16string quoted = u"\"";
  for (char16_t unit : text) {
    if (unit == u'"') quoted += u'"';
    quoted += unit;
  }
  return quoted + u"\"";
}

void ZCLI_CSVFormatter::render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) {
  std::u16string separator = utf8ToUtf16(args.get("separator"));
  bool single = !separator.empty() && (separator[0] < 0xD800 || separator[0] > 0xDFFF);
  render(cursor, single ? separator[0] : u',', args.getBool("no-header"));
}

void ZCLI_CSVFormatter::render(ZCLI_FormattedCursor const& cursor, char16_t separator, bool noHeader) {
  if (cursor.columns.empty()) return;
  if (!noHeader) {
    std::u16string line;
    for (size_t i = 0; i < cursor.columns.size(); ++i) {
      if (i > 0) line += separator;
      line += quoteCsvField(cursor.columns[i], separator);
    }
    writeOut(utf16ToUtf8(line) + "\n");
  }
  cursor.forEachRow([&](ZCLI_Row const& row) {
    std::u16string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += separator;
      if (!row[i].isNull) line += quoteCsvField(row[i].text, separator);
    }
    writeOut(utf16ToUtf8(line) + "\n");
    flushOut();
  });
  flushOut();
}

}  // namespace ZCLI
