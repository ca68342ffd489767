#include "zkernel/text/patterns/pattern_generator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

std::string Generate(std::string_view pattern, uint32_t r) {
  smart_ptr<I_Generator> root = ParsePatternGenerator(pattern);
  std::string out;
  root->Generate(out, r);
  return out;
}

TEST(PatternGenerator, OneNumberDecidesEveryChoice) {
  struct Case {
    char const* pattern;
    uint32_t r;
    char const* expected;
  };
  std::vector<Case> const cases = {
      {"abc", 0, "abc"},
      {"abc", 12345, "abc"},
      {"a|b|c", 4, "b"},
      {"a|b|c", 5, "c"},
      {"x[0-9]{2}", 37, "x77"},
      {"[a-c]{3}", 4, "bbb"},
      {"(x|yy)", 3, "yy"},
      {"ab{2,3}", 0, "abab"},
      {"ab{2,3}", 1, "ababab"},
      {"a{,2}", 2, "aa"},
      {"a{,2}", 3, ""},
      {"a{1,2,9}", 3, "aa"},  // only the first two counts
      {"a{}", 7, ""},
      {"\\(\\[x\\]", 0, "([x]"},
      {"a*b+c?.^$]}", 9, "a*b+c?.^$]}"},
      {"[]x", 1, "x"},
      {"[ab\\-]", 2, "-"},
      {"[c-a]", 5, "c"},              // a range downwards adds nothing
      {"[!-\\]]", 0x5D - 0x21, "]"},  // an escaped byte ends a range
      {"[-\x02]", 1, "\x02"},         // a range from nothing starts at byte 1
      {"a|", 1, ""},
      {"", 3, ""},
      {"((a|b)c){2}", 1, "bcbc"},
  };
  for (auto const& c : cases) EXPECT_EQ(Generate(c.pattern, c.r), c.expected) << c.pattern << " r=" << c.r;
}

TEST(PatternGenerator, TheLongestTextIsKnownBeforeGenerating) {
  struct Case {
    char const* pattern;
    uint32_t maxLength;
  };
  std::vector<Case> const cases = {{"abc", 3},        {"a|bb|c", 2},      {"[a-z]{3,5}", 5},
                                   {"(ab|c){4}x", 9}, {"(){1000000}", 0}, {"a{1048576}", 1048576}};
  for (auto const& c : cases) {
    smart_ptr<I_Generator> root = ParsePatternGenerator(std::string_view(c.pattern));
    EXPECT_EQ(root->MaxLength(), c.maxLength) << c.pattern;
    for (uint32_t r : {0u, 1u, 7u, 32767u}) {
      std::string out;
      root->Generate(out, r);
      EXPECT_LE(out.size(), c.maxLength) << c.pattern;
    }
  }
}

TEST(PatternGenerator, RefusesWhatItCannotBuildOrShouldNotRun) {
  struct Case {
    std::string pattern;
    char const* why;
  };
  std::vector<Case> const cases = {
      {"{3}", "A repetition needs an element before it"},
      {"a|{3}", "A repetition needs an element before it"},
      {"(){3}{2}", nullptr},  // a repetition of a repetition is fine
      {")", "A closing parenthesis without an open group"},
      {"a)b", "A closing parenthesis without an open group"},
      {"a{3,2}", "A repetition's maximum count is below its minimum count"},
      {"a{999999999}", "A repetition count above 1048576"},
      {"a{1,99999999999999999999}", "A repetition count above 1048576"},
      {"(a{1000}){1049}", "The pattern can produce more than 1048576 characters"},
      {"a{1048576}b", "The pattern can produce more than 1048576 characters"},
      {"(a", "A group left open at the end of the pattern"},
      {"[ab", "Finished parsing in an unexpected state"},
      {"a{2", "Finished parsing in an unexpected state"},
      {"ab\\", "Finished parsing in an unexpected state"},
      {"[a\\", "Finished parsing in an unexpected state"},
      {std::string(100, '(') + std::string(100, ')'), nullptr},
      {std::string(101, '(') + std::string(101, ')'), "Groups nested deeper than 100"},
  };
  for (auto const& c : cases) {
    if (c.why == nullptr) {
      EXPECT_NO_THROW(ParsePatternGenerator(c.pattern)) << c.pattern;
      continue;
    }
    try {
      ParsePatternGenerator(c.pattern);
      ADD_FAILURE() << "accepted " << c.pattern;
    } catch (xValueError const& e) {
      EXPECT_EQ(e.get_ErrorCode(), ERR_VALUE_INVALID) << c.pattern;
      EXPECT_EQ(std::string(e.get_Param(1).getBufferUtf8()), c.why) << c.pattern;
    }
  }
}

TEST(PatternGenerator, TheTextOfAPatternIsItsDefaultEncodingForm) {
  smart_ptr<I_Generator> root = ParsePatternGenerator(String(u"id-[0-9]{4}"));
  std::string out;
  root->Generate(out, 13);
  EXPECT_EQ(out, "id-3333");
}

TEST(Generators, RefuseShapesThatCannotGenerate) {
  smart_ptr<I_Generator> letter(new ConstGenerator("a"));
  EXPECT_THROW(CharAlternativeGenerator(""), xValueError);
  EXPECT_THROW(AlternativeOfGeneratorsGenerator(GeneratorList{}), xValueError);
  EXPECT_THROW(RepetitionsGenerator(3, 2, letter), xValueError);
  EXPECT_THROW(RepetitionsGenerator(-1, 2, letter), xValueError);
  RepetitionsGenerator fixed(2, 2, letter);
  EXPECT_EQ(fixed.MaxLength(), 2u);
  EXPECT_NE(letter->QueryInterface(753), nullptr);
}

}  // namespace
}  // namespace tqr
