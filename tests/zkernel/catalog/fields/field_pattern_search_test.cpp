// LIKE and regular-expression searches of a string field: which index kinds
// and maximal lengths let the index answer, the scan that answers otherwise
// (the same records either way), escaped wildcards, and the retry of a
// failing index search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/index_stand_in.h"
#include "support/set_members.h"
#include "support/string_field_records.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace field_pattern_search_test {
namespace {

using test::Members;
using test::StringValue;
using Ids = std::vector<uint32_t>;

enum class IndexKind { kNone, kPlain, kHashed, kByWords };

// Records 1..7 of a String field.
const std::vector<std::u16string> kTexts = {u"apple pie", u"banana", u"grape",  u"apple",
                                            u"<null>",    u"50%",    u"50\\off"};

// The records above in a field of the maximal length and index kind given,
// comparing by units unless `collated`: under a collation one key stands for
// texts of other units, and the index matches no pattern on its keys.
class PatternSearch : public test::StringFieldRecords {
 public:
  PatternSearch(uint32_t maxLength, IndexKind kind, bool collated = false)
      : StringFieldRecords(kTexts, maxLength, FlagsOf(kind), kind != IndexKind::kNone, !collated) {}

 private:
  static uint16_t FlagsOf(IndexKind kind) {
    if (kind == IndexKind::kHashed) return kFieldFlagIndexHashed;
    if (kind == IndexKind::kByWords) return kFieldFlagIndexByWords;
    return 0;
  }
};

enum class Search { kLike, kILike, kRegEx };

struct RuleCase {
  const char* name;
  Search search;
  uint32_t maxLength;
  IndexKind index;
  std::u16string pattern;
  int32_t preference;
  bool byIndex;
  Ids expected;
  bool collated = false;
};

class PatternIndexRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PatternIndexRuleTest, TheIndexAnswersOnlyWhereTheRuleLetsItAndTheRecordsAreTheSame) {
  RuleCase const& c = GetParam();
  PatternSearch search(c.maxLength, c.index, c.collated);
  if (c.index != IndexKind::kNone) {
    ASSERT_NE(search.Field().get_Storage()->get_Index(false), nullptr);
  }
  const int64_t before = search.Scans();
  smart_ptr<I_Set> found;
  switch (c.search) {
    case Search::kLike:
      found = search.Field().FindLike(*StringValue(c.pattern), u'\\', nullptr, c.preference);
      break;
    case Search::kILike:
      found = search.Field().FindILike(*StringValue(c.pattern), u'\\', nullptr, c.preference);
      break;
    case Search::kRegEx:
      found = search.Field().FindRegEx(*StringValue(c.pattern), nullptr, c.preference);
      break;
  }
  EXPECT_EQ(Members(found), c.expected);
  EXPECT_EQ(search.Scans() - before, c.byIndex ? 0 : 1) << (c.byIndex ? "a scan ran" : "no scan ran");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternIndexRuleTest,
    ::testing::Values(
        RuleCase{"LikeWithoutIndexScans", Search::kLike, 20, IndexKind::kNone, u"%an%", 0, false, {2}},
        RuleCase{
            "LikeOnAShortFieldUsesItsIndex", Search::kLike, 20, IndexKind::kPlain, u"%an%", 0, true, {2}},
        RuleCase{
            "LikeOn127CharactersUsesItsIndex", Search::kLike, 127, IndexKind::kPlain, u"%an%", 0, true, {2}},
        RuleCase{
            "LikeOnACollatedFieldScans", Search::kLike, 20, IndexKind::kPlain, u"%an%", 0, false, {2}, true},
        RuleCase{"ILikeOnACollatedFieldScans",
                 Search::kILike,
                 20,
                 IndexKind::kPlain,
                 u"%AN%",
                 0,
                 false,
                 {2},
                 true},
        RuleCase{"LikeOn128CharactersScans", Search::kLike, 128, IndexKind::kPlain, u"%an%", 0, false, {2}},
        RuleCase{"LikeWithAPreferenceScans", Search::kLike, 20, IndexKind::kPlain, u"%an%", 1, false, {2}},
        RuleCase{"LikeOnAHashIndexScans", Search::kLike, 20, IndexKind::kHashed, u"%an%", 0, false, {2}},
        RuleCase{
            "ILikeOnAShortFieldUsesItsIndex", Search::kILike, 20, IndexKind::kPlain, u"%AN%", 0, true, {2}},
        RuleCase{"ILikeScans", Search::kILike, 20, IndexKind::kNone, u"%AN%", 0, false, {2}},
        RuleCase{"LikeOfOneWordUsesTheWordsIndex",
                 Search::kLike,
                 200,
                 IndexKind::kByWords,
                 u"%pie%",
                 0,
                 true,
                 {1}},
        RuleCase{
            "LikeOfTwoWordsScans", Search::kLike, 200, IndexKind::kByWords, u"%apple pie%", 0, false, {1}},
        RuleCase{"LikeWithAWildcardInsideScansTheWordsIndex",
                 Search::kLike,
                 200,
                 IndexKind::kByWords,
                 u"%ap_le%",
                 0,
                 false,
                 {1, 4}},
        RuleCase{"LikePrefixOnAWordsIndexIsNoPrefixSearch",
                 Search::kLike,
                 200,
                 IndexKind::kByWords,
                 u"gra%",
                 0,
                 false,
                 {3}},
        RuleCase{"RegExWithoutIndexScans", Search::kRegEx, 20, IndexKind::kNone, u"^ap+le", 0, false, {1, 4}},
        RuleCase{"RegExOnAShortFieldUsesItsIndex",
                 Search::kRegEx,
                 20,
                 IndexKind::kPlain,
                 u"^ap+le",
                 0,
                 true,
                 {1, 4}},
        RuleCase{
            "RegExOn127CharactersUsesItsIndex", Search::kRegEx, 127, IndexKind::kPlain, u"na$", 0, true, {2}},
        RuleCase{"RegExOnACollatedFieldScans",
                 Search::kRegEx,
                 20,
                 IndexKind::kPlain,
                 u"^ap+le",
                 0,
                 false,
                 {1, 4},
                 true},
        RuleCase{"RegExOn128CharactersScans", Search::kRegEx, 128, IndexKind::kPlain, u"na$", 0, false, {2}},
        RuleCase{"RegExWithAPreferenceScans", Search::kRegEx, 20, IndexKind::kPlain, u"na$", 2, false, {2}},
        RuleCase{"RegExOnAHashIndexScans", Search::kRegEx, 20, IndexKind::kHashed, u"na$", 0, false, {2}},
        RuleCase{
            "RegExOnAWordsIndexScans", Search::kRegEx, 100, IndexKind::kByWords, u"^apple ", 0, false, {1}},
        RuleCase{"NothingFoundIsNull", Search::kRegEx, 20, IndexKind::kPlain, u"kiwi", 0, true, {}}),
    [](::testing::TestParamInfo<RuleCase> const& row) { return std::string(row.param.name); });

