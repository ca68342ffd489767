// A string index settles most compares of its texts by the ASCII primary
// ranks of its collator, and only where the collator itself orders the two
// texts so: over tricky ASCII pairs and random texts under every strength and
// setting the collations offer and languages with contractions. An index whose
// searches take the ranks finds what the collator's order finds.
#include "zkernel/access/indexes/text_key_ranks.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "tests/support/collation_cases.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/sorting/ascii_primary_order.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/string/value_string.h"

namespace tqr::test {
namespace text_key_ranks_test {
namespace {

using test::CollationCase;

int Settled(AsciiPrimaryOrder const& order, std::u16string const& a, std::u16string const& b) {
  return TextKeyRanks::Settle(&order, reinterpret_cast<uint8_t const*>(a.data()),
                              static_cast<int32_t>(a.size()), reinterpret_cast<uint8_t const*>(b.data()),
                              static_cast<int32_t>(b.size()));
}

class TextKeyRanksSettle : public ::testing::TestWithParam<CollationCase> {
 protected:
  TextKeyRanksSettle() : mCollator(test::MakeCollator(GetParam())) {
    if (mCollator) mOrder = AsciiPrimaryOrder::Build(*mCollator);
  }

  int Collated(std::u16string const& a, std::u16string const& b) const {
    return test::Collated(*mCollator, a, b);
  }
  // Settled both ways round; answers whether the ranks settled the pair.
  bool ExpectSettledAsCollated(std::u16string const& a, std::u16string const& b) const {
    bool settles = false;
    for (int side = 0; side < 2; ++side) {
      std::u16string const& left = side == 0 ? a : b;
      std::u16string const& right = side == 0 ? b : a;
      int const settled = Settled(*mOrder, left, right);
      if (settled == TextKeyRanks::kUnsettled) continue;
      settles = true;
      EXPECT_EQ(settled, Collated(left, right))
          << "a text of " << left.size() << " units against one of " << right.size() << ", side " << side;
    }
    return settles;
  }

