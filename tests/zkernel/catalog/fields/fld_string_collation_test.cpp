// The values of String, VarChar and Text fields carry their field's locale:
// comparisons, searches (by the index and by a scan), sorting and the index's
// key order follow the field's collation, before and after the database is
// opened again. Changing the collation reindexes the field; an index file
// ordered by another collation than its field's is rebuilt when it opens.
// The values do not keep their field alive, and a value that outlives its
// field keeps comparing as it did.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "text_field_locales.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_string.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr {
namespace {

using test::kSecondary;
using test::kStrength;
using test::LocaleOf;
using test::Members;
using test::RealTable;
using test::TextOf;
using Ids = std::vector<uint32_t>;
using Kind = test::TextKind;

struct Locale {
  char const* mName;
  char const* mLocale;
  bool mCaseInsensitive;
  // Each record's place in the collation order (ties share one).
  std::map<uint32_t, int> mRanks;
  // The records that equal "APPLE", and those at "b" or after.
  Ids mUpperApple;
  Ids mFromB;
};

// Records: 1 "Apple", 2 "apple", 3 "zebra", 4 "\u00E4rla". Swedish sorts the
// a with diaeresis after z; English beside a.
Locale const kLocales[] = {
    {"CaseSensitive", "en_US", false, {{2, 0}, {1, 1}, {4, 2}, {3, 3}}, {}, {3}},
    {"CaseInsensitive", "en_US", true, {{1, 0}, {2, 0}, {4, 1}, {3, 2}}, {1, 2}, {3}},
    {"Swedish", "sv_SE", false, {{2, 0}, {1, 1}, {3, 2}, {4, 3}}, {}, {3, 4}},
};

// How the field finds its records: by reading them, by its index, by its
// hash index (not for Text, which never hashes).
enum class Search { kScanned, kIndexed, kHashed };

struct Case {
  Kind mKind;
  Locale mLocale;
  Search mSearch;
};

char const* SearchName(Search search) {
  return search == Search::kScanned ? "Scanned" : search == Search::kIndexed ? "Indexed" : "Hashed";
}

void PrintTo(Case const& row, std::ostream* out) {
  *out << row.mKind.mName << row.mLocale.mName << SearchName(row.mSearch);
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (Kind const& kind : test::kTextKinds)
    for (Locale const& locale : kLocales)
      for (Search const search : {Search::kScanned, Search::kIndexed, Search::kHashed})
        if (search != Search::kHashed || kind.mType != kTypeText) cases.push_back({kind, locale, search});
  return cases;
}

std::string CaseName(::testing::TestParamInfo<Case> const& info) {
  return std::string(info.param.mKind.mName) + info.param.mLocale.mName + SearchName(info.param.mSearch);
}

char16_t const* const kTexts[] = {u"Apple", u"apple", u"zebra", u"\u00E4rla"};

void SetCollation(Field_Imp& field, Locale const& locale) {
  LocaleOf(field).put_LocaleName(locale.mLocale);
  if (locale.mCaseInsensitive) LocaleOf(field).put_CollationAttribute(kStrength, kSecondary);
}

Index_String* IndexOf(Field_Imp& field) {
  return dynamic_cast<Index_String*>(field.get_Storage()->get_Index(false));
}

// The records in the order the keys of the field's index hold them.
Ids IndexOrder(Field_Imp& field) {
  Index_String* index = IndexOf(field);
  if (!index) return {};
  Ids ids;
  smart_ptr<IndexIterator_Imp> it = index->get_IndexIterator();
  for (uint32_t id = it->First(); id != 0; id = it->Next(nullptr)) ids.push_back(id);
  return ids;
}

class FieldCollationTest : public ::testing::TestWithParam<Case> {
 protected:
  Case const& C() const { return GetParam(); }
  uint16_t Flags() const {
    if (C().mSearch == Search::kScanned) return 0;
    return C().mSearch == Search::kHashed ? kFieldFlagIndexed | kFieldFlagIndexHashed : kFieldFlagIndexed;
  }
  smart_ptr<I_PropertyContainer> Properties() const {
    return C().mKind.mType == kTypeText ? nullptr : RealTable::MaxLength(40);
  }

