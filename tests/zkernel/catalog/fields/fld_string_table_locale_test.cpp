// String, VarChar and Text fields follow their table's locale unless they have one of their own,
// and the collation attributes the table sets unless they set them: a table's collation reaches
// their values, searches and indexes, a change of it reindexes them, and both survive closing and
// opening the database again. A "LocaleName" among the creation properties is the field's own. A
// calculated text field compiles its formula again when its locale changes. The table is not held
// by its fields, and values that outlive both keep comparing as they did.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/formula_hooks.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/warnings_collector.h"
#include "text_field_locales.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace fld_string_table_locale_test {
namespace {

using test::CountingParser;
using test::kSecondary;
using test::kStrength;
using test::kTertiary;
using test::LocaleOf;
using test::Members;
using test::RealTable;
using test::TextOf;
using Ids = std::vector<uint32_t>;
using Kind = test::TextKind;

// How a table is made case-insensitive. An attribute the table sets reaches
// a field with a locale of its own too; a keyword of the table's locale does
// not, since the field's locale is its own.
struct Insensitive {
  char const* mName;
  void (*mApply)(I_Localizable&);
  bool mReachesOwnLocale;
};

Insensitive const kWays[] = {
    {"ByAttribute",
     [](I_Localizable& locale) {
       locale.put_LocaleName("en_US");
       locale.put_CollationAttribute(kStrength, kSecondary);
     },
     true},
    {"ByLocaleName", [](I_Localizable& locale) { locale.put_LocaleName("en_US@colStrength=secondary"); },
     false},
};

struct Case {
  Kind mKind;
  Insensitive mWay;
};

void PrintTo(Case const& row, std::ostream* out) {
  *out << row.mKind.mName << row.mWay.mName;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (Kind const& kind : test::kTextKinds)
    for (Insensitive const& way : kWays) cases.push_back({kind, way});
  return cases;
}

std::string CaseName(::testing::TestParamInfo<Case> const& info) {
  return std::string(info.param.mKind.mName) + info.param.mWay.mName;
}

I_Localizable& LocaleOf(Table& table) {
  return static_cast<I_Localizable&>(table);
}

smart_ptr<I_PropertyContainer> PropertiesOf(Kind const& kind, char const* locale = nullptr) {
  smart_ptr<I_PropertyContainer> properties = kind.mType == kTypeText
                                                  ? smart_ptr<I_PropertyContainer>(new PropertyContainer())
                                                  : RealTable::MaxLength(40);
  if (locale)
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"LocaleName"), String(locale))));
  return properties;
}

char16_t const* const kTexts[] = {u"Apple", u"apple", u"zebra"};

// One record for each text, in order.
void AddRecordsTo(RealTable& table, Field_Imp& field, std::vector<char16_t const*> const& texts) {
  for (char16_t const* text : texts)
    table.AddRecord([&] { field.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text)); });
}

class TableLocaleTest : public ::testing::TestWithParam<Case> {
 protected:
  Kind const& K() const { return GetParam().mKind; }

