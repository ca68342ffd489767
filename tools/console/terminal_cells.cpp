#include "tools/console/terminal_cells.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace ZCLI {

uint32_t cellsOf(char32_t point) {
  // Below the combining marks every character takes one cell (the soft
  // hyphen too, as terminals draw it): most text is counted without asking
  // for its properties.
  if (point < 0x300) return 1;
  UChar32 const character = static_cast<UChar32>(point);
  int8_t const category = u_charType(character);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR ||
      (point >= 0x1160 && point <= 0x11FF))
    return 0;
  int32_t const width = u_getIntPropertyValue(character, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

char32_t codePointAt(std::u16string_view text, size_t at, size_t& length) {
  char16_t const unit = text[at];
  if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
      text[at + 1] <= 0xDFFF) {
    length = 2;
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  }
  length = 1;
  return unit;
}

uint32_t cellsOf(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x300; }))
    return static_cast<uint32_t>(text.size());
  uint32_t cells = 0;
  for (size_t at = 0, length = 1; at < text.size(); at += length) {
    if (text[at] < 0x300) {
      ++cells;
      length = 1;
      continue;
    }
    cells += cellsOf(codePointAt(text, at, length));
  }
  return cells;
}

ZCLI_DrawnCharacter drawnCharacterAt(std::u16string_view text, size_t at) {
  // Most text: a character below the marks that no mark follows.
  if (text[at] < 0x300 && (at + 1 == text.size() || text[at + 1] < 0x300)) return {1, 1};
  ZCLI_DrawnCharacter drawn;
  size_t length = 0;
  drawn.cells = cellsOf(codePointAt(text, at, length));
  drawn.length = length;
  while (at + drawn.length < text.size()) {
    char32_t const next = codePointAt(text, at + drawn.length, length);
    if (next == u'\n' || cellsOf(next) != 0) break;
    drawn.length += length;
  }
  return drawn;
}

}  // namespace ZCLI