  std::unique_ptr<I_Collator> mCollator;
  std::shared_ptr<AsciiPrimaryOrder const> mOrder;
};

struct Pair {
  char const* mWhat;
  std::u16string mA;
  std::u16string mB;
};

// Punctuation, digits, case pairs, spaces, control characters, empty texts
// and prefixes, and ASCII beside what combines with it.
std::vector<Pair> const kTricky = {
    {"equal", u"name-12-abc", u"name-12-abc"},
    {"last letter", u"name-12-abc", u"name-12-abd"},
    {"last digit", u"name-12", u"name-13"},
    {"digit counts", u"name-9", u"name-10"},
    {"digits against letters", u"a1", u"aa"},
    {"hyphen against letter", u"a-b", u"ab"},
    {"hyphen against underscore", u"a-b", u"a_b"},
    {"space against letter", u"a b", u"ab"},
    {"spaces", u"a  b", u"a b"},
    {"leading space", u" a", u"a"},
    {"trailing space", u"a ", u"a"},
    {"punctuation", u"a.b", u"a,b"},
    {"brackets", u"(a)", u"[a]"},
    {"quotes", u"'a'", u"\"a\""},
    {"symbols", u"a+b", u"a=b"},
    {"at and caret", u"@a", u"^a"},
    {"case pair", u"abc", u"ABC"},
    {"case pair inside", u"aBc", u"abc"},
    {"case against letter", u"Ab", u"ac"},
    {"case and length", u"AB", u"abc"},
    {"empty against letter", u"", u"a"},
    {"empty against space", u"", u" "},
    {"empty against control", u"", u"\u0001"},
    {"empty", u"", u""},
    {"prefix", u"abc", u"abcd"},
    {"prefix with hyphen", u"abc", u"abc-"},
    {"prefix with space", u"abc", u"abc "},
    {"prefix with digit", u"abc", u"abc1"},
    {"prefix with control", u"abc", u"abc\u0001"},
    {"prefix with accent", u"abc", u"abc\u0301"},
    {"tab", u"a\tb", u"a b"},
    {"control inside", u"a\u0001b", u"ab"},
    {"controls", u"a\u001Fb", u"a\u007Fb"},
    {"nul inside", std::u16string(u"a\0b", 3), u"ab"},
    {"contraction ch", u"cha", u"cia"},
    {"contraction ll", u"lla", u"lz"},
    {"contraction dz", u"dzsa", u"dza"},
    {"contraction aa", u"aab", u"az"},
    {"contraction ch case", u"Cha", u"cha"},
    {"double letters", u"ss", u"sz"},
    {"middle dot", u"l\u00B7la", u"lla"},
    {"accent after", u"e\u0301a", u"eb"},
    {"accent letter", u"\u00E9", u"f"},
    {"dotless i", u"i", u"\u0131"},
    {"numbers apart", u"x2y", u"x10y"},
    {"numbers leading zero", u"x02", u"x2"},
};

TEST_P(TextKeyRanksSettle, TrickyAsciiPairsSettleAsTheCollatorOrders) {
  ASSERT_TRUE(mCollator);
  ASSERT_TRUE(mOrder);
  for (Pair const& pair : kTricky) {
    SCOPED_TRACE(pair.mWhat);
    ExpectSettledAsCollated(pair.mA, pair.mB);
  }
  // Equal units settle as equal under any collation, without the collator.
  EXPECT_EQ(Settled(*mOrder, u"a-b c\u0001", u"a-b c\u0001"), 0);
  EXPECT_EQ(Settled(*mOrder, u"", u""), 0);
}

TEST_P(TextKeyRanksSettle, RandomTextsSettleAsTheCollatorOrders) {
  ASSERT_TRUE(mCollator);
  ASSERT_TRUE(mOrder);
  // Mostly printable ASCII, with control characters and what may combine
  // with ASCII or join it in a contraction.
  std::u16string const alphabet =
      u" -_.,!'\"#&*()[]{}<>=+/\\|;:?@^`~0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
      u"aeiouchlszdn\u0001\u0009\u001F\u007F\u0300\u0301\u0308\u00B7\u00E9";
  std::mt19937 random(29);
  uint32_t settled = 0;
  for (int n = 0; n < 30000; ++n) {
    std::u16string a, b;
    size_t const lengthA = random() % 10, lengthB = random() % 10;
    for (size_t k = 0; k < lengthA; ++k) a.push_back(alphabet[random() % alphabet.size()]);
    // Often the same start, or the whole of it, so that the texts differ late
    // or one is the start of the other.
    b = a.substr(0, random() % (lengthA + 1));
    while (b.size() < lengthB) b.push_back(alphabet[random() % alphabet.size()]);
    if (!b.empty() && random() % 3 == 0) b[random() % b.size()] ^= 0x20;
    if (random() % 10 == 0) b = a;
    bool const settles = ExpectSettledAsCollated(a, b);
    if (HasFailure()) FAIL() << "pair " << n;
    settled += settles ? 1 : 0;
  }
  EXPECT_GT(settled, 3000u);
}

INSTANTIATE_TEST_SUITE_P(Collations, TextKeyRanksSettle, ::testing::ValuesIn(test::kCollationCases),
                         test::CollationCaseName);

// The ranks settle what they are for: a first primary difference, equal
// texts, a text that starts the other; and leave the rest.
TEST(TextKeyRanksSettles, WhatTheRanksDecideAndWhatTheyLeave) {
  std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
  std::shared_ptr<AsciiPrimaryOrder const> const order = AsciiPrimaryOrder::Build(*collator);
  ASSERT_TRUE(order);
  EXPECT_EQ(Settled(*order, u"name-12-abc", u"name-12-abd"), -1);
  EXPECT_EQ(Settled(*order, u"name-13", u"name-12"), 1);
  EXPECT_EQ(Settled(*order, u"name-12", u"name-12"), 0);
  EXPECT_EQ(Settled(*order, u"name", u"name-12"), -1);
  EXPECT_EQ(Settled(*order, u"name-12", u"name"), 1);
  EXPECT_EQ(Settled(*order, u"", u"a"), -1);
  // Case differs at a later level; an unranked unit may start a contraction
  // or weigh nothing; a unit without a rank after the shorter text may add
  // no primary weight.
  EXPECT_EQ(Settled(*order, u"Name", u"name"), TextKeyRanks::kUnsettled);
  EXPECT_EQ(Settled(*order, u"a\u0001b", u"a\u0001c"), TextKeyRanks::kUnsettled);
  EXPECT_EQ(Settled(*order, u"ab", u"ab\u0301"), TextKeyRanks::kUnsettled);
  EXPECT_EQ(Settled(*order, u"\u00E9", u"e"), TextKeyRanks::kUnsettled);
}

// A locale object of the test's own: a name and a collation setting.
class TestLocale final : public UnknownImpl<Localizable_Imp> {
 public:
  TestLocale(char const* name, int32_t attribute, int32_t value)
      : UnknownImpl<Localizable_Imp>(true, false, false) {
    if (name) put_LocaleName(name);
    if (attribute >= 0) put_CollationAttribute(attribute, value);
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Localizable, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return kTable;
  }
};

smart_ptr<I_Value> TextModel(smart_ptr<I_Localizable> const& locale) {
  (void)NewValue(kTypeULong);  // registers the standard values
  return smart_ptr<I_Value>(internal::CreateValue_VarChar(internal::kValueNullable, 40, locale));
}

// The ranks follow the collator: another setting of the locale's collation
// takes the ranks of the new one, and keys of bytes take none.
TEST(TextKeyRanksCollates, FollowsTheCollatorOfTheKeys) {
  smart_ptr<I_Localizable> locale(new TestLocale("en_US", UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE));
  smart_ptr<I_Value> model = TextModel(locale);
  auto const& keys = dynamic_cast<Value_string const&>(*model);
  ASSERT_TRUE(AsciiPrimaryOrder::Of(*locale->get_Collator(), true));
  TextKeyRanks ranks;
  ASSERT_TRUE(ranks.Collates(keys));
  ASSERT_TRUE(ranks.get_Ranks());
  EXPECT_GE(ranks.get_Ranks()->Rank(u'-'), 0);
  locale->put_CollationAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED);
  ASSERT_TRUE(AsciiPrimaryOrder::Of(*locale->get_Collator(), true));
  ASSERT_TRUE(ranks.Collates(keys));
  ASSERT_TRUE(ranks.get_Ranks());
  EXPECT_LT(ranks.get_Ranks()->Rank(u'-'), 0);
  model->put_CompareType(BinaryCompare);
  EXPECT_FALSE(ranks.Collates(keys));
}

// Ranks not found for the collation are built once the keys have asked the
// collator often enough for them to pay: soon where they come cheaply, late
// where they do not (Latvian weighs y alone otherwise than the root); equal
// texts need none.
TEST(TextKeyRanksCollates, BuildsTheRanksOnceTheyPay) {
  std::u16string const same = u"name-1";
  EXPECT_EQ(TextKeyRanks::Settle(nullptr, reinterpret_cast<uint8_t const*>(same.data()), 6,
                                 reinterpret_cast<uint8_t const*>(same.data()), 6),
            0);
  EXPECT_EQ(TextKeyRanks::Settle(nullptr, reinterpret_cast<uint8_t const*>(same.data()), 6,
                                 reinterpret_cast<uint8_t const*>(same.data()), 5),
            TextKeyRanks::kUnsettled);
  struct Row {
    char const* mLocale;
    uint32_t mAsked;
  };
  Row const rows[] = {{"en_GB", TextKeyRanks::kWorthBuildingCheaply},
                      {"lv_LV", TextKeyRanks::kWorthBuilding}};
  for (Row const& row : rows) {
    // Lower case first, which no other test of these collations sets: the
    // ranks are kept for the process, and another test's would stand here.
    smart_ptr<I_Localizable> locale(new TestLocale(row.mLocale, UCOL_CASE_FIRST, UCOL_LOWER_FIRST));
    smart_ptr<I_Value> model = TextModel(locale);
    auto const& keys = dynamic_cast<Value_string const&>(*model);
    ASSERT_FALSE(AsciiPrimaryOrder::Of(*locale->get_Collator(), false)) << row.mLocale;
    TextKeyRanks ranks;
    ASSERT_TRUE(ranks.Collates(keys)) << row.mLocale;
    // Texts that differ, so that the search asks the collator, in digits
    // that every one of these collations ranks.
    smart_ptr<I_Value> searched = model->Clone(false);
    searched->put_String(String(u"12-2"));
    std::vector<char> image(model->get_ByteLengthForIndex());
    model->put_String(String(u"12-1"));
    image.resize(model->get_ByteLengthForIndex());
    model->CopyToIndex(image.data(), false);
    for (uint32_t n = 1; n < row.mAsked; ++n) {
      TextKeyRanks::Search const search(ranks, &keys, *searched, 0);
      ASSERT_EQ(search.Settle(image.data()), TextKeyRanks::kUnsettled) << row.mLocale << " " << n;
      ASSERT_FALSE(ranks.get_Ranks()) << row.mLocale << " " << n;
    }
    TextKeyRanks::Search const last(ranks, &keys, *searched, 0);
    EXPECT_EQ(last.Settle(image.data()), TextKeyRanks::kUnsettled) << row.mLocale;
    // The next search checks the collation and builds them.
    TextKeyRanks::Search const after(ranks, &keys, *searched, 0);
    EXPECT_TRUE(ranks.get_Ranks()) << row.mLocale;
    EXPECT_EQ(after.Settle(image.data()), 1) << row.mLocale;
    EXPECT_TRUE(AsciiPrimaryOrder::Of(*locale->get_Collator(), false)) << row.mLocale;
  }
}

// A text without a collator of its own compares by the system's: a setting
// changed on that collator in place is another order, whose ranks follow.
TEST(TextKeyRanksCollates, FollowsASettingOfTheSystemsCollator) {
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  ASSERT_TRUE(system && system->get_Collator());
  int32_t const before = system->get_CollationAttribute(UCOL_NUMERIC_COLLATION);
  smart_ptr<I_Localizable> locale(new TestLocale(nullptr, -1, 0));
  smart_ptr<I_Value> model = TextModel(locale);
  auto const& keys = dynamic_cast<Value_string const&>(*model);
  system->put_CollationAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF);
  ASSERT_TRUE(AsciiPrimaryOrder::Of(*system->get_Collator(), true));
  TextKeyRanks ranks;
  bool const collates = ranks.Collates(keys);
  AsciiPrimaryOrder const* plain = ranks.get_Ranks();
  system->put_CollationAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON);
  std::shared_ptr<AsciiPrimaryOrder const> const numeric =
      AsciiPrimaryOrder::Of(*system->get_Collator(), true);
  bool const collatesAfter = ranks.Collates(keys);
  AsciiPrimaryOrder const* after = ranks.get_Ranks();
  system->put_CollationAttribute(UCOL_NUMERIC_COLLATION, before);
  ASSERT_TRUE(collates && collatesAfter);
  ASSERT_TRUE(plain);
  EXPECT_GE(plain->Rank(u'7'), 0);
  ASSERT_TRUE(numeric);
  EXPECT_EQ(after, numeric.get());
}