  // Two indexed fields: "follows" without a locale of its own, "own" with
  // the Swedish locale given at creation.
  void AddFields(RealTable& table) {
    table.Add(u"follows", K().mType, kFieldFlagIndexed, PropertiesOf(K()));
    table.Add(u"own", K().mType, kFieldFlagIndexed, PropertiesOf(K(), "sv_SE"));
  }
  void AddRecords(RealTable& table) {
    Field_Imp& follows = table.Named(u"follows");
    Field_Imp& own = table.Named(u"own");
    for (char16_t const* text : kTexts)
      table.AddRecord([&] {
        follows.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text));
        own.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text));
      });
  }

  // Whether the field compares, finds by its index and orders its keys
  // without regard to case.
  static void ExpectCase(Field_Imp& field, bool insensitive) {
    SCOPED_TRACE(field.get_Name().getBufferUtf8());
    EXPECT_EQ(TextOf(field, u"APPLE")->Compare(*TextOf(field, u"apple"), NatureCompare) == 0, insensitive);
    Ids const both{1, 2};
    EXPECT_EQ(Members(field.FindValue(*TextOf(field, u"APPLE"), nullptr, 0)), insensitive ? both : Ids());
    EXPECT_EQ(Members(field.FindValue(*TextOf(field, u"apple"), nullptr, 0)), insensitive ? both : Ids{2});
    auto* index = dynamic_cast<Index_String*>(field.get_Storage()->get_Index(false));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->get_IsValid());
    if (insensitive) {
      EXPECT_NE(index->get_KeyRules(), 0u) << "the index names the collation it is ordered by";
    }
  }

  // Opening again finds every index ordered as its field's settings order it:
  // none is rebuilt.
  static void ReopenAsItWas(RealTable& table) {
    test::WarningsCollector const collector;
    table.Reopen();
    for (std::string const& entry : collector.Entries())
      EXPECT_EQ(entry.find("Reindex of"), std::string::npos) << entry;
  }

  void Expect(RealTable& table, bool insensitive, char const* stage) {
    SCOPED_TRACE(stage);
    Field_Imp& follows = table.Named(u"follows");
    Field_Imp& own = table.Named(u"own");
    EXPECT_FALSE(LocaleOf(follows).get_HasOwnLocale());
    EXPECT_TRUE(LocaleOf(own).get_HasOwnLocale());
    EXPECT_STREQ(LocaleOf(own).get_LocaleName(), "sv_SE");
    ExpectCase(follows, insensitive);
    ExpectCase(own, insensitive && GetParam().mWay.mReachesOwnLocale);
    EXPECT_GT(TextOf(own, u"\u00E4rla")->Compare(*TextOf(own, u"zebra"), NatureCompare), 0)
        << "in its own locale's order";
  }
};

TEST_P(TableLocaleTest, FieldsWithoutALocaleOfTheirOwnTakeTheTablesCollation) {
  RealTable table(RealTable::kOnDisk);
  GetParam().mWay.mApply(LocaleOf(table.table()));
  AddFields(table);
  AddRecords(table);
  Expect(table, true, "made");
  ReopenAsItWas(table);
  Expect(table, true, "opened again");
}

TEST_P(TableLocaleTest, ChangingTheTablesCollationReindexesTheFieldsThatFollowIt) {
  RealTable table(RealTable::kOnDisk);
  AddFields(table);
  AddRecords(table);
  Expect(table, false, "made");
  GetParam().mWay.mApply(LocaleOf(table.table()));
  Expect(table, true, "changed");
  ReopenAsItWas(table);
  Expect(table, true, "opened again");
  // And back: the records are found by the case-sensitive order again.
  I_Localizable& locale = LocaleOf(table.table());
  locale.put_LocaleName("en_US");
  locale.put_CollationAttribute(kStrength, kTertiary);
  Expect(table, false, "changed back");
  ReopenAsItWas(table);
  Expect(table, false, "changed back, opened again");
}

TEST_P(TableLocaleTest, AFieldsOwnAttributeStaysOverTheTablesLocale) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"t", K().mType, kFieldFlagIndexed, PropertiesOf(K()));
  LocaleOf(*field).put_CollationAttribute(kStrength, kSecondary);
  AddRecordsTo(table, *field, {u"zebra", u"\u00E4rla", u"ARLA"});
  // Swedish sorts the a with diaeresis after z; the field keeps ignoring case.
  LocaleOf(table.table()).put_LocaleName("sv_SE");
  EXPECT_STREQ(LocaleOf(*field).get_LocaleName(), "sv_SE");
  EXPECT_GT(TextOf(*field, u"\u00E4rla")->Compare(*TextOf(*field, u"zebra"), NatureCompare), 0);
  EXPECT_EQ(TextOf(*field, u"arla")->Compare(*TextOf(*field, u"ARLA"), NatureCompare), 0);
  smart_ptr<Range> fromZ(new Range(true, TextOf(*field, u"z"), nullptr, false));
  EXPECT_EQ(Members(field->FindRange(*fromZ, nullptr, 0)), (Ids{1, 2})) << "by the index made again";
}

INSTANTIATE_TEST_SUITE_P(Kinds, TableLocaleTest, ::testing::ValuesIn(AllCases()), CaseName);

class FieldLocaleKindTest : public ::testing::TestWithParam<Kind> {};

