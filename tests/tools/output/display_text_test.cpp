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
      // A character wider than the column would push its border out: a
      // stand-in of one cell shows it.
      {"emoji_wider_than_the_column_stands_in",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
       1,
       {},
       {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
      {"chunk_never_parts_a_pair", "a\xF0\x9F\x98\x80", 2, {}, {"a", "\xF0\x9F\x98\x80"}},
      {"max_lines_with_more", "1\n2\n3", 5, {0, 2}, {"1", "2", "..."}},
      {"max_lines_exact", "1\n2", 5, {0, 2}, {"1", "2"}},
      {"max_lines_empty_last_line_counts", "1\n2\n", 5, {0, 2}, {"1", "2", "..."}},
      {"max_lines_within_a_wrapped_line", "abcdef", 2, {0, 2}, {"ab", "cd", "..."}},
      {"max_chars_dots_wrap", "abcdefgh", 4, {5, 0}, {"abcd", "e..."}},
      {"empty_line_kept", "a\n\nb", 5, {}, {"a", "", "b"}},
      // Wide characters fill a column by their cells, and marks stay with
      // the character they are drawn over.
      {"wide_characters_by_cells",
       "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97",
       4,
       {},
       {"\xE4\xB8\xAD\xE6\x96\x87", "\xE5\xAD\x97"}},
      {"wide_character_missing_the_last_cell",
       "a\xE4\xB8\xAD\xE6\x96\x87",
       4,
       {},
       {"a\xE4\xB8\xAD", "\xE6\x96\x87"}},
      {"wide_character_wider_than_the_column_stands_in",
       "\xE4\xB8\xAD\xE6\x96\x87"
       "a",
       1,
       {},
       {"\xEF\xBF\xBD", "\xEF\xBF\xBD", "a"}},
      {"joined_emoji_wider_than_the_column_stands_in",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
       1,
       {},
       {"\xEF\xBF\xBD"}},
      // An emoji joined of several is one character: no cut parts it.
      {"joined_emoji_stays_whole",
       "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
       "b",
       3,
       {},
       {"a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "b"}},
      {"flag_stays_whole",
       "a\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
       2,
       {},
       {"a", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}},
      {"max_chars_keeps_a_joined_emoji",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7xyz",
       10,
       {3, 0},
       {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7x..."}},
      {"break_among_wide_characters",
       "\xE4\xB8\xAD \xE6\x96\x87\xE5\xAD\x97",
       5,
       {},
       {"\xE4\xB8\xAD ", "\xE6\x96\x87\xE5\xAD\x97"}},
      {"marks_stay_with_their_character",
       "e\xCC\x81"
       "e\xCC\x81"
       "e\xCC\x81",
       2,
       {},
       {"e\xCC\x81"
        "e\xCC\x81",
        "e\xCC\x81"}},
      {"max_chars_by_cells", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 10, {3, 0}, {"\xE4\xB8\xAD..."}},
      {"max_chars_keeps_a_mark",
       "e\xCC\x81"
       "e\xCC\x81",
       10,
       {1, 0},
       {"e\xCC\x81..."}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.value, c.width, c.limits), c.lines);
  }
}

// The cells a terminal draws the longest line in: two for an East Asian
// wide or fullwidth character and most emoji, none for a combining mark.
TEST(DisplayWidth, CountsTheCellsOfTheLongestShownLine) {
  struct Case {
    char const* text;
    uint32_t width;
  } const cases[] = {{"", 0},
                     {"abc", 3},
                     {"ab\ncdef", 4},
                     {"\t", 2},
                     {"\xC2\x85", 6},
                     {"\xF0\x9F\x98\x80", 2},
                     {"\xE4\xB8\xAD", 2},
                     {"\xE4\xB8\xAD\xE6\x96\x87\nabc", 4},
                     {"\xED\x95\x9C", 2},
                     {"\xEF\xBC\xA1", 2},
                     {"\xEF\xBD\xB1", 1},
                     {"e\xCC\x81", 1},
                     {"a\xE2\x80\x8B", 1},
                     // Emoji joined by ZWJ, or made emoji by a presentation selector.
                     {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2},
                     {"\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", 2},
                     {"\xE2\x9D\xA4\xEF\xB8\x8F", 2},
                     {"1\xEF\xB8\x8F\xE2\x83\xA3", 2},
                     {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},
                     {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},
                     {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", 2}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZCLI::displayWidth(ZCLI::utf8ToUtf16(c.text)), c.width);
  }
}

}  // namespace
}  // namespace tqr::test