// An index whose searches take the ranks lists, finds and ranges over what
// the collator's order gives, through inserts and removals that split and
// merge its pages.
class TextKeyRanksIndex : public ::testing::TestWithParam<CollationCase> {
 protected:
  TextKeyRanksIndex()
      : mLocale(new TestLocale(GetParam().mLocale, GetParam().mAttribute, GetParam().mValue)),
        mVolume(false) {
    smart_ptr<I_Value> model = TextModel(mLocale);
    mIndex = smart_ptr<Index_String>(
        new Index_String(model.get(), nullptr, mVolume.File(), 1, String("names"), 0, false));
    mIndex->Create();
  }
  ~TextKeyRanksIndex() override { mIndex->Close(); }

  int Collated(std::u16string const& a, std::u16string const& b) const {
    return test::Collated(*mLocale->get_Collator(), a, b);
  }
  smart_ptr<I_Value> Text(std::u16string const& text) const {
    smart_ptr<I_Value> value = mIndex->get_Value()->Clone(false);
    value->put_String(text.data(), text.data() + text.size());
    return value;
  }
  // Names as the bench makes them, with case, punctuation and spaces
  // varied, digits of several lengths, and contractions of some languages.
  static std::u16string RandomText(std::mt19937& random) {
    static std::u16string const kPieces[] = {u"name-", u"Name-", u"name_", u"name ", u"ch", u"ll", u"aa",
                                             u"dz",    u"x",     u"X",     u"-",     u" ",  u".",  u""};
    std::u16string text = kPieces[random() % std::size(kPieces)];
    text += std::u16string(1, static_cast<char16_t>(u'0' + random() % 10));
    if (random() % 2) text += static_cast<char16_t>(u'0' + random() % 10);
    text += kPieces[random() % std::size(kPieces)];
    if (random() % 3 == 0) text += static_cast<char16_t>(u'a' + random() % 26);
    if (random() % 5 == 0) text += static_cast<char16_t>(u'A' + random() % 26);
    return text;
  }