TEST(PatternSearchTest, AnEscapedPercentIsTextNotAPrefixSearch) {
  for (IndexKind kind : {IndexKind::kNone, IndexKind::kPlain}) {
    SCOPED_TRACE(kind == IndexKind::kNone ? "without index" : "with index");
    PatternSearch search(20, kind);
    EXPECT_EQ(Members(search.Field().FindLike(*StringValue(u"50\\%"), u'\\', nullptr, 0)), (Ids{6}))
        << "'50' and a percent sign, not every text starting with '50\\'";
    EXPECT_EQ(Members(search.Field().FindILike(*StringValue(u"50\\%"), u'\\', nullptr, 0)), (Ids{6}));
    EXPECT_EQ(Members(search.Field().FindLike(*StringValue(u"50\\%"), 0, nullptr, 0)), (Ids{7}))
        << "without an escape unit the backslash is text and the pattern a prefix";
    EXPECT_EQ(Members(search.Field().FindLike(*StringValue(u"50%"), u'\\', nullptr, 0)), (Ids{6, 7}));
  }
}

TEST(PatternSearchTest, AnswersKeepToTheSelection) {
  for (IndexKind kind : {IndexKind::kNone, IndexKind::kPlain}) {
    SCOPED_TRACE(kind == IndexKind::kNone ? "without index" : "with index");
    PatternSearch search(20, kind);
    smart_ptr<BitSet> selection(new BitSet(8));
    selection->Append(2);
    selection->Append(4);
    smart_ptr<I_Set> scope(selection.get());
    EXPECT_EQ(Members(search.Field().FindLike(*StringValue(u"%p%"), 0, scope, 0)), (Ids{4}));
    EXPECT_EQ(Members(search.Field().FindRegEx(*StringValue(u"p"), scope, 0)), (Ids{4}));
    EXPECT_EQ(search.Field().FindRegEx(*StringValue(u"^gr"), scope, 0), nullptr);
  }
}