  // The records of kTexts through the table, into a field of the case's
  // collation, set before or after the records.
  void Fill(RealTable& table, bool collationFirst) {
    smart_ptr<Field_Imp> field = table.Add(u"t", C().mKind.mType, Flags(), Properties());
    if (collationFirst) SetCollation(*field, C().mLocale);
    for (char16_t const* text : kTexts)
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text)); });
    if (!collationFirst) SetCollation(*field, C().mLocale);
  }

  // Every question answered by the collation of the case.
  void Expect(RealTable& table, char const* stage) {
    SCOPED_TRACE(stage);
    Field_Imp& field = table.Named(u"t");
    Locale const& locale = C().mLocale;
    EXPECT_EQ(TextOf(field, u"APPLE")->Compare(*TextOf(field, u"apple"), NatureCompare) == 0,
              locale.mCaseInsensitive);
    EXPECT_LT(TextOf(field, u"apple")->Compare(*TextOf(field, u"zebra"), NatureCompare), 0);
    EXPECT_EQ(TextOf(field, u"zebra")->Compare(*TextOf(field, u"\u00E4rla"), NatureCompare) < 0,
              std::string(locale.mLocale) == "sv_SE");

    EXPECT_EQ(Members(field.FindValue(*TextOf(field, u"APPLE"), nullptr, 0)), locale.mUpperApple);
    Ids const lower = locale.mCaseInsensitive ? Ids{1, 2} : Ids{2};
    EXPECT_EQ(Members(field.FindValue(*TextOf(field, u"apple"), nullptr, 0)), lower);
    smart_ptr<Range> fromB(new Range(true, TextOf(field, u"b"), nullptr, false));
    EXPECT_EQ(Members(field.FindRange(*fromB, nullptr, 0)), locale.mFromB);

    smart_ptr<ArraySet> sorted = table->SortByField(nullptr, &field, true);
    ASSERT_TRUE(sorted);
    ExpectRanked(Ids(sorted->begin(), sorted->end()), "sorted");
    if (C().mSearch == Search::kHashed) {
      auto* index = dynamic_cast<Index_Imp*>(field.get_Storage()->get_Index(false));
      ASSERT_NE(index, nullptr);
      EXPECT_TRUE(index->get_IsHashed());
      EXPECT_TRUE(index->get_IsValid());
      if (C().mLocale.mCaseInsensitive || std::string(C().mLocale.mLocale) == "sv_SE") {
        EXPECT_NE(index->get_KeyRules(), 0u) << "a collation other than the system's is named";
      }
    }
    if (C().mSearch == Search::kIndexed) {
      Index_String* index = IndexOf(field);
      ASSERT_NE(index, nullptr);
      EXPECT_TRUE(index->get_IsValid());
      ExpectRanked(IndexOrder(field), "index keys");
    }
  }

  void ExpectRanked(Ids const& ids, char const* what) const {
    SCOPED_TRACE(what);
    std::map<uint32_t, int> const& ranks = C().mLocale.mRanks;
    ASSERT_EQ(ids.size(), ranks.size());
    for (size_t n = 1; n < ids.size(); ++n)
      EXPECT_LE(ranks.at(ids[n - 1]), ranks.at(ids[n])) << "record " << ids[n - 1] << " before " << ids[n];
  }
};

TEST_P(FieldCollationTest, ValuesSearchesSortAndIndexFollowTheFieldsCollation) {
  RealTable table(RealTable::kOnDisk);
  Fill(table, true);
  Expect(table, "made");
  table.Reopen();
  Expect(table, "opened again");
}

TEST_P(FieldCollationTest, ChangingTheCollationReindexesTheField) {
  RealTable table(RealTable::kOnDisk);
  Fill(table, false);
  Expect(table, "changed");
  table.Reopen();
  Expect(table, "opened again");
}

TEST_P(FieldCollationTest, ValuesAndClonesCarryTheFieldsLocaleWithoutHoldingTheField) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"t", C().mKind.mType, Flags(), Properties());
  SetCollation(*field, C().mLocale);
  smart_ptr<I_Value> apple = TextOf(*field, u"apple");
  auto const* text = dynamic_cast<Value_string const*>(apple.get());
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->get_Localizable(), nullptr);
  EXPECT_STREQ(text->get_Localizable()->get_LocaleName(), C().mLocale.mLocale);
  smart_ptr<I_Value> copy = apple->Clone(true);
  auto const* clone = dynamic_cast<Value_string const*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->get_Localizable(), text->get_Localizable()) << "a clone keeps the locale";

  // Only the table holds the field: the values would keep it alive otherwise.
  uint32_t const held = field->get_RefsCount();
  smart_ptr<I_Value> more = TextOf(*field, u"APPLE");
  EXPECT_EQ(field->get_RefsCount(), held);
  table->DropField(smart_ptr<I_Field>(field.get()));
  field = nullptr;
  // The field is gone; its values still compare by its collation.
  EXPECT_EQ(more->Compare(*apple, NatureCompare) == 0, C().mLocale.mCaseInsensitive);
  EXPECT_STREQ(text->get_Localizable()->get_LocaleName(), C().mLocale.mLocale);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldCollationTest, ::testing::ValuesIn(AllCases()), CaseName);

// An index file written before its keys followed the field's collation
// holds them in the system's order: it is rebuilt when it opens.
class OlderIndexFileTest : public ::testing::TestWithParam<Kind> {};

TEST_P(OlderIndexFileTest, AnIndexOrderedByTheSystemsCollationIsRebuiltWhenItOpens) {
  RealTable table(RealTable::kOnDisk);
  smart_ptr<Field_Imp> field = table.Add(u"t", GetParam().mType, kFieldFlagIndexed,
                                         GetParam().mType == kTypeText ? nullptr : RealTable::MaxLength(40));
  for (char16_t const* text : kTexts)
    table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text)); });
  ASSERT_EQ(IndexOf(*field)->get_KeyRules(), 0u) << "the system's order names no collation";
  // The definition takes a collation the index never heard of, as one
  // written before did.
  smart_ptr<I_Schema> schema = field->get_SchemaContainer();
  ASSERT_TRUE(schema);
  schema->WriteInt(*field, String(u"STRENGTH"), kSecondary);
  field = nullptr;
  table.Reopen();

  Field_Imp& again = table.Named(u"t");
  EXPECT_EQ(LocaleOf(again).get_CollationAttribute(kStrength), kSecondary);
  Index_String* index = IndexOf(again);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_NE(index->get_KeyRules(), 0u) << "rebuilt under the field's collation";
  EXPECT_EQ(Members(again.FindValue(*TextOf(again, u"APPLE"), nullptr, 0)), (Ids{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OlderIndexFileTest, ::testing::ValuesIn(test::kTextKinds),
                         test::TextKindName);

}  // namespace
}  // namespace tqr