  void ExpectSearchesFollowTheCollator(std::mt19937& random) {
    ASSERT_TRUE(mIndex->Diagnose(nullptr, 0));
    std::vector<std::pair<std::u16string, uint32_t>> const walked = TextPairsOf(*mIndex);
    ASSERT_EQ(walked.size(), mRows.size());
    for (size_t n = 1; n < walked.size(); ++n)
      ASSERT_LE(Collated(walked[n - 1].first, walked[n].first), 0) << "entries " << n - 1 << " and " << n;
    for (int probe = 0; probe < 60; ++probe) {
      std::u16string const wanted = RandomText(random);
      std::vector<uint32_t> equal;
      for (auto const& [recID, text] : mRows)
        if (Collated(text, wanted) == 0) equal.push_back(recID);
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(*Text(wanted), kMaxRecID)), equal) << "probe " << probe;
      std::u16string low = RandomText(random), high = RandomText(random);
      if (Collated(high, low) < 0) std::swap(low, high);
      bool const lowIn = probe % 2 == 0, highIn = probe % 3 == 0;
      std::vector<uint32_t> inRange;
      for (auto const& [recID, text] : mRows) {
        int const fromLow = Collated(text, low), toHigh = Collated(text, high);
        if ((fromLow > 0 || (lowIn && fromLow == 0)) && (toHigh < 0 || (highIn && toHigh == 0)))
          inRange.push_back(recID);
      }
      smart_ptr<const I_Value> lowValue = Text(low), highValue = Text(high);
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(Range(lowIn, lowValue, highValue, highIn), kMaxRecID)), inRange)
          << "probe " << probe;
    }
  }

  static constexpr uint32_t kMaxRecID = 4000;
  smart_ptr<I_Localizable> mLocale;
  IndexVolume mVolume;
  smart_ptr<Index_String> mIndex;
  std::map<uint32_t, std::u16string> mRows;
};

