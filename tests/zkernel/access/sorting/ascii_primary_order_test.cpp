// The primary ranks of ASCII characters settle a comparison only as the
// collator itself decides it: under tailorings with contractions, strengths,
// shifted punctuation, numeric collation, case orders and French accents,
// for texts that mix ASCII with characters that combine with it.
#include "zkernel/access/sorting/ascii_primary_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/collation_cases.h"

namespace tqr {
namespace ascii_primary_order_test {
namespace {

using test::CollationCase;

class AsciiPrimaryOrderTest : public ::testing::TestWithParam<CollationCase> {
 protected:
  AsciiPrimaryOrderTest() : mCollator(test::MakeCollator(GetParam())) {}

  int Collated(std::u16string const& a, std::u16string const& b) const {
    return test::Collated(*mCollator, a, b);
  }
  static int Settled(AsciiPrimaryOrder const& order, std::u16string const& a, std::u16string const& b) {
    return order.Settle(reinterpret_cast<uint8_t const*>(a.data()), static_cast<int32_t>(a.size()),
                        reinterpret_cast<uint8_t const*>(b.data()), static_cast<int32_t>(b.size()));
  }
  // Through the leading ranked units of each text, as a sort counts them
  // once for each of its texts.
  static int SettledByRankedUnits(AsciiPrimaryOrder const& order, std::u16string const& a,
                                  std::u16string const& b) {
    auto const* unitsA = reinterpret_cast<uint8_t const*>(a.data());
    auto const* unitsB = reinterpret_cast<uint8_t const*>(b.data());
    return order.SettleRanked(unitsA, order.RankedUnits(unitsA, static_cast<int32_t>(a.size())), unitsB,
                              order.RankedUnits(unitsB, static_cast<int32_t>(b.size())));
  }

  // Against the leading ranked units of b alone, as a sort that keeps its
  // first rows counts them once for its bound.
  static int SettledAgainstRanked(AsciiPrimaryOrder const& order, std::u16string const& a,
                                  std::u16string const& b) {
    auto const* unitsB = reinterpret_cast<uint8_t const*>(b.data());
    auto const countB = static_cast<int32_t>(b.size());
    return order.SettleAgainstRanked(reinterpret_cast<uint8_t const*>(a.data()),
                                     static_cast<int32_t>(a.size()), unitsB, countB,
                                     order.RankedUnits(unitsB, countB));
  }

