// The characters a terminal draws: grapheme clusters as ICU's character
// break iterator cuts them, over UTF-16 and UTF-8 alike, also where the
// count settles them without it, and the cells each takes.
#include "tools/console/terminal_cells.h"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tools/output/unicode_text.h"

namespace tqr::test {
namespace {

std::vector<std::u16string> DrawnCharacters(std::u16string_view text) {
  std::vector<std::u16string> drawn;
  for (size_t at = 0; at < text.size();) {
    size_t const length = ZCLI::drawnCharacterAt(text, at).length;
    drawn.emplace_back(text.substr(at, length));
    at += length;
  }
  return drawn;
}

std::vector<std::u16string> DrawnCharacters(std::string_view text) {
  std::vector<std::u16string> drawn;
  for (size_t at = 0; at < text.size();) {
    size_t const length = ZCLI::drawnCharacterAt(text, at).length;
    drawn.push_back(ZCLI::utf8ToUtf16(text.substr(at, length)));
    at += length;
  }
  return drawn;
}

// The clusters of ICU's character break iterator.
std::vector<std::u16string> BreakIteratorCharacters(std::u16string const& text) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<UChar const*>(text.data()),
                                       static_cast<int32_t>(text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::vector<std::u16string> drawn;
  if (!U_SUCCESS(status)) return drawn;
  for (int32_t start = ubrk_first(iterator), end = ubrk_next(iterator); end != UBRK_DONE;
       start = end, end = ubrk_next(iterator))
    drawn.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  ubrk_close(iterator);
  return drawn;
}

// The lengths of the clusters of ICU's character break iterator over UTF-8.
std::vector<size_t> BreakIteratorLengths(std::string const& text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  ubrk_setUText(iterator, utf8, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::vector<size_t> lengths;
  if (U_SUCCESS(status))
    for (int32_t start = ubrk_first(iterator), end = ubrk_next(iterator); end != UBRK_DONE;
         start = end, end = ubrk_next(iterator))
      lengths.push_back(static_cast<size_t>(end - start));
  ubrk_close(iterator);
  utext_close(utf8);
  return lengths;
}

std::string Hex(std::u16string_view text) {
  std::string shown;
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X ",
                  static_cast<unsigned>(ZCLI::codePointAt(text, at, length)));
    shown += buffer;
  }
  return shown;
}

std::u16string Utf16(char32_t point) {
  std::u16string text;
  if (point >= 0x10000) {
    text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
  } else {
    text += static_cast<char16_t>(point);
  }
  return text;
}

// Random texts of the code points each boundary rule is about.
TEST(DrawnCharacter, CutsTextWhereTheBreakIteratorCutsIt) {
  char32_t const pool[] = {
      U'a', U'1', U'#', U'\r', U'\n', 0x01, 0x85, 0x300, 0x301, 0x0903, 0x0600, 0x0E33, 0x200D, 0x200B,
      0xFE0F, 0xFE0E, 0x20E3, 0x00A9, 0x2764, 0x1F468, 0x1F469, 0x1F467, 0x1F3FB, 0x1F44D, 0x1F1E9, 0x1F1EA,
      0x1F3F3, 0x1F308, 0x1100, 0x1161, 0x11A8, 0xAC00, 0xAC01, 0xA960, 0xD7B0, 0xD7CB, 0x4E2D, 0xFF21,
      0xE0061, 0x1F9D1, 0x2695,
      // Consonants, viramas and marks of scripts that link conjuncts, and of one that does not.
      0x0915, 0x0937, 0x094D, 0x093F, 0x093C, 0x0995, 0x09CD, 0x0B95, 0x0BCD, 0x0E01};
  std::mt19937 random(20270104);
  std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1), length(1, 9);
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    for (size_t n = length(random); n > 0; --n) text += Utf16(pool[pick(random)]);
    std::vector<std::u16string> const expected = BreakIteratorCharacters(text);
    ASSERT_EQ(DrawnCharacters(std::u16string_view(text)), expected) << Hex(text);
    ASSERT_EQ(DrawnCharacters(std::string_view(ZCLI::utf16ToUtf8(text))), expected) << "UTF-8: " << Hex(text);
  }
}

// What a case puts before the character it is about: one character of
// each cluster break kind, and those that hold what follows them only
// after what comes before them (a ZWJ after an emoji, a virama after a
// consonant).
struct Lead {
  char const* name;
  std::u16string text;
};

std::ostream& operator<<(std::ostream& out, Lead const& lead) {
  return out << lead.name;
}

// The basic plane whole (unpaired surrogates too), the emoji blocks and the
// tags whole, and a sample of the rest.
std::vector<char32_t> CharactersToCut() {
  std::vector<char32_t> points;
  for (char32_t point = 0; point < 0x10000; ++point) points.push_back(point);
  for (char32_t point = 0x10000; point < 0x110000; ++point) {
    bool const whole = (point >= 0x1F000 && point < 0x1FB00) || (point >= 0xE0000 && point < 0xE0200);
    if (whole || point % (point < 0x20000 ? 7 : 61) == 0) points.push_back(point);
  }
  return points;
}

