// A terminal's screen as the line editor's output leaves it: printable
// characters in cells (two for the wide ones), rows that wrap at the
// width with the cursor held on the last cell until the next character
// comes, CR, LF, and the editor's sequences for moving up, moving right and
// erasing to the end of the screen. The tests read the rows and the cursor
// back, as a person sees them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/console/terminal_cells.h"
#include "tools/output/unicode_text.h"

namespace tqr::test {

class TerminalScreen {
 public:
  explicit TerminalScreen(size_t width) : mWidth(width) {}

  void write(std::string_view bytes) {
    std::u16string const text = ZCLI::utf8ToUtf16(bytes);
    for (size_t at = 0, length = 0; at < text.size(); at += length) {
      char32_t const point = ZCLI::codePointAt(text, at, length);
      if (point == U'\x1b' && at + 1 < text.size() && text[at + 1] == u'[') {
        // ESC [ digits final
        size_t end = at + 2, number = 0;
        bool counted = false;
        for (; end < text.size() && text[end] >= u'0' && text[end] <= u'9'; ++end) {
          number = number * 10 + (text[end] - u'0');
          counted = true;
        }
        sequence(end < text.size() ? text[end] : u'?', counted ? number : 1);
        length = end + 1 - at;
      } else if (point == U'\r') {
        mColumn = 0;
        mPendingWrap = false;
      } else if (point == U'\n') {
        ++mRow;
        mPendingWrap = false;
      } else if (point == U'\b') {
        if (mColumn > 0) --mColumn;
        mPendingWrap = false;
      } else {
        put(point, std::u16string(text.substr(at, length)));
      }
    }
  }

  // The rows' text, blank cells at their ends left out.
  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    for (std::vector<std::u16string> const& row : mCells) {
      std::u16string line;
      for (std::u16string const& cell : row)
        if (cell != kRightHalf) line += cell.empty() ? u" " : cell;
      while (!line.empty() && line.back() == u' ') line.pop_back();
      shown.push_back(ZCLI::utf16ToUtf8(line));
    }
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    return shown;
  }
  size_t row() const { return mRow; }
  size_t column() const { return mColumn; }
  bool pendingWrap() const { return mPendingWrap; }

 private:
  // The second cell of a wide character.
  static constexpr std::u16string_view kRightHalf = u"\uFFFF";

  void sequence(char16_t final, size_t number) {
    mPendingWrap = false;
    if (final == u'A') mRow = mRow >= number ? mRow - number : 0;
    if (final == u'C') mColumn = std::min(mColumn + number, mWidth - 1);
    if (final == u'J') {
      std::vector<std::u16string>& row = cells(mRow);
      row.resize(std::min(row.size(), mColumn));
      if (mCells.size() > mRow + 1) mCells.resize(mRow + 1);
    }
  }
  void put(char32_t point, std::u16string const& character) {
    size_t const width = ZCLI::cellsOf(point);
    if (width == 0) {
      // A mark joins the cell before it.
      std::vector<std::u16string>& row = cells(mRow);
      size_t before = mPendingWrap ? mColumn : mColumn - (mColumn > 0 ? 1 : 0);
      if (before > 0 && before < row.size() && row[before] == kRightHalf) --before;
      if (before < row.size()) row[before] += character;
      return;
    }
    if (mPendingWrap || mColumn + width > mWidth) {
      ++mRow;
      mColumn = 0;
      mPendingWrap = false;
    }
    std::vector<std::u16string>& row = cells(mRow);
    if (row.size() < mColumn + width) row.resize(mColumn + width);
    row[mColumn] = character;
    if (width == 2) row[mColumn + 1] = kRightHalf;
    mColumn += width;
    if (mColumn >= mWidth) {
      mColumn = mWidth - 1;
      mPendingWrap = true;
    }
  }
  std::vector<std::u16string>& cells(size_t row) {
    if (mCells.size() <= row) mCells.resize(row + 1);
    return mCells[row];
  }

  size_t mWidth;
  std::vector<std::vector<std::u16string>> mCells;
  size_t mRow = 0;
  size_t mColumn = 0;
  bool mPendingWrap = false;
};

}  // namespace tqr::test