TEST_P(TextKeyRanksIndex, SearchesFindWhatTheCollatorsOrderFinds) {
  ASSERT_TRUE(mLocale->get_Collator());
  ASSERT_TRUE(AsciiPrimaryOrder::Of(*mLocale->get_Collator(), true));
  TextKeyRanks probe;
  ASSERT_TRUE(probe.Collates(dynamic_cast<Value_string const&>(*mIndex->get_Value())));
  ASSERT_TRUE(probe.get_Ranks());
  std::mt19937 random(41);
  for (uint32_t recID = 1; recID < kMaxRecID; ++recID) {
    std::u16string const text = RandomText(random);
    mIndex->Insert(Text(text).get(), recID);
    mRows.emplace(recID, text);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectSearchesFollowTheCollator(random));
  for (auto row = mRows.begin(); row != mRows.end();) {
    if (random() % 3 == 0) {
      ++row;
      continue;
    }
    mIndex->Remove(Text(row->second).get(), row->first);
    row = mRows.erase(row);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectSearchesFollowTheCollator(random));
}

// One search's settling of a searched text against many key images, whole
// and by a compared length, answers as the collator orders the two.
TEST_P(TextKeyRanksIndex, OneSearchSettlesAsTheCollatorOrders) {
  ASSERT_TRUE(AsciiPrimaryOrder::Of(*mLocale->get_Collator(), true));
  auto const& keys = dynamic_cast<Value_string const&>(*mIndex->get_Value());
  std::mt19937 random(53);
  TextKeyRanks ranks;
  uint32_t settled = 0;
  for (int round = 0; round < 300; ++round) {
    std::u16string const wanted = RandomText(random);
    smart_ptr<I_Value> value = Text(wanted);
    uint32_t const length = round % 3 == 0 ? 1 + random() % 6 : 0;
    TextKeyRanks::Search const search(ranks, &keys, *value, length);
    for (int n = 0; n < 40; ++n) {
      std::u16string const stored = n == 0 ? wanted : RandomText(random);
      std::vector<char> image(Text(stored)->get_ByteLengthForIndex());
      Text(stored)->CopyToIndex(image.data(), false);
      int const answer = search.Settle(image.data());
      if (answer == TextKeyRanks::kUnsettled) continue;
      ++settled;
      std::u16string const a = length ? wanted.substr(0, length) : wanted;
      std::u16string const b = length ? stored.substr(0, length) : stored;
      ASSERT_EQ(answer, Collated(a, b)) << "round " << round << ", key " << n << ", length " << length;
    }
  }
  EXPECT_GT(settled, 300u);
}

INSTANTIATE_TEST_SUITE_P(Collations, TextKeyRanksIndex, ::testing::ValuesIn(test::kCollationCases),
                         test::CollationCaseName);

}  // namespace
}  // namespace text_key_ranks_test
}  // namespace tqr::test
