// Regular-expression searches of a string field answer the same records
// whether its index or a scan answers them: both match by characters (a
// letter outside ASCII, a surrogate pair) under the same step limit, and a
// pattern that does not compile or runs away is refused on both paths with
// the same error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/set_members.h"
#include "support/string_field_records.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace field_regex_search_test {
namespace {

using test::Members;
using test::StringValue;
using Ids = std::vector<uint32_t>;

constexpr uint32_t kMaxLength = 120;

// A string field with a plain index over the given records ("<null>" is a
// NULL), comparing by units so that its keys are its records' texts. A
// search with preference 0 is answered by the index, one with a preference
// by a scan.
class IndexedStrings : public test::StringFieldRecords {
 public:
  explicit IndexedStrings(std::vector<std::u16string> const& texts)
      : StringFieldRecords(texts, kMaxLength, 0, true, true) {}
};

struct Path {
  const char* name;
  int32_t preference;
  bool byIndex;
};

constexpr Path kPaths[] = {{"index", 0, true}, {"scan", 2, false}};

// Records 1..8.
const std::vector<std::u16string> kTexts = {u"Grüße",  u"Gruse", u"naïve",  u"\U0001D11E clef",
                                            u"<null>", u"",      u"ABC123", u"abc"};

struct MatchCase {
  const char* name;
  std::u16string pattern;
  Ids expected;
};

TEST(FieldRegExSearchTest, TheIndexAndTheScanFindTheSameRecordsByCharacters) {
  IndexedStrings strings(kTexts);
  ASSERT_NE(strings.Field().get_Storage()->get_Index(false), nullptr);
  MatchCase const cases[] = {
      {"a dot is one letter outside ASCII too", u"^Gr..e$", {1, 2}},
      {"a count of dots counts characters", u"^.{5}$", {1, 2, 3}},
      {"a surrogate pair is one character", u"^. clef$", {4}},
      {"a letter outside ASCII as itself", u"ï", {3}},
      {"a class of letters outside ASCII", u"[üï]", {1, 3}},
      {"a range class", u"^[a-z]+$", {8}},
      {"a property class", u"\\p{Lu}", {1, 2, 7}},
      {"digits at the end", u"\\d+$", {7}},
      {"the empty text only", u"^$", {6}},
      {"every text but no NULL", u"^", {1, 2, 3, 4, 6, 7, 8}},
      {"nothing found", u"kiwi", {}},
  };
  for (MatchCase const& c : cases) {
    for (Path const& path : kPaths) {
      SCOPED_TRACE(std::string(c.name) + " by " + path.name);
      int64_t const before = strings.Scans();
      EXPECT_EQ(Members(strings.Field().FindRegEx(*StringValue(c.pattern), nullptr, path.preference)),
                c.expected);
      EXPECT_EQ(strings.Scans() - before, path.byIndex ? 0 : 1) << "the path that answered";
    }
  }
}

// The error a search raises: its code and text, or an empty text when none.
std::string RefusalOf(ZString& field, std::u16string const& pattern, int32_t preference) {
  try {
    field.FindRegEx(*StringValue(pattern), nullptr, preference);
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
    return error.what();
  }
  return std::string();
}

TEST(FieldRegExSearchTest, APatternThatDoesNotCompileIsRefusedOnBothPaths) {
  IndexedStrings strings(kTexts);
  for (Path const& path : kPaths) {
    SCOPED_TRACE(path.name);
    for (std::u16string const pattern : {u"(ap", u"[a-", u"a{2,1}"}) {
      std::string const refusal = RefusalOf(strings.Field(), pattern, path.preference);
      EXPECT_NE(refusal.find("Wrong regular expression"), std::string::npos) << "'" << refusal << "'";
    }
  }
}

// Without the step limit the search would try every way of splitting the
// run of 'a's and hold the engine for ages.
TEST(FieldRegExSearchTest, ARunawayPatternIsRefusedOnBothPaths) {
  IndexedStrings strings({u"abc", std::u16string(kMaxLength, u'a')});
  for (Path const& path : kPaths) {
    SCOPED_TRACE(path.name);
    std::string const refusal = RefusalOf(strings.Field(), u"(a|aa)*b", path.preference);
    EXPECT_NE(refusal.find("Regular expression too complex"), std::string::npos) << "'" << refusal << "'";
    EXPECT_EQ(Members(strings.Field().FindRegEx(*StringValue(u"^ab"), nullptr, path.preference)), (Ids{1}))
        << "the field answers again";
  }
}

}  // namespace
}  // namespace field_regex_search_test
}  // namespace tqr
