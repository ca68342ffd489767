#include "tools/output/json_formatter.h"

#include "tools/console/console_output.h"
#include "tools/output/unicode_text.h"

namespace ZCLI {

std::u16string jsonEscaped(std::u16string_view text, bool forTerminal) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    // Half of a character beyond the basic plane (a text cut inside one) has
    // no UTF-8 form: only the escape carries it to the reader.
    bool const steers = forTerminal && (unit == 0x7F || (unit >= 0x80 && unit <= 0x9F));
    if (unit < 0x20 || steers || isUnpairedSurrogate(text, i)) {
      escaped += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) escaped += kHex[(unit >> shift) & 0xF];
      continue;
    }
    if (unit == u'"' || unit == u'/' || unit == u'\\') escaped += u'\\';
    escaped += unit;
  }
  return escaped;
}

void ZCLI_JSONFormatter::render(ZCLI_FormattedCursor const& cursor, ZCLI_Args&) {
  render(cursor);
}

void ZCLI_JSONFormatter::render(ZCLI_FormattedCursor const& cursor) {
  if (cursor.columns.empty()) {
    writeOut("[]\n");
    flushOut();
    return;
  }
  writeOut("[\n");
  bool first = true;
  // DEL and the C1 controls, which a terminal acts on, go there as their
  // escapes: the same JSON value. A file or a pipe gets them as they are.
  bool const forTerminal = outputOnTerminal();
  cursor.forEachRow([&](ZCLI_Row const& row) {
    std::u16string text = first ? u"  {" : u",\n  {";
    first = false;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += u", ";
      text += u"\"" +
              jsonEscaped(i < cursor.columns.size() ? cursor.columns[i] : std::u16string(), forTerminal) +
              u"\": ";
      text += row[i].isNull ? u"null" : u"\"" + jsonEscaped(row[i].text, forTerminal) + u"\"";
    }
    writeOut(utf16ToUtf8(text + u"}"));
    flushOut();
  });
  if (!first) writeOut("\n");
  writeOut("]\n");
  flushOut();
}

}  // namespace ZCLI
