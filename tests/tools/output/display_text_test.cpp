// The cell lines of the table formatter: wrapping, limits and widths.
#include "tools/output/display_text.h"

#include <gtest/gtest.h>

#include "tools/output/unicode_text.h"

namespace tqr::test {
namespace {

std::vector<std::string> Lines(std::string const& value, uint32_t width, ZCLI::ZCLI_CellLimits limits = {}) {
  std::vector<std::string> lines;
  for (std::u16string const& line : ZCLI::wrapCell(ZCLI::utf8ToUtf16(value), width, limits))
    lines.push_back(ZCLI::utf16ToUtf8(line));
  return lines;
}

TEST(WrapCell, CasesOfTheLimitsAndBreaks) {
  struct Case {
    char const* name;
    std::string value;
    uint32_t width;
    ZCLI::ZCLI_CellLimits limits;
    std::vector<std::string> lines;
  } const cases[] = {
      {"empty", "", 5, {}, {""}},
      {"break_stays_at_line_end", "a-b-c-d", 4, {}, {"a-b-", "c-d"}},
      {"hard_cut",
       std::string(30, 'x'),
       10,
       {},
       {std::string(10, 'x'), std::string(10, 'x'), std::string(10, 'x')}},
      {"last_break_of_the_chunk", "ab cd,ef", 6, {}, {"ab cd,", "ef"}},
      {"width_zero_makes_progress", "abc", 0, {}, {"a", "b", "c"}},
      {"pair_wider_than_width_stays_whole",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
       1,
       {},
       {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
      {"chunk_never_parts_a_pair", "a\xF0\x9F\x98\x80", 2, {}, {"a", "\xF0\x9F\x98\x80"}},
      {"max_lines_with_more", "1\n2\n3", 5, {0, 2}, {"1", "2", "..."}},
      {"max_lines_exact", "1\n2", 5, {0, 2}, {"1", "2"}},
      {"max_lines_empty_last_line_counts", "1\n2\n", 5, {0, 2}, {"1", "2", "..."}},
      {"max_lines_within_a_wrapped_line", "abcdef", 2, {0, 2}, {"ab", "cd", "..."}},
      {"max_chars_dots_wrap", "abcdefgh", 4, {5, 0}, {"abcd", "e..."}},
      {"empty_line_kept", "a\n\nb", 5, {}, {"a", "", "b"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.value, c.width, c.limits), c.lines);
  }
}

TEST(DisplayWidth, CountsTheLongestShownLineInUnits) {
  struct Case {
    char const* text;
    uint32_t width;
  } const cases[] = {{"", 0},
                     {"abc", 3},
                     {"ab\ncdef", 4},
                     {"\t", 2},
                     {"\xC2\x85", 6},
                     {"\xF0\x9F\x98\x80", 2},
                     {"\xE4\xB8\xAD", 1}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZCLI::displayWidth(ZCLI::utf8ToUtf16(c.text)), c.width);
  }
}

}  // namespace
}  // namespace tqr::test
