#include "tools/output/table_formatter.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "tools/console/console_output.h"
#include "tools/console/terminal_cells.h"
#include "tools/output/unicode_text.h"

namespace ZCLI {
namespace {

using Layout = ZCLI_TableFormatter::Layout;

void write(std::u16string_view text) {
  writeOut(utf16ToUtf8(text));
}

void printRowCount(uint64_t count) {
  writeOut("(" + std::to_string(count) + (count == 1 ? " row)\n" : " rows)\n"));
}

std::string borderLine(std::vector<uint32_t> const& widths) {
  std::string line = "+";
  for (uint32_t width : widths) line += std::string(width + 2, '-') + "+";
  return line + "\n";
}

void printRowLines(std::vector<std::u16string> const& texts, std::vector<uint32_t> const& widths,
                   Layout const& layout) {
  std::vector<std::vector<std::u16string>> cells;
  size_t height = 1;
  for (size_t i = 0; i < widths.size(); ++i) {
    cells.push_back(wrapCell(i < texts.size() ? texts[i] : std::u16string(), widths[i], layout.limits));
    height = std::max(height, cells.back().size());
  }
  std::u16string out;
  for (size_t line = 0; line < height; ++line) {
    out += u"|";
    for (size_t i = 0; i < widths.size(); ++i) {
      std::u16string const& piece = line < cells[i].size() ? cells[i][line] : std::u16string();
      out += u" " + piece;
      if (uint32_t const drawn = cellsOf(piece); drawn < widths[i])
        out += std::u16string(widths[i] - drawn, u' ');
      out += u" |";
    }
    out += u"\n";
  }
  write(out);
}

std::vector<std::u16string> rowTexts(ZCLI_Row const& row) {
  std::vector<std::u16string> texts;
  texts.reserve(row.size());
  for (ZCLI_Cell const& cell : row) texts.push_back(cell.text);
  return texts;
}

void renderHorizontal(ZCLI_FormattedCursor const& cursor, Layout const& layout,
                      std::vector<uint32_t> const& widths) {
  std::string border = borderLine(widths);
  writeOut(border);
  if (!layout.noHeader) {
    printRowLines(cursor.columns, widths, layout);
    writeOut(border);
  }
  uint64_t count = 0;
  cursor.forEachRow([&](ZCLI_Row const& row) {
    printRowLines(rowTexts(row), widths, layout);
    flushOut();
    ++count;
  });
  writeOut(border);
  printRowCount(count);
  flushOut();
}

void renderRecord(std::vector<std::u16string> const& names, ZCLI_Row const& row, uint64_t number,
                  uint32_t width, Layout const& layout) {
  bool showNames = !layout.noHeader;
  // The display form on one line: a name's own line break would part it,
  // and its second line would read as the name of the value beside it.
  std::vector<std::u16string> shownNames;
  uint32_t nameWidth = 0;
  if (showNames)
    for (std::u16string const& name : names) {
      shownNames.push_back(sanitizeForOneLine(name));
      nameWidth = std::max(nameWidth, displayWidth(shownNames.back()));
    }
  if (number > 1) writeOut("\n");
  std::u16string header = u"-[ RECORD " + utf8ToUtf16(std::to_string(number)) + u" ]-";
  uint32_t w = width != 0 ? width : layout.terminalWidth.value_or(0);
  uint32_t target = w < 2 ? std::max<uint32_t>(nameWidth + 15, 40) : w - 1;
  // Dashes fill the line at once: measured at each one, a wide terminal
  // made the header's cost grow with the square of its width.
  if (uint32_t const shown = displayWidth(header); shown < target) header.append(target - shown, u'-');
  write(header + u"\n");
  if (row.empty()) return;
  for (size_t i = 0; i < row.size(); ++i) {
    std::u16string prefix;
    if (showNames) {
      prefix = i < shownNames.size() ? shownNames[i] : std::u16string();
      uint32_t shown = displayWidth(prefix);
      if (shown < nameWidth) prefix += std::u16string(nameWidth - shown, u' ');
      prefix += u" | ";
    }
    uint32_t prefixWidth = displayWidth(prefix);
    // Unwrapped records break a value only at its own line breaks: a value
    // cut by max-chars, longer with its "...", stays on one line.
    uint32_t valueWidth = width == 0 ? kUnlimitedWidth : width > prefixWidth ? width - prefixWidth : 1;
    std::vector<std::u16string> lines = wrapCell(row[i].text, valueWidth, layout.limits);
    std::u16string out;
    for (size_t line = 0; line < lines.size(); ++line)
      out += (line == 0 ? prefix : std::u16string(prefixWidth, u' ')) + lines[line] + u"\n";
    write(out);
  }
}

void renderVertical(ZCLI_FormattedCursor const& cursor, Layout const& layout) {
  uint32_t width =
      layout.format == ZCLI_EOutputFormat::VerticalWrapped ? layout.terminalWidth.value_or(0) : 0;
  uint64_t number = 0;
  cursor.forEachRow([&](ZCLI_Row const& row) {
    renderRecord(cursor.columns, row, ++number, width, layout);
    flushOut();
  });
  printRowCount(number);
  flushOut();
}

void renderUnbounded(ZCLI_FormattedCursor const& cursor, Layout const& layout) {
  renderHorizontal(cursor, layout, ZCLI_TableFormatter::computeColumnWidths(cursor, layout));
}

void renderWrapped(ZCLI_FormattedCursor const& cursor, Layout const& layout, uint32_t w) {
  uint32_t target = w >= 2 ? w - 1 : w;
  renderHorizontal(cursor, layout, ZCLI_TableFormatter::fitColumnWidths(cursor, layout, target));
}

}  // namespace

void ZCLI_TableFormatter::render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) {
  Layout layout;
  layout.format = outputFormat(args);
  layout.noHeader = args.getBool("no-header");
  layout.limits = {args.getUInt32("max-chars"), args.getUInt32("max-lines")};
  layout.terminalWidth = terminalWidth();
  render(cursor, layout);
}