// Case folding beyond A to Z: the index of a field that compares by units
// and the scan find the same records.
TEST(PatternSearchTest, NonAsciiTextFoldsAlikeWithAndWithoutIndex) {
  std::vector<std::u16string> const texts = {u"ÄBC", u"äbc", u"abc", u"ΑΒΓ", u"αβγ", u"ПРИВЕТ", u"привет"};
  struct Case {
    const char* name;
    bool caseInsensitive;
    std::u16string pattern;
    Ids expected;
  } const cases[] = {
      {"LatinUmlaut", true, u"äb_", {1, 2}},
      {"LatinAfterAnyRun", true, u"%BC", {1, 2, 3}},
      {"Greek", true, u"%βγ", {4, 5}},
      {"Cyrillic", true, u"%ивЕТ", {6, 7}},
      {"UpperPatternFindsLowerText", true, u"Ä%C", {1, 2}},
      {"LikeKeepsCase", false, u"%ВЕТ", {6}},
  };
  for (IndexKind kind : {IndexKind::kNone, IndexKind::kPlain}) {
    test::StringFieldRecords search(texts, 20, 0, kind == IndexKind::kPlain, true);
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == IndexKind::kNone ? " without index" : " with index"));
      const int64_t before = search.Scans();
      smart_ptr<I_Value> pattern = StringValue(c.pattern);
      smart_ptr<I_Set> found = c.caseInsensitive ? search.Field().FindILike(*pattern, u'\\', nullptr, 0)
                                                 : search.Field().FindLike(*pattern, u'\\', nullptr, 0);
      EXPECT_EQ(Members(found), c.expected);
      EXPECT_EQ(search.Scans() - before, kind == IndexKind::kNone ? 1 : 0);
    }
  }
}

TEST(PatternSearchTest, ABadRegularExpressionIsRefusedWithAnError) {
  PatternSearch search(200, IndexKind::kNone);
  EXPECT_THROW(search.Field().FindRegEx(*StringValue(u"(ap"), nullptr, 0), xException);
}

// An index search that fails is run again after a reindex; the third failure
// reaches the caller.
TEST(PatternSearchTest, AFailingIndexSearchIsTriedThreeTimes) {
  test::IndexStandInScope indexes;
  struct Case {
    const char* name;
    int failures;
    bool throws;
  } const cases[] = {{"once", 1, false}, {"twice", 2, false}, {"three times", 3, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    PatternSearch search(20, IndexKind::kPlain);
    ASSERT_NE(search.Field().get_Storage()->get_Index(false), nullptr);
    test::IndexStandIn::FailSearches = c.failures;
    if (c.throws) {
      EXPECT_EQ(test::ErrorOf([&] { search.Field().FindValue(*StringValue(u"grape"), nullptr, 0); }),
                ERR_INDEX_ERROR);
    } else {
      EXPECT_EQ(Members(search.Field().FindValue(*StringValue(u"grape"), nullptr, 0)), (Ids{3}));
      EXPECT_EQ(Members(search.Field().FindLike(*StringValue(u"%ape"), 0, nullptr, 0)), (Ids{3}))
          << "the failures were used up by the first search";
    }
    EXPECT_EQ(test::IndexStandIn::FailSearches, 0) << "every failure was met";
    test::IndexStandIn::FailSearches = 0;
  }
}

}  // namespace
}  // namespace field_pattern_search_test
}  // namespace tqr
