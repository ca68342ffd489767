#include "tools/output/csv_formatter.h"

#include "tools/console/console_output.h"
#include "tools/output/display_text.h"
#include "tools/output/unicode_text.h"

namespace ZCLI {

bool checkCsvSeparator(ZCLI_Args& args, std::string& failure) {
  std::string const separator = args.get("separator");
  if (separator.empty() || (separator[0] != '"' && separator[0] != '\r' && separator[0] != '\n')) return true;
  failure = "option '--separator' requires a character other than a double quote, CR or LF";
  return false;
}

std::u16string quoteCsvField(std::u16string_view text, std::u16string_view separator) {
  if (text.empty()) return {};
  bool quote = !separator.empty() && text.find(separator) != std::u16string_view::npos;
  for (char16_t unit : text)
    if (unit == u'"' || unit == u'\n' || unit == u'\r') quote = true;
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
  // The first character, also one beyond the basic plane (a surrogate pair).
  bool pair = separator.size() >= 2 && isHighSurrogate(separator[0]) && isLowSurrogate(separator[1]);
  if (separator.empty()) separator = u",";
  separator.resize(pair ? 2 : 1);
  render(cursor, std::u16string_view(separator), args.getBool("no-header"));
}

void ZCLI_CSVFormatter::render(ZCLI_FormattedCursor const& cursor, std::u16string_view separator,
                               bool noHeader) {
  if (cursor.columns.empty()) return;
  // A file or a pipe gets the fields as they are: a program reads them. On
  // a terminal a stored escape sequence would steer it, so the controls
  // show as the tables show them.
  bool const shown = outputOnTerminal();
  auto const writeLine = [shown](std::u16string const& line) {
    writeOut(utf16ToUtf8(shown ? sanitizeKeepingTabs(line) : line) + "\n");
  };
  if (!noHeader) {
    std::u16string line;
    for (size_t i = 0; i < cursor.columns.size(); ++i) {
      if (i > 0) line += separator;
      line += quoteCsvField(cursor.columns[i], separator);
    }
    writeLine(line);
  }
  cursor.forEachRow([&](ZCLI_Row const& row) {
    std::u16string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += separator;
      // The text 'NULL' gives an empty field, as NULL and an empty text do.
      if (!row[i].isNull && row[i].text != u"NULL") line += quoteCsvField(row[i].text, separator);
    }
    writeLine(line);
    flushOut();
  });
  flushOut();
}

}  // namespace ZCLI