TEST_P(FieldLocaleKindTest, ALocaleNameAmongTheCreationPropertiesIsTheFieldsOwn) {
  RealTable table(RealTable::kOnDisk);
  smart_ptr<Field_Imp> field =
      table.Add(u"t", GetParam().mType, kFieldFlagIndexed, PropertiesOf(GetParam(), "sv_SE"));
  field = nullptr;
  for (char const* stage : {"made", "opened again"}) {
    SCOPED_TRACE(stage);
    if (std::string(stage) != "made") table.Reopen();
    Field_Imp& made = table.Named(u"t");
    EXPECT_TRUE(LocaleOf(made).get_HasOwnLocale());
    EXPECT_STREQ(LocaleOf(made).get_LocaleName(), "sv_SE");
    EXPECT_GT(TextOf(made, u"\u00E4rla")->Compare(*TextOf(made, u"zebra"), NatureCompare), 0);
  }
}

TEST_P(FieldLocaleKindTest, ValuesThatOutliveTheTableAndItsFieldsKeepTheTablesCollation) {
  smart_ptr<I_Value> upper;
  smart_ptr<I_Value> lower;
  {
    RealTable table;
    kWays[0].mApply(LocaleOf(table.table()));
    smart_ptr<Field_Imp> field = table.Add(u"t", GetParam().mType, 0, PropertiesOf(GetParam()));
    upper = TextOf(*field, u"APPLE");
    lower = TextOf(*field, u"apple");
    uint32_t const held = table->get_RefsCount();
    smart_ptr<Field_Imp> more = table.Add(u"u", GetParam().mType, 0, PropertiesOf(GetParam()));
    EXPECT_EQ(table->get_RefsCount(), held) << "a field does not hold its table";
  }
  EXPECT_EQ(upper->Compare(*lower, NatureCompare), 0);
}

TEST_P(FieldLocaleKindTest, AFieldTheTableNoLongerHasHearsNothingOfItsLocale) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"t", GetParam().mType, kFieldFlagIndexed, PropertiesOf(GetParam()));
  table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"Apple")); });
  table->DropField(smart_ptr<I_Field>(field.get()));
  kWays[0].mApply(LocaleOf(table.table()));
  EXPECT_FALSE(LocaleOf(*field).get_Parent()) << "the table let the field go";
  EXPECT_NE(TextOf(*field, u"APPLE")->Compare(*TextOf(*field, u"apple"), NatureCompare), 0);
  // A field the table has follows it.
  smart_ptr<Field_Imp> kept = table.Add(u"u", GetParam().mType, 0, PropertiesOf(GetParam()));
  EXPECT_EQ(LocaleOf(*kept).get_Parent().get(), &LocaleOf(table.table()));
}