std::string FirstDifference(std::vector<std::u16string> const& drawn,
                            std::vector<std::u16string> const& cut) {
  size_t at = 0;
  while (at < drawn.size() && at < cut.size() && drawn[at] == cut[at]) ++at;
  auto shown = [&](std::vector<std::u16string> const& pieces) {
    std::string text;
    for (size_t i = at == 0 ? 0 : at - 1; i < std::min(pieces.size(), at + 2); ++i)
      text += "[" + Hex(pieces[i]) + "] ";
    return text;
  };
  return "drawn " + shown(drawn) + "\nthe break iterator " + shown(cut);
}

class DrawnCharacterAfter : public testing::TestWithParam<Lead> {};

// Every character after each lead, and a line break after it (which parts
// each from the next), cut as the break iterator cuts it, over UTF-16 and
// UTF-8; a count of the whole text takes the cells of its drawn characters.
TEST_P(DrawnCharacterAfter, EveryCharacterIsCutWhereTheBreakIteratorCutsIt) {
  std::u16string text;
  for (char32_t point : CharactersToCut()) {
    text += GetParam().text;
    text += Utf16(point);
    text += u'\n';
  }
  std::vector<std::u16string> const drawn = DrawnCharacters(std::u16string_view(text));
  std::vector<std::u16string> const cut = BreakIteratorCharacters(text);
  ASSERT_TRUE(drawn == cut) << FirstDifference(drawn, cut);

  uint32_t cells = 0;
  for (size_t at = 0; at < text.size();) {
    ZCLI::ZCLI_DrawnCharacter const character = ZCLI::drawnCharacterAt(std::u16string_view(text), at);
    cells += character.cells;
    at += character.length;
  }
  EXPECT_EQ(ZCLI::cellsOf(std::u16string_view(text)), cells);

  // UTF-8 holds no unpaired surrogate: the replacement character stands for it.
  std::string const utf8 = ZCLI::utf16ToUtf8(text);
  std::vector<std::u16string> const drawnUtf8 = DrawnCharacters(std::string_view(utf8));
  std::vector<std::u16string> const cutUtf8 = BreakIteratorCharacters(ZCLI::utf8ToUtf16(utf8));
  ASSERT_TRUE(drawnUtf8 == cutUtf8) << "UTF-8: " << FirstDifference(drawnUtf8, cutUtf8);
}

INSTANTIATE_TEST_SUITE_P(
    Leads, DrawnCharacterAfter,
    testing::Values(Lead{"letter", u"a"}, Lead{"wide_letter", u"\u4E2D"}, Lead{"control", u"\u0001"},
                    Lead{"carriage_return", u"\r"}, Lead{"prepended", u"\u0600"}, Lead{"mark", u"a\u0301"},
                    Lead{"zwj_after_a_letter", u"a\u200D"}, Lead{"zwj_after_an_emoji", u"\U0001F468\u200D"},
                    Lead{"zwj_after_an_emoji_and_selector", u"\u2764\uFE0F\u200D"},
                    Lead{"consonant", u"\u0915"}, Lead{"virama_after_a_consonant", u"\u0915\u094D"},
                    Lead{"zwj_after_a_virama", u"\u0915\u094D\u200D"}, Lead{"spacing_mark", u"\u0E01\u0E33"},
                    Lead{"flag_letter", u"\U0001F1E9"}, Lead{"flag", u"\U0001F1E9\U0001F1EA"},
                    Lead{"leading_jamo", u"\u1100"}, Lead{"vowel_jamo", u"\u1161"},
                    Lead{"trailing_jamo", u"\u11A8"}, Lead{"syllable_of_two_jamo", u"\uAC00"},
                    Lead{"syllable_of_three_jamo", u"\uAC01"}, Lead{"emoji", u"\U0001F44D"},
                    Lead{"pictograph_of_the_basic_plane", u"\u00A9"},
                    Lead{"unpaired_surrogate", std::u16string(1, char16_t{0xDBFF})}),
    [](testing::TestParamInfo<Lead> const& lead) { return std::string(lead.param.name); });

