#include "zkernel/text/patterns/like_match.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/patterns/like_reference.h"
#include "support/kernel_environment.h"
#include "zkernel/text/strings/locale_icu.h"

namespace tqr {
namespace {

int Like(std::u16string const& text, std::u16string const& pattern, char16_t escape = u'!') {
  return MatchLikePattern(text.data(), static_cast<int32_t>(text.size()), pattern.data(),
                          static_cast<int32_t>(pattern.size()), escape);
}

std::unique_ptr<I_Collator> CaseInsensitiveCollator() {
  std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
  int32_t status = 0;
  collator->put_Attribute(UCOL_STRENGTH, UCOL_SECONDARY, &status);
  return collator;
}

int ILike(std::u16string const& text, std::u16string const& pattern, I_Collator* collator,
          char16_t escape = u'!') {
  return MatchLikePatternNoCase(text.data(), static_cast<int32_t>(text.size()), pattern.data(),
                                static_cast<int32_t>(pattern.size()), escape, collator);
}

// Every string over the alphabet up to the length.
std::vector<std::u16string> AllStrings(std::u16string const& alphabet, size_t maxLength) {
  std::vector<std::u16string> out{u""};
  for (size_t begin = 0; begin < out.size(); ++begin) {
    if (out[begin].size() == maxLength) continue;
    for (char16_t c : alphabet) out.push_back(out[begin] + c);
  }
  return out;
}

TEST(MatchLikePattern, WildcardsAndEscapes) {
  struct Case {
    std::u16string text;
    std::u16string pattern;
    int expected;
  };
  std::vector<Case> const cases = {
      {u"abc", u"a%c", 1},
      {u"abc", u"a_c", 1},
      {u"abc", u"%c", 1},
      {u"abc", u"%b", -1},
      {u"", u"%", 1},
      {u"", u"_", -1},
      {u"", u"", 1},
      {u"a", u"", 0},
      {u"abc", u"abc", 1},
      {u"abc", u"abd", 0},
      {u"ab", u"abc", -1},
      {u"abc", u"ab", 0},
      {u"a%c", u"a!%c", 1},
      {u"abc", u"a!%c", 0},
      {u"a", u"a!", -1},
      {u"ab", u"a!", 0},
      {u"a!", u"a!!", 1},
      {u"xyz", u"%%%", 1},
      {u"xyz", u"x%%z", 1},
      {u"mississippi", u"%iss%pi", 1},
      {u"mississippi", u"m%ss%ss%", 1},
      {u"mississippi", u"m%ss%ss%ss%", -1},
      {u"aXb", u"a%X%b", 1},
      {u"ABC", u"abc", 0},
  };
  for (auto const& c : cases)
    EXPECT_EQ(Like(c.text, c.pattern), c.expected) << std::string(c.text.begin(), c.text.end()) << " LIKE "
                                                   << std::string(c.pattern.begin(), c.pattern.end());
  // Null texts and negative lengths are empty.
  EXPECT_EQ(MatchLikePattern(nullptr, 5, u"%", 1, u'!'), 1);
  EXPECT_EQ(MatchLikePattern(u"a", -1, u"_", 1, u'!'), -1);
  EXPECT_EQ(MatchLikePattern(u"a", 1, nullptr, 3, u'!'), 0);
}

// The constant-space matcher gives what the recursive one gives, for every
// short text and pattern and for escapes that are also wildcards.
TEST(MatchLikePattern, AgreesWithTheRecursiveMatcherOnEveryShortInput) {
  auto const patterns = AllStrings(u"ab%_!", 5);
  auto const texts = AllStrings(u"ab%", 4);
  auto same = [](char16_t a, char16_t b) { return a == b; };
  for (char16_t escape : {u'!', u'%', u'_'}) {
    for (auto const& p : patterns) {
      for (auto const& t : texts) {
        int const expected = reference::Like(t.data(), static_cast<int32_t>(t.size()), p.data(),
                                             static_cast<int32_t>(p.size()), escape, same, same);
        ASSERT_EQ(Like(t, p, escape), expected)
            << std::string(t.begin(), t.end()) << " LIKE " << std::string(p.begin(), p.end()) << " ESCAPE "
            << static_cast<char>(escape);
      }
    }
  }
}

TEST(MatchLikePattern, ThousandsOfPercentSignsOverALongText) {
  std::u16string pattern;
  for (int i = 0; i < 5000; ++i) pattern += u"%a";
  std::u16string const text(200000, u'a');
  EXPECT_EQ(Like(text, pattern + u"%b"), -1);
  EXPECT_EQ(Like(text, pattern + u"%"), 1);
  EXPECT_EQ(Like(text, pattern), 1);
  EXPECT_EQ(Like(text + u'b', std::u16string(30000, u'%') + u"b"), 1);
  EXPECT_EQ(Like(std::u16string(20000, u'a'), u"%" + std::u16string(500, u'a') + u"b"), -1);
}

TEST(MatchLikePatternNoCase, ComparesUnitsThroughTheCollator) {
  auto collator = CaseInsensitiveCollator();
  struct Case {
    std::u16string text;
    std::u16string pattern;
    int expected;
  };
  std::vector<Case> const cases = {
      {u"xab", u"%_B", 1},
      {u"ABC", u"abc", 1},
      {u"ABC", u"a%", 1},
      {u"ABD", u"abc", 0},
      {u"a%C", u"A!%c", 1},
      {u"aXc", u"A!%c", 0},
      {u"Q", u"!q", 1},
      {u"abc", u"%B", -1},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", 1},
      {u"ete", u"\u00E9t\u00E9", 0},
  };
  for (auto const& c : cases)
    EXPECT_EQ(ILike(c.text, c.pattern, collator.get()), c.expected)
        << std::string(c.text.begin(), c.text.end()) << " ILIKE "
        << std::string(c.pattern.begin(), c.pattern.end());
  // Without a collator units compare by value.
  EXPECT_EQ(ILike(u"ABC", u"abc", nullptr), 0);
  EXPECT_EQ(ILike(u"ABC", u"A%", nullptr), 1);
}

TEST(MatchLikePatternNoCase, AgreesWithTheRecursiveMatcherOnEveryShortInput) {
  auto collator = CaseInsensitiveCollator();
  auto same = [&collator](char16_t a, char16_t b) {
    int32_t status = 0;
    return collator->Compare(&a, 1, &b, 1, &status) == 0;
  };
  auto sameEscaped = [](char16_t a, char16_t b) { return u_tolower(a) == u_tolower(b); };
  auto const patterns = AllStrings(u"aB%_!", 4);
  auto const texts = AllStrings(u"Ab!", 4);
  for (auto const& p : patterns) {
    for (auto const& t : texts) {
      int const expected = reference::Like(t.data(), static_cast<int32_t>(t.size()), p.data(),
                                           static_cast<int32_t>(p.size()), u'!', same, sameEscaped);
      ASSERT_EQ(ILike(t, p, collator.get()), expected)
          << std::string(t.begin(), t.end()) << " ILIKE " << std::string(p.begin(), p.end());
    }
  }
}

}  // namespace
}  // namespace tqr