void ZCLI_TableFormatter::render(ZCLI_FormattedCursor const& cursor, Layout const& layout) {
  if (cursor.columns.empty()) return;
  switch (layout.format) {
    case ZCLI_EOutputFormat::VerticalWrapped:
    case ZCLI_EOutputFormat::VerticalUnbounded:
      return renderVertical(cursor, layout);
    case ZCLI_EOutputFormat::Wrapped:
      if (layout.terminalWidth) return renderWrapped(cursor, layout, *layout.terminalWidth);
      return renderUnbounded(cursor, layout);
    case ZCLI_EOutputFormat::Auto: {
      if (!layout.terminalWidth) return renderUnbounded(cursor, layout);
      uint64_t w = *layout.terminalWidth;
      uint64_t frame = 3 * cursor.columns.size() + 1;
      if (w <= frame) return renderVertical(cursor, layout);
      uint64_t least = 0;
      for (std::u16string const& name : cursor.columns)
        least += std::max<uint32_t>(1, std::min<uint32_t>(displayWidth(name), 5));
      if (w - frame < least) return renderVertical(cursor, layout);
      return renderWrapped(cursor, layout, static_cast<uint32_t>(w));
    }
    default:
      return renderUnbounded(cursor, layout);
  }
}

std::vector<uint32_t> ZCLI_TableFormatter::computeColumnWidths(ZCLI_FormattedCursor const& cursor,
                                                               Layout const& layout) {
  std::vector<uint32_t> widths(cursor.columns.size(), 0);
  auto widen = [&](size_t i, std::u16string const& text) {
    for (std::u16string const& line : wrapCell(text, kUnlimitedWidth, layout.limits))
      widths[i] = std::max(widths[i], cellsOf(line));
  };
  for (size_t i = 0; i < cursor.columns.size(); ++i) widen(i, cursor.columns[i]);
  cursor.forEachRow([&](ZCLI_Row const& row) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) widen(i, row[i].text);
  });
  return widths;
}

std::vector<uint32_t> ZCLI_TableFormatter::fitColumnWidths(ZCLI_FormattedCursor const& cursor,
                                                           Layout const& layout, uint32_t target) {
  size_t n = cursor.columns.size();
  std::vector<uint32_t> natural = computeColumnWidths(cursor, layout);
  std::vector<uint64_t> header(n), minimum(n);
  for (size_t i = 0; i < n; ++i) header[i] = displayWidth(cursor.columns[i]);
  uint64_t frame = 3 * n + 1;
  uint64_t available = target > frame ? target - frame : 0;
  uint64_t headerSum = std::accumulate(header.begin(), header.end(), uint64_t{0});
  for (size_t i = 0; i < n; ++i) {
    minimum[i] = available >= headerSum ? header[i] : std::min<uint64_t>(std::max<uint64_t>(header[i], 1), 5);
    // A column narrower than its minimum (a name cut by max-chars) keeps its natural
    // width, and none is narrower than 1, so the share below never runs negative.
    minimum[i] = std::max<uint64_t>(1, std::min<uint64_t>(minimum[i], std::max<uint32_t>(natural[i], 1)));
  }
  uint64_t minimumSum = std::accumulate(minimum.begin(), minimum.end(), uint64_t{0});
  available = std::max(available, minimumSum);
  uint64_t naturalSum = 0;
  for (size_t i = 0; i < n; ++i) naturalSum += std::max<uint64_t>(natural[i], minimum[i]);
  std::vector<uint32_t> widths(n);
  if (naturalSum != minimumSum && naturalSum > available) {
    uint64_t extra = available - minimumSum;
    uint64_t span = naturalSum - minimumSum;
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t grown = std::max<uint64_t>(natural[i], minimum[i]) - minimum[i];
      widths[i] = static_cast<uint32_t>(minimum[i] + grown * extra / span);
      sum += widths[i];
    }
    while (sum < available) {
      size_t best = n;
      uint64_t bestGap = 0;
      for (size_t i = 0; i < n; ++i)
        if (widths[i] < natural[i] && natural[i] - widths[i] > bestGap) {
          best = i;
          bestGap = natural[i] - widths[i];
        }
      if (best == n) break;
      ++widths[best];
      ++sum;
    }
  } else {
    for (size_t i = 0; i < n; ++i) widths[i] = std::max<uint32_t>(natural[i], 1);
  }
  return widths;
}

}  // namespace ZCLI
