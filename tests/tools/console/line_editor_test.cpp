// The line editor's redraw: the bytes that put the prompt, the buffer and
// the cursor on the screen, also when a line is longer than the terminal is
// wide and takes more than one of its rows.
#include "tools/console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/console/terminal_screen.h"

namespace tqr {
namespace line_editor_test {
namespace {

// Man, ZWJ, woman, ZWJ, girl: one emoji of two cells.
constexpr char const* kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

struct RedrawCase {
  char const* name;
  std::string buffer;
  size_t cursor;
  size_t previousRow;
  size_t width;
  std::string out;
  size_t row;
};

void PrintTo(RedrawCase const& c, std::ostream* os) {
  *os << c.name;
}

class Redraw : public testing::TestWithParam<RedrawCase> {};

TEST_P(Redraw, MovesOverTheRowsOfTheScreen) {
  RedrawCase const& c = GetParam();
  size_t row = 99;
  EXPECT_EQ(ZCLI::redrawText("zcli> ", c.buffer, c.cursor, c.previousRow, row, c.width), c.out);
  EXPECT_EQ(row, c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Redraw,
    testing::Values(RedrawCase{"width_unknown", "ab", 2, 0, 0, "\r\x1b[Jzcli> ab\r\x1b[8C", 0},
                    RedrawCase{"short_line", "ab", 1, 0, 80, "\r\x1b[Jzcli> ab\r\x1b[7C", 0},
                    RedrawCase{"two_lines_cursor_at_start", "a\nb", 0, 1, 80,
                               "\r\x1b[1A\x1b[Jzcli> a\r\n   -> b\x1b[1A\r\x1b[6C", 0},
                    RedrawCase{"wrapped_cursor_at_end", "abcdefgh", 8, 0, 10,
                               "\r\x1b[Jzcli> abcdefgh\r\x1b[4C", 1},
                    RedrawCase{"wrapped_cursor_on_first_row", "abcdefgh", 0, 1, 10,
                               "\r\x1b[1A\x1b[Jzcli> abcdefgh\x1b[1A\r\x1b[6C", 0},
                    RedrawCase{"row_filled_exactly", "abcd", 4, 0, 10, "\r\x1b[Jzcli> abcd\r\n\r", 1},
                    RedrawCase{"filled_row_before_a_line_break", "abcd\nx", 4, 0, 10,
                               "\r\x1b[Jzcli> abcd\r\n   -> x\x1b[1A\r\x1b[9C", 0},
                    RedrawCase{"wrapped_then_continued", "abcdefgh\nxyz", 12, 1, 10,
                               "\r\x1b[1A\x1b[Jzcli> abcdefgh\r\n   -> xyz\r\x1b[9C", 2},
                    // The terminal's tab stops would move its cursor past the editor's count.
                    RedrawCase{"tab_drawn_as_one_blank", "a\tb", 2, 0, 80, "\r\x1b[Jzcli> a b\r\x1b[8C", 0},
                    RedrawCase{"characters_not_bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, 0, 10,
                               "\r\x1b[Jzcli> \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\x1b[1C", 1}),
    [](testing::TestParamInfo<RedrawCase> const& row) { return std::string(row.param.name); });

// A terminal gives an East Asian wide character (and most emoji) two cells
// and a combining mark none; one that no longer fits the cells left in a
// row starts the next one. The cursor counts cells, not characters.
TEST(RedrawCells, WideCharactersTakeTwoCellsAndMarksNone) {
  RedrawCase const cases[] = {
      {"wide_characters_take_two_cells", "\xE4\xB8\xAD\xE6\x96\x87", 6, 0, 80,
       "\r\x1b[Jzcli> \xE4\xB8\xAD\xE6\x96\x87\r\x1b[10C", 0},
      {"cursor_after_a_wide_character", "\xE4\xB8\xAD\xE6\x96\x87", 3, 0, 80,
       "\r\x1b[Jzcli> \xE4\xB8\xAD\xE6\x96\x87\r\x1b[8C", 0},
      {"emoji_takes_two_cells",
       "\xF0\x9F\x98\x80"
       "a",
       5, 0, 80,
       "\r\x1b[Jzcli> \xF0\x9F\x98\x80"
       "a\r\x1b[9C",
       0},
      {"combining_mark_takes_no_cell", "e\xCC\x81x", 4, 0, 80, "\r\x1b[Jzcli> e\xCC\x81x\r\x1b[8C", 0},
      {"wide_character_missing_the_last_cell_wraps", "ab\xE4\xB8\xAD", 5, 0, 9,
       "\r\x1b[Jzcli> ab\xE4\xB8\xAD\r\x1b[2C", 1},
      {"wide_characters_filling_a_row", "ab\xE4\xB8\xAD", 5, 0, 10, "\r\x1b[Jzcli> ab\xE4\xB8\xAD\r\n\r", 1},
      {"wide_characters_wrap_by_cells", "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 3, 0, 10,
       "\r\x1b[Jzcli> \xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\x1b[1A\r\x1b[8C", 0},
      // Emoji joined by ZWJ, made emoji by a presentation selector, a flag:
      // each one character of two cells.
      {"joined_emoji_takes_two_cells", std::string(kFamily) + "a", 19, 0, 80,
       "\r\x1b[Jzcli> " + std::string(kFamily) + "a\r\x1b[9C", 0},
      {"emoji_by_its_selector",
       "\xE2\x9D\xA4\xEF\xB8\x8F"
       "a",
       6, 0, 80,
       "\r\x1b[Jzcli> \xE2\x9D\xA4\xEF\xB8\x8F"
       "a\r\x1b[8C",
       0},
      {"joined_emoji_missing_the_last_cell_wraps", "abc" + std::string(kFamily), 21, 0, 10,
       "\r\x1b[Jzcli> abc" + std::string(kFamily) + "\r\x1b[2C", 1},
      // A control character of the C1 range, which a terminal would act
      // on, shows as the table does, in letters that wrap as letters do.
      {"c1_control_shown_as_letters",
       "a\xC2\x9B"
       "b",
       4, 0, 80, "\r\x1b[Jzcli> a\\u009Bb\r\x1b[14C", 0},
      {"c1_control_wraps_by_its_letters", "abc\xC2\x85", 5, 0, 10, "\r\x1b[Jzcli> abc\\u0085\r\x1b[5C", 1},
      {"control_character_wraps_by_its_letters", "abc\x01", 4, 0, 10, "\r\x1b[Jzcli> abc^A\r\x1b[1C", 1},
      // On a terminal of one column a wide character would run past its edge.
      {"wide_character_on_one_column_stands_in", "\xE4\xB8\xAD", 3, 0, 1, "\r\x1b[Jzcli> \xEF\xBF\xBD\r\n\r",
       7}};
  for (RedrawCase const& c : cases) {
    SCOPED_TRACE(c.name);
    size_t row = 99;
    EXPECT_EQ(ZCLI::redrawText("zcli> ", c.buffer, c.cursor, c.previousRow, row, c.width), c.out);
    EXPECT_EQ(row, c.row);
  }
}

// Left and Right cross a character as the terminal draws it, so that the
// cursor never stands inside one; Delete takes it whole and Backspace its
// last code point, as one key typed it.
TEST(Keys, MoveOverWholeDrawnCharacters) {
  using K = ZCLI::ZCLI_EKey;
  std::string const family = kFamily;
  std::string const man = "\xF0\x9F\x91\xA8";
  std::string const flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  struct Case {
    char const* name;
    std::string buffer;
    std::vector<K> keys;
    std::string after;
    size_t cursor;
  } const cases[] = {
      {"left_over_a_joined_emoji", "a" + family + "b", {K::End, K::Left, K::Left}, "a" + family + "b", 1},
      {"right_over_a_joined_emoji",
       "a" + family + "b",
       {K::Home, K::Right, K::Right},
       "a" + family + "b",
       19},
      {"left_over_a_flag", flag + flag, {K::End, K::Left}, flag + flag, 8},
      {"left_over_a_mark", "e\xCC\x81x", {K::End, K::Left, K::Left}, "e\xCC\x81x", 0},
      {"delete_takes_a_joined_emoji", "a" + family + "b", {K::Home, K::Right, K::Delete}, "ab", 1},
      {"delete_takes_a_letter_with_its_mark", "e\xCC\x81x", {K::Home, K::Delete}, "x", 0},
      {"backspace_takes_the_last_joined_emoji",
       family,
       {K::End, K::Backspace},
       man + "\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D",
       14},
      {"backspace_takes_a_mark", "e\xCC\x81", {K::End, K::Backspace}, "e", 1},
      {"left_over_a_line_break", "a\nb", {K::End, K::Left, K::Left}, "a\nb", 1},
  };
  std::vector<std::string> const history;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZCLI::ZCLI_LineEditor editor(history);
    editor.buffer = c.buffer;
    for (K k : c.keys) ZCLI::handleKey(editor, k);
    EXPECT_EQ(editor.buffer, c.after);
    EXPECT_EQ(editor.cursor, c.cursor);
  }
}

// What each draw writes after the keys before it, from the prompt on: text
// added at the end with the cursor there is written as it is (the terminal
// wraps it), anything else redraws the whole input as above.
struct EchoStep {
  std::vector<std::pair<ZCLI::ZCLI_EKey, std::string>> keys;
  size_t width;
  std::string out;
  size_t row;
};

std::vector<std::pair<ZCLI::ZCLI_EKey, std::string>> typed(std::string const& text) {
  std::vector<std::pair<ZCLI::ZCLI_EKey, std::string>> keys;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    keys.emplace_back(ZCLI::ZCLI_EKey::Character, text.substr(i, length));
    i += length;
  }
  return keys;
}

std::vector<std::pair<ZCLI::ZCLI_EKey, std::string>> key(ZCLI::ZCLI_EKey k) {
  return {{k, ""}};
}

TEST(Echo, TextAddedAtTheEndIsWrittenAloneAndOtherEditsRedraw) {
  using K = ZCLI::ZCLI_EKey;
  struct EchoCase {
    char const* name;
    std::vector<EchoStep> steps;
  };
  std::vector<std::string> const history = {"SELECT 1;"};
  EchoCase const cases[] = {
      {"typing_at_the_end", {{typed("ab"), 80, "ab", 0}, {typed("c"), 80, "c", 0}}},
      {"tab_at_the_end", {{typed("a"), 80, "a", 0}, {typed("\tb"), 80, " b", 0}}},
      {"nothing_changed", {{typed("ab"), 80, "ab", 0}, {{{K::Left, ""}, {K::Right, ""}}, 80, "", 0}}},
      {"wrapping_rows", {{typed("abcdefg"), 10, "abcdefg", 1}, {typed("h"), 10, "h", 1}}},
      // The filled row's cursor already stands on the row below.
      {"filling_a_row",
       {{typed("abcd"), 10, "abcd\r\n", 1},
        {typed("e"), 10, "e", 1},
        {typed("fghijklmn"), 10, "fghijklmn\r\n", 2}}},
      {"line_break_after_a_filled_row",
       {{typed("abcd"), 10, "abcd\r\n", 1}, {key(K::ShiftEnter), 10, "   -> ", 1}}},
      {"line_breaks",
       {{typed("ab"), 80, "ab", 0}, {key(K::ShiftEnter), 80, "\r\n   -> ", 1}, {typed("c"), 80, "c", 1}}},
      {"mark_after_a_filled_row",
       {{typed("abcd"), 10, "abcd\r\n", 1},
        {typed("\xCC\x81"), 10, "\r\x1b[1A\x1b[Jzcli> abcd\xCC\x81\r\n\r", 1}}},
      // An emoji that joins the one drawn last changes how that one is drawn.
      {"emoji_joined_to_the_last_drawn",
       {{typed("ab\xF0\x9F\x91\xA8"), 80, "ab\xF0\x9F\x91\xA8", 0},
        {typed("\xE2\x80\x8D\xF0\x9F\x91\xA9"), 80,
         "\r\x1b[Jzcli> ab\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\r\x1b[10C", 0},
        {typed("c"), 80, "c", 0}}},
      {"wide_character_in_the_last_cell",
       {{typed("abc"), 10, "abc", 0}, {typed("\xE4\xB8\xAD"), 10, "\xE4\xB8\xAD", 1}}},
      {"insert_in_the_middle",
       {{typed("ab"), 80, "ab", 0},
        {key(K::Left), 80, "\r\x1b[Jzcli> ab\r\x1b[7C", 0},
        {typed("x"), 80, "\r\x1b[Jzcli> axb\r\x1b[8C", 0},
        {key(K::End), 80, "\r\x1b[Jzcli> axb\r\x1b[9C", 0},
        {typed("y"), 80, "y", 0}}},
      {"backspace", {{typed("ab"), 80, "ab", 0}, {key(K::Backspace), 80, "\r\x1b[Jzcli> a\r\x1b[7C", 0}}},
      {"retyped_after_backspace",
       {{typed("abcdefg"), 10, "abcdefg", 1},
        {{{K::Backspace, ""}, {K::Character, "g"}}, 10, "\r\x1b[1A\x1b[Jzcli> abcdefg\r\x1b[3C", 1}}},
      {"history_recall",
       {{typed("ab"), 80, "ab", 0}, {key(K::Up), 80, "\r\x1b[Jzcli> SELECT 1;\r\x1b[15C", 0}}},
      {"resized",
       {{typed("abcdefg"), 80, "abcdefg", 0}, {typed("h"), 10, "\r\x1b[Jzcli> abcdefgh\r\x1b[4C", 1}}}};
  for (EchoCase const& c : cases) {
    SCOPED_TRACE(c.name);
    ZCLI::ZCLI_LineEditor editor(history);
    EXPECT_EQ(ZCLI::echoText(editor, "zcli> ", c.steps.front().width), "\r\x1b[Jzcli> \r\x1b[6C");
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EchoStep const& step = c.steps[i];
      for (auto const& [k, text] : step.keys) ZCLI::handleKey(editor, k, text);
      EXPECT_EQ(ZCLI::echoText(editor, "zcli> ", step.width), step.out);
      EXPECT_EQ(editor.previousRow, step.row);
    }
  }
}

// On a terminal narrower than the prompt, or hardly wider, the prompt and
// the indentation of continuation lines take rows of their own: every
// draw, whole or only of the text added, leaves on the screen the prompt
// and the lines laid over its rows, and the cursor on the cell of the
// character it stands before.
TEST(NarrowTerminal, EveryDrawLeavesTheLineAndTheCursorInPlace) {
  using K = ZCLI::ZCLI_EKey;
  std::vector<std::pair<K, std::string>> keys = typed("SELECT 12;");
  for (K k : {K::Left, K::Left, K::Home, K::Right, K::End, K::Backspace, K::ShiftEnter})
    keys.emplace_back(k, "");
  for (auto const& typedKey : typed("AS ab;")) keys.push_back(typedKey);
  for (K k : {K::Home, K::Up, K::Down, K::End}) keys.emplace_back(k, "");
  std::vector<std::string> const history = {"SELECT 1;"};
  for (size_t width : {1, 2, 3, 4, 5, 6, 7, 8, 11, 80}) {
    SCOPED_TRACE("width " + std::to_string(width));
    ZCLI::ZCLI_LineEditor editor(history);
    test::TerminalScreen screen(width);
    screen.write(ZCLI::echoText(editor, "zcli> ", width));
    for (size_t step = 0; step < keys.size(); ++step) {
      SCOPED_TRACE("after key " + std::to_string(step));
      ZCLI::handleKey(editor, keys[step].first, keys[step].second);
      screen.write(ZCLI::echoText(editor, "zcli> ", width));
      // What the screen must show: each line after its lead, cut into rows.
      std::vector<std::string> rows;
      size_t cursorRow = 0, cursorColumn = 0;
      size_t lineStart = 0;
      for (bool first = true;; first = false) {
        size_t const lineEnd = std::min(editor.buffer.find('\n', lineStart), editor.buffer.size());
        bool const last = lineEnd == editor.buffer.size();
        std::string const shown =
            (first ? "zcli> " : "   -> ") + editor.buffer.substr(lineStart, lineEnd - lineStart);
        if (editor.cursor >= lineStart && editor.cursor <= lineEnd) {
          size_t const at = 6 + editor.cursor - lineStart;
          bool const heldOnTheRow = !last && editor.cursor == lineEnd && at % width == 0;
          cursorRow = rows.size() + (heldOnTheRow ? at / width - 1 : at / width);
          cursorColumn = heldOnTheRow ? width - 1 : at % width;
        }
        for (size_t at = 0; at < shown.size(); at += width) rows.push_back(shown.substr(at, width));
        if (last) break;
        lineStart = lineEnd + 1;
      }
      for (std::string& row : rows)
        while (!row.empty() && row.back() == ' ') row.pop_back();
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      EXPECT_EQ(screen.rows(), rows);
      EXPECT_EQ(screen.row(), cursorRow) << editor.buffer << " cursor " << editor.cursor;
      EXPECT_EQ(screen.column(), cursorColumn) << editor.buffer << " cursor " << editor.cursor;
    }
  }
}

}  // namespace
}  // namespace line_editor_test
}  // namespace tqr