  std::unique_ptr<I_Collator> mCollator;
};

TEST_P(AsciiPrimaryOrderTest, SettlesOnlyAsTheCollatorOrders) {
  ASSERT_TRUE(mCollator);
  std::shared_ptr<AsciiPrimaryOrder const> const order = AsciiPrimaryOrder::Build(*mCollator);
  ASSERT_TRUE(order);
  // Printable ASCII, and what may combine with it or join it in a
  // contraction: accents, a middle dot, a non-ASCII letter.
  std::u16string const alphabet =
      u" -_.,!'\"#&*()[]{}<>=+/\\|;:?@^`~0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
      u"\u0300\u0301\u0308\u030A\u00B7\u00E9\u00C5";
  std::mt19937 random(11);
  uint32_t settled = 0;
  for (int n = 0; n < 40000; ++n) {
    std::u16string a, b;
    size_t const lengthA = random() % 13, lengthB = random() % 13;
    for (size_t k = 0; k < lengthA; ++k) a.push_back(alphabet[random() % alphabet.size()]);
    // Often the same start, so that the first difference falls late.
    b = a.substr(0, random() % (lengthA + 1));
    while (b.size() < lengthB) b.push_back(alphabet[random() % alphabet.size()]);
    if (!b.empty() && random() % 3 == 0) b[random() % b.size()] ^= 0x20;
    int const settles = Settled(*order, a, b);
    ASSERT_EQ(SettledByRankedUnits(*order, a, b), settles)
        << "texts of " << a.size() << " and " << b.size() << " units, pair " << n;
    ASSERT_EQ(SettledAgainstRanked(*order, a, b), settles)
        << "texts of " << a.size() << " and " << b.size() << " units, pair " << n;
    if (settles == 0) continue;
    ++settled;
    ASSERT_EQ(settles, Collated(a, b))
        << "texts of " << a.size() << " and " << b.size() << " units, pair " << n;
  }
  EXPECT_GT(settled, 1000u);
}

TEST_P(AsciiPrimaryOrderTest, LeavesContractionsAndTextsWithoutADifferenceToTheCollator) {
  ASSERT_TRUE(mCollator);
  std::shared_ptr<AsciiPrimaryOrder const> const order = AsciiPrimaryOrder::Build(*mCollator);
  ASSERT_TRUE(order);
  EXPECT_EQ(Settled(*order, u"abc", u"abc"), 0);
  EXPECT_EQ(Settled(*order, u"ab", u"abc"), 0);
  EXPECT_EQ(Settled(*order, u"", u"a"), 0);
  EXPECT_EQ(SettledByRankedUnits(*order, u"abcdefgh", u"abcdefgh"), 0);
  EXPECT_EQ(SettledByRankedUnits(*order, u"abcdefg", u"abcdefgh"), 0);
  // A character that starts a contraction has no rank: what follows it
  // decides how it weighs.
  EXPECT_LT(order->Rank(u'l'), 0);
  EXPECT_EQ(Settled(*order, u"l\u00B7a", u"lb"), 0);
  EXPECT_LT(order->Rank(0x1F), 0);
  EXPECT_LT(order->Rank(0x7F), 0);
  EXPECT_LT(order->Rank(0xE9), 0);
}

// The ranks found from the tailoring and the known root are those that the
// list of every contraction of the collator gives.
TEST_P(AsciiPrimaryOrderTest, RanksAsTheListOfEveryContraction) {
  ASSERT_TRUE(mCollator);
  std::shared_ptr<AsciiPrimaryOrder const> const order = AsciiPrimaryOrder::Build(*mCollator);
  std::shared_ptr<AsciiPrimaryOrder const> const listed = AsciiPrimaryOrder::Build(*mCollator, true);
  ASSERT_TRUE(order);
  ASSERT_TRUE(listed);
  for (char16_t unit = 0; unit < 128; ++unit)
    EXPECT_EQ(order->Rank(unit), listed->Rank(unit)) << "unit " << int{unit};
}

INSTANTIATE_TEST_SUITE_P(Collations, AsciiPrimaryOrderTest, ::testing::ValuesIn(test::kCollationCases),
                         test::CollationCaseName);

// What a collator may weigh otherwise than by one primary weight of its own
// has no rank: the characters of a tailoring's contractions, digits under
// numeric collation, punctuation shifted to the last level.
TEST(AsciiPrimaryOrderRanks, WhatTheCollatorWeighsOtherwiseHasNoRank) {
  std::unique_ptr<I_Collator> czech(Locale_ICU("cs_CZ").CreateCollator());
  std::shared_ptr<AsciiPrimaryOrder const> const contractions = AsciiPrimaryOrder::Build(*czech);
  ASSERT_TRUE(contractions);
  EXPECT_LT(contractions->Rank(u'c'), 0);
  EXPECT_LT(contractions->Rank(u'h'), 0);
  EXPECT_GE(contractions->Rank(u'b'), 0);
  int32_t status = 0;
  std::unique_ptr<I_Collator> numeric(Locale_ICU("en_US").CreateCollator());
  numeric->put_Attribute(UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  std::shared_ptr<AsciiPrimaryOrder const> const digits = AsciiPrimaryOrder::Build(*numeric);
  ASSERT_TRUE(digits);
  EXPECT_LT(digits->Rank(u'7'), 0);
  EXPECT_GE(digits->Rank(u'a'), 0);
  std::unique_ptr<I_Collator> shifted(Locale_ICU("en_US").CreateCollator());
  shifted->put_Attribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
  std::shared_ptr<AsciiPrimaryOrder const> const punctuation = AsciiPrimaryOrder::Build(*shifted);
  ASSERT_TRUE(punctuation);
  EXPECT_LT(punctuation->Rank(u'-'), 0);
  EXPECT_LT(punctuation->Rank(u' '), 0);
  EXPECT_GE(punctuation->Rank(u'7'), 0);
}

// Ranks are found once for each collation, and only built when asked to.
TEST(AsciiPrimaryOrderRanks, AreFoundOncePerCollation) {
  std::unique_ptr<I_Collator> collator(Locale_ICU("et_EE").CreateCollator());
  int32_t status = 0;
  collator->put_Attribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
  EXPECT_FALSE(AsciiPrimaryOrder::Of(*collator, false));
  std::shared_ptr<AsciiPrimaryOrder const> const built = AsciiPrimaryOrder::Of(*collator, true);
  ASSERT_TRUE(built);
  EXPECT_EQ(AsciiPrimaryOrder::Of(*collator, false), built);
  std::unique_ptr<I_Collator> same(Locale_ICU("et_EE").CreateCollator());
  same->put_Attribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
  EXPECT_EQ(AsciiPrimaryOrder::Of(*same, false), built);
  // Another attribute is another collation, and so is another tailoring.
  collator->put_Attribute(UCOL_CASE_FIRST, UCOL_UPPER_FIRST, &status);
  EXPECT_FALSE(AsciiPrimaryOrder::Of(*collator, false));
  std::unique_ptr<I_Collator> other(Locale_ICU("lv_LV").CreateCollator());
  other->put_Attribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
  EXPECT_FALSE(AsciiPrimaryOrder::Of(*other, false));
}

// Ranks come cheaply from the known root where the tailoring weighs no
// printable ASCII character alone otherwise than the root; elsewhere only a
// build at any cost gives them, and a cheap try is not made again. Each
// collation carries a case level, which no other test gives it, so that its
// ranks are not found from before.
TEST(AsciiPrimaryOrderRanks, AreBuiltCheaplyOnlyAsTheRootGivesThem) {
  struct Row {
    char const* mLocale;
    bool mCheap;
  };
  // Czech and Estonian tailor only contractions (z and a caron among them)
  // and letters beyond ASCII; Latvian weighs y alone otherwise than the root.
  Row const rows[] = {{"en_GB", true}, {"cs_CZ", true}, {"et_EE", true}, {"lv_LV", false}};
  for (Row const& row : rows) {
    std::unique_ptr<I_Collator> collator(Locale_ICU(row.mLocale).CreateCollator());
    int32_t status = 0;
    collator->put_Attribute(UCOL_CASE_LEVEL, UCOL_ON, &status);
    collator->put_Attribute(UCOL_CASE_FIRST, UCOL_UPPER_FIRST, &status);
    ASSERT_FALSE(AsciiPrimaryOrder::Of(*collator, false)) << row.mLocale;
    std::shared_ptr<AsciiPrimaryOrder const> const cheap = AsciiPrimaryOrder::OfIfCheap(*collator);
    ASSERT_EQ(bool(cheap), row.mCheap) << row.mLocale;
    if (cheap) {
      std::shared_ptr<AsciiPrimaryOrder const> const built = AsciiPrimaryOrder::Build(*collator, true);
      ASSERT_TRUE(built) << row.mLocale;
      for (char16_t unit = 0; unit < 128; ++unit)
        EXPECT_EQ(cheap->Rank(unit), built->Rank(unit)) << row.mLocale << " unit " << int{unit};
      EXPECT_EQ(AsciiPrimaryOrder::Of(*collator, false), cheap) << row.mLocale;
      continue;
    }
    EXPECT_FALSE(AsciiPrimaryOrder::Of(*collator, false)) << row.mLocale;
    EXPECT_FALSE(AsciiPrimaryOrder::OfIfCheap(*collator)) << row.mLocale;
    std::shared_ptr<AsciiPrimaryOrder const> const built = AsciiPrimaryOrder::Of(*collator, true);
    ASSERT_TRUE(built) << row.mLocale;
    EXPECT_EQ(AsciiPrimaryOrder::OfIfCheap(*collator), built) << row.mLocale;
  }
}

// A sort builds ranks that come cheaply from a middling number of items on,
// and others only for a large sort.
TEST(AsciiPrimaryOrderRanks, ASortBuildsThemByTheirCost) {
  struct Row {
    char const* mLocale;
    uint64_t mItems;
  };
  Row const rows[] = {{"en_GB", AsciiPrimaryOrder::kWorthBuildingCheaply},
                      {"lv_LV", AsciiPrimaryOrder::kWorthBuilding}};
  for (Row const& row : rows) {
    std::unique_ptr<I_Collator> collator(Locale_ICU(row.mLocale).CreateCollator());
    int32_t status = 0;
    collator->put_Attribute(UCOL_CASE_LEVEL, UCOL_ON, &status);
    collator->put_Attribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
    EXPECT_FALSE(AsciiPrimaryOrder::ForSort(*collator, AsciiPrimaryOrder::kWorthBuildingCheaply - 1))
        << row.mLocale;
    EXPECT_FALSE(AsciiPrimaryOrder::ForSort(*collator, row.mItems - 1)) << row.mLocale;
    EXPECT_FALSE(AsciiPrimaryOrder::Of(*collator, false)) << row.mLocale;
    std::shared_ptr<AsciiPrimaryOrder const> const built = AsciiPrimaryOrder::ForSort(*collator, row.mItems);
    ASSERT_TRUE(built) << row.mLocale;
    EXPECT_EQ(AsciiPrimaryOrder::ForSort(*collator, 1), built) << row.mLocale;
  }
}

}  // namespace
}  // namespace ascii_primary_order_test
}  // namespace tqr
