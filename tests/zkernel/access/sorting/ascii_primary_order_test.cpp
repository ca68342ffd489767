// The primary ranks of ASCII characters settle a comparison only as the
// collator itself decides it: under tailorings with contractions, strengths,
// shifted punctuation, numeric collation, case orders and French accents,
// for texts that mix ASCII with characters that combine with it.
#include "zkernel/access/sorting/ascii_primary_order.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/encoding/locale.h"

namespace tqr {
namespace ascii_primary_order_test {
namespace {

struct Collation {
  char const* mName;
  char const* mLocale;
  int32_t mAttribute;  // -1: the locale's own settings
  int32_t mValue;
};

void PrintTo(Collation const& row, std::ostream* out) {
  *out << row.mName;
}

Collation const kCollations[] = {
    {"Root", "", -1, 0},
    {"English", "en_US", -1, 0},
    {"EnglishPrimary", "en_US", UCOL_STRENGTH, UCOL_PRIMARY},
    {"EnglishSecondary", "en_US", UCOL_STRENGTH, UCOL_SECONDARY},
    {"EnglishIdentical", "en_US", UCOL_STRENGTH, UCOL_IDENTICAL},
    {"EnglishShifted", "en_US", UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED},
    {"EnglishNumeric", "en_US", UCOL_NUMERIC_COLLATION, UCOL_ON},
    {"EnglishUpperFirst", "en_US", UCOL_CASE_FIRST, UCOL_UPPER_FIRST},
    {"EnglishCaseLevel", "en_US", UCOL_CASE_LEVEL, UCOL_ON},
    {"French", "fr_CA", UCOL_FRENCH_COLLATION, UCOL_ON},
    {"Czech", "cs_CZ", -1, 0},
    {"Danish", "da_DK", -1, 0},
    {"Swedish", "sv_SE", -1, 0},
    {"Hungarian", "hu_HU", -1, 0},
    {"Turkish", "tr_TR", -1, 0},
    {"SpanishTraditional", "es@collation=traditional", -1, 0},
    {"GermanPhonebook", "de@collation=phonebook", -1, 0},
    {"Welsh", "cy", -1, 0},
    {"Japanese", "ja", -1, 0},
    {"Thai", "th", -1, 0},
    {"DigitsFirst", "en@colReorder=digit-latn", -1, 0},
};

class AsciiPrimaryOrderTest : public ::testing::TestWithParam<Collation> {
 protected:
  AsciiPrimaryOrderTest() : mCollator(Locale_ICU(GetParam().mLocale).CreateCollator()) {
    if (mCollator && GetParam().mAttribute >= 0) {
      int32_t status = 0;
      mCollator->put_Attribute(GetParam().mAttribute, GetParam().mValue, &status);
    }
  }

  // The collator's order of the two texts: -1, 0 or 1.
  int Collated(std::u16string const& a, std::u16string const& b) const {
    int32_t status = 0;
    int const c = mCollator->Compare(a.data(), static_cast<int>(a.size()), b.data(),
                                     static_cast<int>(b.size()), &status);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  static int Settled(AsciiPrimaryOrder const& order, std::u16string const& a, std::u16string const& b) {
    return order.Settle(reinterpret_cast<uint8_t const*>(a.data()), static_cast<int32_t>(a.size()),
                        reinterpret_cast<uint8_t const*>(b.data()), static_cast<int32_t>(b.size()));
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
    size_t const lengthA = random() % 9, lengthB = random() % 9;
    for (size_t k = 0; k < lengthA; ++k) a.push_back(alphabet[random() % alphabet.size()]);
    // Often the same start, so that the first difference falls late.
    b = a.substr(0, random() % (lengthA + 1));
    while (b.size() < lengthB) b.push_back(alphabet[random() % alphabet.size()]);
    if (!b.empty() && random() % 3 == 0) b[random() % b.size()] ^= 0x20;
    int const settles = Settled(*order, a, b);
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
  // A character that starts a contraction has no rank: what follows it
  // decides how it weighs.
  EXPECT_LT(order->Rank(u'l'), 0);
  EXPECT_EQ(Settled(*order, u"l\u00B7a", u"lb"), 0);
  EXPECT_LT(order->Rank(0x1F), 0);
  EXPECT_LT(order->Rank(0x7F), 0);
  EXPECT_LT(order->Rank(0xE9), 0);
}

std::string CollationName(::testing::TestParamInfo<Collation> const& info) {
  return info.param.mName;
}

INSTANTIATE_TEST_SUITE_P(Collations, AsciiPrimaryOrderTest, ::testing::ValuesIn(kCollations), CollationName);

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

}  // namespace
}  // namespace ascii_primary_order_test
}  // namespace tqr
