// How a value looks in the table formatter: control characters made
// visible, widths in the cells a terminal draws it in, and the lines of a cell wrapped to a
// width and cut by the option limits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZCLI {

inline constexpr uint32_t kUnlimitedWidth = 0xFFFFFFFFu;

// 0 means no limit; max-chars counts cells, so that a cut value of wide
// characters is no wider than one of narrow ones.
struct ZCLI_CellLimits {
  uint32_t maxChars = 0;
  uint32_t maxLines = 0;
};

std::u16string sanitizeForDisplay(std::u16string_view text);
// The display form for text that reaches a terminal outside the tables (a
// message, a CSV line): tabs stay, as they only move the cursor along its
// line and lay out what is shown.
std::u16string sanitizeKeepingTabs(std::u16string_view text);
// The display form on one line: line breaks show as ^M and ^J, where a
// text whose lines would stand apart from what follows them (a column name
// before its value) must be told apart from its neighbours.
std::u16string sanitizeForOneLine(std::u16string_view text);
uint32_t displayWidth(std::u16string_view text);
// A width of 0 is taken as 1, so that every line makes progress.
std::vector<std::u16string> wrapCell(std::u16string_view value, uint32_t width, ZCLI_CellLimits limits);

}  // namespace ZCLI