// A byte that starts no character is one of its own, as the break iterator
// reads UTF-8: the bytes of a broken sequence are one character, each drawn
// as U+FFFD.
TEST(DrawnCharacter, BytesThatAreNoTextAreCutAsTheBreakIteratorCutsThem) {
  struct Case {
    char const* name;
    std::string text;
    std::vector<size_t> lengths;
    uint32_t cells;
  } const cases[] = {
      {"overlong", "\xC0\xAF", {1, 1}, 2},
      {"surrogate", "\xED\xA0\x80", {1, 1, 1}, 3},
      {"beyond_the_last_plane", "\xF4\x90\x80\x80", {1, 1, 1, 1}, 4},
      {"broken_after_two_bytes",
       "\xF0\x9F\x91"
       "a",
       {3, 1},
       4},
      {"broken_before_a_wide_letter", "\xE4\xB8\xE4\xB8\xAD", {2, 3}, 4},
      {"mark_after_a_broken_one", "\xE4\xB8\xCC\x81", {4}, 2},
      {"lone_continuations", "\x80\xBF", {1, 1}, 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> lengths;
    uint32_t cells = 0;
    for (size_t at = 0; at < c.text.size();) {
      ZCLI::ZCLI_DrawnCharacter const drawn = ZCLI::drawnCharacterAt(std::string_view(c.text), at);
      lengths.push_back(drawn.length);
      cells += drawn.cells;
      at += drawn.length;
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(lengths, BreakIteratorLengths(c.text));
    EXPECT_EQ(cells, c.cells);
  }
}

// Runs longer than what the break iterator is first given of them: one
// cluster of them, or many.
TEST(DrawnCharacter, ALongRunIsCutWhereTheBreakIteratorCutsIt) {
  std::u16string joined = u"\U0001F468", prepended, flags;
  for (int i = 0; i < 1500; ++i) joined += u"\u200D\U0001F469";
  for (int i = 0; i < 100; ++i) prepended += u"\u0600";
  prepended += u"1";
  for (int i = 0; i < 3001; ++i) flags += i % 2 == 0 ? u"\U0001F1E9" : u"\U0001F1EA";
  struct Case {
    char const* name;
    std::u16string text;
    size_t characters;
    uint32_t cells;
  } const cases[] = {
      {"emoji_joined_by_zwj", joined, 1, 2},
      {"prepended_characters", prepended, 1, 1},
      {"flags_and_a_lone_letter", flags, 1501, 3001},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> const drawn = DrawnCharacters(std::u16string_view(c.text));
    EXPECT_EQ(drawn.size(), c.characters);
    EXPECT_TRUE(drawn == BreakIteratorCharacters(c.text));
    EXPECT_TRUE(DrawnCharacters(std::string_view(ZCLI::utf16ToUtf8(c.text))) == drawn);
    EXPECT_EQ(ZCLI::cellsOf(std::u16string_view(c.text)), c.cells);
    uint32_t cells = 0;
    for (size_t at = 0; at < c.text.size();) {
      ZCLI::ZCLI_DrawnCharacter const character = ZCLI::drawnCharacterAt(std::u16string_view(c.text), at);
      cells += character.cells;
      at += character.length;
    }
    EXPECT_EQ(cells, c.cells);
  }
}

// A drawn character takes its base's cells (two where a presentation
// selector makes the base an emoji), beside them those of its spacing
// marks and a flag's second letter, and none for the marks, jamo and
// joined emoji drawn into it.
TEST(DrawnCharacter, TakesTheCellsOfItsBase) {
  struct Case {
    char const* name;
    std::string text;
    size_t characters;
    uint32_t cells;
  } const cases[] = {
      {"letter_and_marks", "e\xCC\x81\xCC\xA3", 1, 1},
      {"wide_letter_and_mark", "\xE4\xB8\xAD\xCC\x81", 1, 2},
      {"family_joined_by_zwj", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1,
       2},
      {"health_worker", "\xF0\x9F\xA7\x91\xE2\x80\x8D\xE2\x9A\x95\xEF\xB8\x8F", 1, 2},
      {"rainbow_flag", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", 1, 2},
      {"heart_as_emoji", "\xE2\x9D\xA4\xEF\xB8\x8F", 1, 2},
      {"heart_as_text", "\xE2\x9D\xA4\xEF\xB8\x8E", 1, 1},
      {"heart_alone", "\xE2\x9D\xA4", 1, 1},
      {"keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", 1, 2},
      {"letter_before_a_selector", "a\xEF\xB8\x8F", 1, 1},
      {"skin_tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1, 2},
      {"flag_of_two_letters", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1, 2},
      {"flag_and_a_lone_letter", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xA9", 2, 3},
      {"hangul_jamo", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", 1, 2},
      {"hangul_syllable_and_final", "\xEA\xB0\x80\xE1\x86\xA8", 1, 2},
      {"hangul_vowel_alone", "\xE1\x85\xA1", 1, 0},
      {"thai_spacing_mark", "\xE0\xB8\x81\xE0\xB8\xB3", 1, 2},
      {"zwj_between_letters",
       "a\xE2\x80\x8D"
       "b",
       2, 2},
      {"emoji_apart", "\xF0\x9F\x91\xA8\xF0\x9F\x91\xA9", 2, 4},
      {"bytes_that_are_no_text", "\xE0\x80\x80", 3, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string const text = ZCLI::utf8ToUtf16(c.text);
    EXPECT_EQ(DrawnCharacters(std::string_view(c.text)).size(), c.characters);
    EXPECT_EQ(DrawnCharacters(std::u16string_view(text)).size(), c.characters);
    EXPECT_EQ(ZCLI::cellsOf(std::u16string_view(text)), c.cells);
    uint32_t cells = 0;
    for (size_t at = 0; at < c.text.size();) {
      ZCLI::ZCLI_DrawnCharacter const drawn = ZCLI::drawnCharacterAt(std::string_view(c.text), at);
      cells += drawn.cells;
      at += drawn.length;
    }
    EXPECT_EQ(cells, c.cells);
  }
}

}  // namespace
}  // namespace tqr::test