TEST_P(FieldLocaleKindTest, AConvertedFieldFollowsTheTableInWhatItDoesNotSetItself) {
  RealTable table;
  kWays[0].mApply(LocaleOf(table.table()));
  struct Target {
    char const* mName;
    char const* mLocale;
    bool mSwedish;
  };
  Target const targets[] = {{"following", nullptr, false}, {"given sv_SE", "sv_SE", true}};
  for (Target const& target : targets) {
    SCOPED_TRACE(target.mName);
    smart_ptr<Field_Imp> number = table.Add(u"n", kTypeLong);
    table.AddRecord([&] { number->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(7); });
    smart_ptr<I_Field> converted =
        table->ConvertField(smart_ptr<I_Field>(number.get()), GetParam().mType, kFieldFlagIndexed,
                            PropertiesOf(GetParam(), target.mLocale));
    number = nullptr;
    auto* field = dynamic_cast<Field_Imp*>(converted.get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(LocaleOf(*field).get_HasOwnLocale(), target.mLocale != nullptr);
    EXPECT_EQ(LocaleOf(*field).get_Parent().get(), &LocaleOf(table.table()));
    EXPECT_EQ(TextOf(*field, u"APPLE")->Compare(*TextOf(*field, u"apple"), NatureCompare), 0)
        << "the table's attribute";
    EXPECT_EQ(TextOf(*field, u"\u00E4rla")->Compare(*TextOf(*field, u"zebra"), NatureCompare) > 0,
              target.mSwedish);
    table->DropField(converted);
  }
}

TEST_P(FieldLocaleKindTest, ACopyForAJoinFollowsItsSourcesTableNotTheJoin) {
  RealTable table;
  kWays[0].mApply(LocaleOf(table.table()));
  smart_ptr<Field_Imp> source = table.Add(u"t", GetParam().mType, 0, PropertiesOf(GetParam()));
  RealTable join(RealTable::kNoDatabase, u"j");
  smart_ptr<I_Field> copy = CreateFieldCopy(source.get(), join.get().get());
  auto* clone = dynamic_cast<Field_Imp*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(LocaleOf(*clone).get_Parent().get(), &LocaleOf(table.table()));
  EXPECT_EQ(TextOf(*clone, u"APPLE")->Compare(*TextOf(*clone, u"apple"), NatureCompare), 0);
  LocaleOf(table.table()).put_CollationAttribute(kStrength, kTertiary);
  EXPECT_NE(TextOf(*clone, u"APPLE")->Compare(*TextOf(*clone, u"apple"), NatureCompare), 0)
      << "the source's table's change reaches the copy";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldLocaleKindTest, ::testing::ValuesIn(test::kTextKinds),
                         test::TextKindName);

TEST_P(FieldLocaleKindTest, ACalculatedFieldCompilesItsFormulaAgainWhenItsLocaleChanges) {
  test::FormulaHooks const hooks(&CountingParser::Parse, &MakeSqlMethod);
  RealTable table(RealTable::kOnDisk);
  smart_ptr<Field_Imp> source = table.Add(u"s", GetParam().mType, 0, PropertiesOf(GetParam()));
  smart_ptr<I_PropertyContainer> formula = PropertiesOf(GetParam());
  formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"s")));
  smart_ptr<Field_Imp> calculated = table.Add(u"c", GetParam().mType, 0, formula);
  table.AddRecord([&] { source->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"Apple")); });
  auto& method = dynamic_cast<Method_SQL&>(*calculated->get_Method());
  ASSERT_NE(method.get_Expression(), nullptr);

  struct Change {
    char const* mName;
    void (*mApply)(I_Localizable& field, I_Localizable& owner);
  };
  Change const changes[] = {
      {"the field's locale", [](I_Localizable& field, I_Localizable&) { field.put_LocaleName("sv_SE"); }},
      {"the field's attribute",
       [](I_Localizable& field, I_Localizable&) { field.put_CollationAttribute(kStrength, kSecondary); }},
      {"the table's locale, which the field follows",
       [](I_Localizable& field, I_Localizable& owner) {
         field.put_LocaleName("");
         field.UseParentCollationAttribute(kStrength);
         CountingParser::parses = 0;
         owner.put_LocaleName("fr_FR");
       }},
      {"the table's attribute, over the field's own locale",
       [](I_Localizable& field, I_Localizable& owner) {
         field.put_LocaleName("sv_SE");
         CountingParser::parses = 0;
         owner.put_CollationAttribute(kStrength, kSecondary);
       }},
  };
  for (Change const& change : changes) {
    SCOPED_TRACE(change.mName);
    // Held, so that a new tree cannot take the old one's address.
    smart_ptr<I_ENode> const before(method.get_Expression());
    CountingParser::parses = 0;
    change.mApply(LocaleOf(*calculated), LocaleOf(table.table()));
    EXPECT_EQ(CountingParser::parses, 1) << "compiled once";
    EXPECT_NE(method.get_Expression(), nullptr);
    EXPECT_NE(method.get_Expression(), before.get()) << "a new tree";
    table.Load(1);
    EXPECT_EQ(std::string(calculated->get_Value()->get_String(-1).getBufferUtf8()), "Apple");
  }
  // While the field is being loaded its formula is not compiled for the
  // locale its definition restores.
  source = nullptr;
  calculated = nullptr;
  table.Reopen();
  table.Load(1);
  EXPECT_EQ(std::string(table.Named(u"c").get_Value()->get_String(-1).getBufferUtf8()), "Apple");
}

}  // namespace
}  // namespace fld_string_table_locale_test
}  // namespace tqr
