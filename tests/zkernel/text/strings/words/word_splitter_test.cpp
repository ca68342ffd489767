// The shared word splitter: the keys a by-words index and its bulk feeder make
// of a text.
#include "zkernel/text/strings/word_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/kernel_environment.h"

namespace tqr {
namespace {

std::u16string Repeat(char16_t unit, size_t count) {
  return std::u16string(count, unit);
}

struct SplitCase {
  char const* mName;
  std::u16string mText;
  uint32_t mIgnoreLength;
  std::u16string mIgnoreWords;
  bool mByWords;
  std::vector<std::u16string> mKeys;
};

std::vector<SplitCase> SplitCases() {
  std::u16string const long300 = Repeat(u'q', 300);
  std::u16string const long255 = Repeat(u'q', 255);
  return {
      {"two words in collation order", u"world hello", 0, u"", true, {u"hello", u"world"}},
      {"empty text is its own empty key", u"", 0, u"", false, {u""}},
      {"punctuation only is keyed whole", u" ,; ", 0, u"", false, {u" ,; "}},
      {"ignore list drops listed words", u"the cat and the hat", 0, u"the and", true, {u"cat", u"hat"}},
      {"all words ignored give the empty word", u"the and the", 0, u"the and", true, {u""}},
      {"ignore length drops short words", u"a bb ccc", 2, u"", true, {u"ccc"}},
      {"ignore length counts the cut word", long300, 255, u"", true, {u""}},
      {"a repeated word is one key", u"zeta alpha zeta", 0, u"", true, {u"alpha", u"zeta"}},
      {"a long word is cut to 255 units", long300, 0, u"", true, {long255}},
      {"a word of 256 units does not wrap", Repeat(u'q', 256), 0, u"", true, {long255}},
      {"cut words equal after the cut merge", long255 + u" " + long300, 0, u"", true, {long255}},
      {"long text without words is cut", Repeat(u'-', 300), 0, u"", false, {Repeat(u'-', 255)}},
      {"digits start words", u"x1 2y", 0, u"", true, {u"2y", u"x1"}},
      {"ignore words match whole words only", u"thee the", 0, u"the", true, {u"thee"}},
  };
}

class WordSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WordSplitterTest, GivesTheKeys) {
  SplitCase const& row = GetParam();
  WordSplitter splitter(nullptr, row.mIgnoreLength, row.mIgnoreWords);
  WordKeys const keys = splitter.Split(row.mText);
  EXPECT_EQ(keys.mByWords, row.mByWords);
  EXPECT_EQ(keys.mKeys, row.mKeys);
}

INSTANTIATE_TEST_SUITE_P(Texts, WordSplitterTest, ::testing::ValuesIn(SplitCases()),
                         [](::testing::TestParamInfo<SplitCase> const& row) {
                           return test::CaseName(row.index, row.param.mName);
                         });

TEST(WordSplitterCount, CountsEveryWordSegmentIgnoredOrNot) {
  WordSplitter splitter(nullptr, 3, u"cat");
  EXPECT_EQ(splitter.CountWords(u"the cat, the hat!"), 4u);
  EXPECT_EQ(splitter.CountWords(u" ... "), 0u);
  EXPECT_EQ(splitter.CountWords(u""), 0u);
}

TEST(WordSplitterIgnoreList, IsSplitAndCutLikeTexts) {
  WordSplitter splitter(nullptr, 0, u"  the, AND " + Repeat(u'z', 260));
  std::vector<std::u16string> const expected{u"the", u"AND", Repeat(u'z', 255)};
  EXPECT_EQ(splitter.get_IgnoreWords(), expected);
  // A word of 300 units is ignored by its cut form.
  EXPECT_EQ(splitter.Split(Repeat(u'z', 300) + u" b").mKeys, std::vector<std::u16string>{u"b"});
}

TEST(WordSplitterKeys, EveryKeyFitsOneLengthByte) {
  WordSplitter splitter(nullptr);
  for (size_t length : {254u, 255u, 256u, 511u, 512u, 1000u})
    for (std::u16string const& key : splitter.Split(Repeat(u'k', length)).mKeys) {
      EXPECT_LE(key.size(), kMaxWordUnits) << length;
      EXPECT_EQ(key.size(), std::min<size_t>(length, kMaxWordUnits)) << length;
    }
}

}  // namespace
}  // namespace tqr
