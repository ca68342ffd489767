#include "zkernel/catalog/names/hash_map.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"

namespace tqr {
namespace {

int gA, gB, gC;

// Names that differ but share a hash under the map's hashing.
constexpr char16_t kCollidingA[] = u"t_oqc";
constexpr char16_t kCollidingB[] = u"t_emnu";

TEST(HashBytes, IsSuperFastHashWithTheMapsFinalMixing) {
  struct Case {
    std::string bytes;
    uint32_t hash;
  };
  // Remainders of 0 to 3 bytes, and remainder bytes above 127 taken as signed.
  std::vector<Case> const cases = {
      {"", 0},     {"a", 0x4866210b},           {"ab", 0x8d55535e}, {"abc", 0x1d272c17}, {"abcd", 0x1cb7712c},
      {"\xff", 0}, {"\x80\x81\xfe", 0x9e1c21d1}};
  for (auto const& c : cases) EXPECT_EQ(HashBytes(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes;
}

TEST(HashMap, NamesHashAsTheirUtf16BytesAfterFolding) {
  HashMap map;
  struct Case {
    char16_t const* name;
    uint32_t hash;
  };
  for (auto const& c :
       {Case{u"customers", 0xff81cfb3}, Case{u"CUSTOMERS", 0xff81cfb3}, Case{u"items", 0xc37640d9},
        Case{kCollidingA, 0xdcfbddd8}, Case{kCollidingB, 0xdcfbddd8}})
    EXPECT_EQ(map.HashName(String(c.name)), c.hash) << String(c.name).getBufferUtf8();
  EXPECT_NE(HashMap(true).HashName(String(u"CUSTOMERS")), 0xff81cfb3u);
}

TEST(HashMap, FindsANameWhateverItsCase) {
  HashMap map;
  map.Add(String(u"Customers"), &gA);
  map.Add(String(u"straße"), &gB);
  map.Add(String(u"\u00C9t\u00C9"), &gC);
  for (char16_t const* name : {u"Customers", u"customers", u"CUSTOMERS"})
    EXPECT_EQ(map.Find(String(name)), &gA);
  // The comparison folds fully: ß equals ss; the hash must agree with it.
  EXPECT_EQ(map.Find(String(u"STRASSE")), &gB);
  EXPECT_EQ(map.Find(String(u"\u00E9t\u00E9")), &gC);
  EXPECT_EQ(map.Find(String(u"Customer")), nullptr);
}

// Lower-casing by the user's locale would turn ITEMS into "ıtems" under a
// Turkish locale, and the map would lose the name.
class HashMapUnderTurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    mSaved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(mSaved.c_str(), &status);
  }
  std::string mSaved;
};

TEST_F(HashMapUnderTurkishLocale, FoldsCaseIndependentlyOfTheLocale) {
  HashMap map;
  map.Add(String(u"ITEMS"), &gA);
  map.Add(String(u"index"), &gB);
  EXPECT_EQ(map.Find(String(u"items")), &gA);
  EXPECT_EQ(map.Find(String(u"INDEX")), &gB);
}

TEST(HashMap, NamesSharingAHashAreFoundByTheirOwnNames) {
  HashMap map;
  map.Add(String(kCollidingA), &gA);
  map.Add(String(kCollidingB), &gB);
  map.Add(String(u"other"), &gC);
  EXPECT_EQ(map.Find(String(kCollidingA)), &gA);
  EXPECT_EQ(map.Find(String(kCollidingB)), &gB);
  EXPECT_TRUE(map.Remove(String(kCollidingA), &gA));
  EXPECT_EQ(map.Find(String(kCollidingA)), nullptr);
  EXPECT_EQ(map.Find(String(kCollidingB)), &gB);
  EXPECT_EQ(map.get_Count(), 2u);
}

TEST(HashMap, ANameAddedTwiceKeepsBothItems) {
  HashMap map;
  map.Add(String(u"t"), &gA);
  map.Add(String(u"T"), &gB);
  EXPECT_EQ(map.get_Count(), 2u);
  EXPECT_EQ(map.Find(String(u"t")), &gB);  // the most recently added
  EXPECT_TRUE(map.Remove(String(u"t"), &gA));
  EXPECT_EQ(map.Find(String(u"t")), &gB);
  EXPECT_FALSE(map.Remove(String(u"t"), &gA));
  EXPECT_TRUE(map.Remove(String(u"T"), &gB));
  EXPECT_EQ(map.Find(String(u"t")), nullptr);
  EXPECT_EQ(map.get_Count(), 0u);
}

TEST(HashMap, EmptyMapsAndEmptyNamesHoldNothing) {
  HashMap map;
  EXPECT_EQ(map.Find(String(u"x")), nullptr);
  EXPECT_FALSE(map.Remove(String(u"x"), &gA));
  map.Add(String(), &gA);
  EXPECT_EQ(map.get_Count(), 0u);
  EXPECT_EQ(map.FindDuplicate(false), nullptr);
}

TEST(HashMap, StaysSortedByHashThroughGrowthAndRemoval) {
  HashMap map;
  std::vector<int> values(200);
  for (int i = 0; i < 200; ++i) map.Add(String(("name_" + std::to_string(i)).c_str()), &values[i]);
  EXPECT_EQ(map.get_Count(), 200u);
  for (int i = 0; i < 200; i += 2)
    EXPECT_TRUE(map.Remove(String(("NAME_" + std::to_string(i)).c_str()), &values[i]));
  for (uint32_t i = 2; i <= map.get_Count(); ++i)
    EXPECT_LE(map.get_ItemAt(i - 1)->mHash, map.get_ItemAt(i)->mHash);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(map.Find(String(("Name_" + std::to_string(i)).c_str())), i % 2 ? &values[i] : nullptr) << i;
}

TEST(HashMap, ACaseSensitiveMapComparesNamesExactly) {
  HashMap map(true);
  map.Add(String(u"abc"), &gA);
  EXPECT_EQ(map.Find(String(u"abc")), &gA);
  EXPECT_EQ(map.Find(String(u"ABC")), nullptr);
  map.Add(String(u"ABC"), &gB);
  EXPECT_EQ(map.Find(String(u"ABC")), &gB);
  EXPECT_EQ(map.Find(String(u"abc")), &gA);
}

TEST(HashMap, ACaseSensitiveMapTellsNamesSharingAHashApart) {
  HashMap map(true);
  map.Add(String(kCollidingA), &gA);
  map.Add(String(kCollidingB), &gB);
  ASSERT_EQ(map.HashName(String(kCollidingA)), map.HashName(String(kCollidingB)));
  EXPECT_EQ(map.Find(String(kCollidingA)), &gA);
  EXPECT_EQ(map.Find(String(kCollidingB)), &gB);
  EXPECT_EQ(map.Find(String(u"T_OQC")), nullptr);
}

// A name beyond ASCII is compared with full folding even when the other is ASCII.
TEST(HashMap, ANameBeyondAsciiMeetsItsAsciiFolding) {
  HashMap map;
  map.Add(String(u"STRASSE"), &gA);
  map.Add(String(u"Straßenname"), &gB);
  EXPECT_EQ(map.Find(String(u"straße")), &gA);
  EXPECT_EQ(map.Find(String(u"STRASSENNAME")), &gB);
  EXPECT_EQ(map.Find(String(u"straßen")), nullptr);
}

// The map matches names exactly as the case-insensitive string comparison
// does, beyond ASCII too: full default folding, no normalization, no locale.
TEST(HashMap, MatchesNamesAsTheCaseInsensitiveComparisonDoes) {
  struct Case {
    char16_t const* added;
    char16_t const* asked;
    bool matches;
  };
  std::vector<Case> const cases = {
      {u"Orders", u"oRDERS", true},
      {u"orders", u"order", false},
      {u"order_1", u"ORDER_1", true},
      {u"a@b", u"A`b", false},  // the units next to the capitals do not fold
      {u"k", u"\u212A", true},  // the Kelvin sign folds to k
      {u"\u212A", u"K", true},
      {u"s", u"\u017F", true},   // the long s folds to s
      {u"ss", u"\u00DF", true},  // sharp s folds to two units
      {u"s", u"\u00DF", false},
      {u"\u03C3\u03C2", u"\u03A3\u03A3", true},  // final sigma folds to sigma
      {u"i", u"\u0131", false},                  // dotless i stays itself
      {u"i", u"\u0130", false},                  // capital dotted I folds to i and a dot
      {u"\u00E9", u"e\u0301", false},            // composed and decomposed stay apart
      {u"\u00C9", u"\u00E9", true},
      {u"\U0001040E", u"\U00010436", true},  // Deseret capitals beyond the BMP
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    auto const& c = cases[n];
    HashMap map;
    map.Add(String(c.added), &gA);
    EXPECT_EQ(map.Find(String(c.asked)) == &gA, c.matches) << "case " << n;
    EXPECT_EQ(StringCompare(String(c.added), String(c.asked), false) == 0, c.matches) << "case " << n;
    HashMap sensitive(true);
    sensitive.Add(String(c.added), &gA);
    EXPECT_EQ(sensitive.Find(String(c.asked)) == &gA, std::u16string(c.added) == c.asked) << "case " << n;
  }
}

TEST(HashMap, FindDuplicateLooksBeyondNeighbours) {
  struct Case {
    bool mapCaseSensitive;
    std::vector<char16_t const*> names;
    bool askCaseSensitive;
    std::vector<size_t> answers;  // positions of the names whose value may come back; none: null
  };
  std::vector<Case> const cases = {
      {false, {u"orders", u"items", u"lines"}, false, {}},
      // The hash run holds the collision between the two equal names; the
      // later added stands first.
      {false, {kCollidingA, kCollidingB, kCollidingA}, true, {2}},
      {false, {u"Orders", u"ORDERS"}, false, {1}},
      {false, {u"Orders", u"ORDERS"}, true, {}},
      // Hashed case-sensitively, asked without case: equal names hash apart.
      {true, {u"Orders", u"a", u"b", u"c", u"ORDERS"}, false, {0, 4}},
      {true, {u"Orders", u"a", u"b", u"c", u"ORDERS"}, true, {}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    auto const& c = cases[n];
    std::vector<int> values(c.names.size());
    HashMap map(c.mapCaseSensitive);
    for (size_t i = 0; i < c.names.size(); ++i) map.Add(String(c.names[i]), &values[i]);
    void* found = map.FindDuplicate(c.askCaseSensitive);
    if (c.answers.empty()) {
      EXPECT_EQ(found, nullptr) << "case " << n;
      continue;
    }
    bool expected = false;
    for (size_t a : c.answers) expected = expected || found == &values[a];
    EXPECT_TRUE(expected) << "case " << n;
  }
}

TEST(HashMap, AnswersOnlyTheUnknownInterface) {
  HashMap* map = new HashMap();
  smart_ptr<HashMap> held(map);
  EXPECT_NE(map->QueryInterface(1), nullptr);
  EXPECT_EQ(map->QueryInterface(753), nullptr);
}

}  // namespace
}  // namespace tqr
