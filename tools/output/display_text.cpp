#include "tools/output/display_text.h"

#include <algorithm>

#include "tools/console/terminal_cells.h"

namespace ZCLI {
namespace {

constexpr std::u16string_view kStandIn = u"\uFFFD";

bool needsSanitizing(char16_t unit) {
  return unit < 32 || unit == 127 || (unit >= 0x80 && unit <= 0x9F) || unit == 0xFEFF;
}

// The units of the text's longest start that takes at most `cells` cells,
// ending between characters as the terminal draws them.
size_t startWithin(std::u16string_view text, uint64_t cells) {
  // Text below the marks takes a cell a unit, up to a unit that is no mark.
  size_t const span = static_cast<size_t>(std::min<uint64_t>(text.size(), cells + 1));
  if (std::all_of(text.begin(), text.begin() + span, [](char16_t unit) { return unit < 0x300; }))
    return static_cast<size_t>(std::min<uint64_t>(cells, text.size()));
  size_t at = 0;
  for (uint64_t taken = 0; at < text.size();) {
    // Most text: a character below the marks that no mark follows takes one cell.
    if (text[at] < 0x300 && (at + 1 == text.size() || text[at + 1] < 0x300)) {
      if (taken == cells) break;
      ++taken;
      ++at;
      continue;
    }
    ZCLI_DrawnCharacter const drawn = drawnCharacterAt(text, at);
    if (taken + drawn.cells > cells) break;
    taken += drawn.cells;
    at += drawn.length;
  }
  return at;
}

bool isBreak(char16_t unit) {
  return unit == u'\t' || unit == u',' || unit == u'/' || unit == u'\\' || unit == u' ' || unit == u'-' ||
         unit == u'_';
}

std::vector<std::u16string_view> splitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return lines;
}

}  // namespace

std::u16string sanitizeForDisplay(std::u16string_view text) {
  auto first = std::find_if(text.begin(), text.end(), needsSanitizing);
  if (first == text.end()) return std::u16string(text);
  std::u16string result(text.begin(), first);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (size_t i = static_cast<size_t>(first - text.begin()); i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit == u'\r') {
      result += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (unit == u'\n') {
      result += u'\n';
    } else if (unit < 32) {
      result += u'^';
      result += static_cast<char16_t>(unit + 64);
    } else if (unit == 127) {
      result += u"^?";
    } else if ((unit >= 0x80 && unit <= 0x9F) || unit == 0xFEFF) {
      result += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) result += kHex[(unit >> shift) & 0xF];
    } else {
      result += unit;
    }
  }
  return result;
}

std::u16string sanitizeKeepingTabs(std::u16string_view text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (size_t from = 0; from <= text.size();) {
    size_t const tab = std::min(text.find(u'\t', from), text.size());
    shown += sanitizeForDisplay(text.substr(from, tab - from));
    if (tab < text.size()) shown += u'\t';
    from = tab + 1;
  }
  return shown;
}

std::u16string sanitizeForOneLine(std::u16string_view text) {
  std::u16string oneLine;
  oneLine.reserve(text.size());
  for (char16_t unit : text) {
    if (unit == u'\r' || unit == u'\n') {
      oneLine += u'^';
      oneLine += static_cast<char16_t>(unit + 64);
    } else {
      oneLine += unit;
    }
  }
  return sanitizeForDisplay(oneLine);
}

uint32_t displayWidth(std::u16string_view text) {
  std::u16string shown = sanitizeForDisplay(text);
  size_t widest = 0;
  for (std::u16string_view line : splitLines(shown)) widest = std::max<size_t>(widest, cellsOf(line));
  return static_cast<uint32_t>(widest);
}

std::vector<std::u16string> wrapCell(std::u16string_view value, uint32_t width, ZCLI_CellLimits limits) {
  std::u16string shown = sanitizeForDisplay(value);
  if (shown.empty()) return {std::u16string()};
  width = std::max<uint32_t>(width, 1);
  // A line break counts as the one character it is.
  if (limits.maxChars > 0)
    if (size_t const cut = startWithin(shown, limits.maxChars); cut < shown.size())
      shown = shown.substr(0, cut) + u"...";
  std::vector<std::u16string> lines;
  auto full = [&] { return limits.maxLines > 0 && lines.size() >= limits.maxLines; };
  for (std::u16string_view source : splitLines(shown)) {
    if (full()) {
      lines.emplace_back(u"...");
      return lines;
    }
    if (source.empty()) {
      lines.emplace_back();
      continue;
    }
    for (size_t at = 0; at < source.size();) {
      if (full()) {
        lines.emplace_back(u"...");
        return lines;
      }
      std::u16string_view rest = source.substr(at);
      size_t length = startWithin(rest, width);
      if (length < rest.size()) {
        size_t lastBreak = std::u16string_view::npos;
        for (size_t i = 0; i < length; ++i)
          if (isBreak(rest[i])) lastBreak = i;
        if (lastBreak != std::u16string_view::npos) length = lastBreak + 1;
        // A character wider than the column (a wide one in a column of one
        // cell) would push the border out by a cell: a stand-in of one cell shows it.
        if (length == 0) {
          lines.emplace_back(kStandIn);
          at += drawnCharacterAt(rest, 0).length;
          continue;
        }
      }
      lines.emplace_back(rest.substr(0, length));
      at += length;
    }
  }
  return lines;
}

}  // namespace ZCLI
