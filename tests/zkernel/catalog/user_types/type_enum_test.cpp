// Enumerations of a database: their identifier lists and locales, every
// refusal before anything changes, and the lists read back from the schema
// after the database is closed and opened again.
#include "zkernel/catalog/user_types/type_enum.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "user_types_fixture.h"

namespace tqr {
namespace {

using test::ErrorOf;

class TypeEnum : public test::UserTypesOnDisk {};

std::vector<String> Strings(std::vector<char16_t const*> const& texts) {
  return std::vector<String>(texts.begin(), texts.end());
}

TEST_P(TypeEnum, IdentifiersAreFoundByExactTextAndByPosition) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red", u"green", u"blue"});
  EXPECT_EQ(colour.get_Category(), vcEnumeratedType);
  EXPECT_EQ(colour.get_IdentCount(), 3u);
  EXPECT_EQ(colour.get_IdentAsLong(String(u"green")), 2u);
  EXPECT_EQ(colour.get_IdentAsLong(String(u"GREEN")), 0u);
  EXPECT_EQ(colour.get_IdentAsString(3), String(u"blue"));
  EXPECT_TRUE(colour.get_IdentAsString(0).isEmpty());
  EXPECT_TRUE(colour.get_IdentAsString(4).isEmpty());
  EXPECT_EQ(colour.get_MaxChars(), 5u);
  EXPECT_TRUE(colour.get_LocaleList().empty());
  // A locale the type lacks reads the base list.
  EXPECT_EQ(colour.get_LocaleIdentAsString(String(u"de"), 1), String(u"red"));
  EXPECT_EQ(colour.get_LocaleIdentAsLong(String(u"de"), String(u"blue")), 3u);
}

TEST_P(TypeEnum, TheMaximumCountIsEnum8OrEnum16AndNeverBelowTheIdentifiersHeld) {
  Type_Enum& wide = NewEnum(u"Wide");
  wide.put_MaxIdentCount(65535);
  try {
    wide.put_MaxIdentCount(256);
    ADD_FAILURE() << "256 accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(error.get_Param(1), String(u"Not enum8 or enum16"));
  }
  std::vector<String> many;
  for (int i = 0; i < 300; ++i) many.push_back(String(("v" + std::to_string(i)).c_str()));
  wide.AddIdents(many);
  EXPECT_EQ(ErrorOf([&] { wide.put_MaxIdentCount(255); }), uint32_t{ERR_TYPE_INSUFFICIENT_SPACE});
  EXPECT_EQ(wide.get_MaxIdentCount(), 65535u);

  Type_Enum& narrow = NewEnum(u"Narrow");
  many.resize(255);
  narrow.AddIdents(many);
  EXPECT_EQ(ErrorOf([&] { narrow.AddIdent(String(u"one_more")); }), uint32_t{ERR_TYPE_INSUFFICIENT_SPACE});
  EXPECT_EQ(ErrorOf([&] { narrow.AddIdents({String(u"x")}); }), uint32_t{ERR_TYPE_INSUFFICIENT_SPACE});
  EXPECT_EQ(narrow.get_IdentCount(), 255u);
}

TEST_P(TypeEnum, RefusedChangesLeaveTheListsAndTheStoredTextAsTheyWere) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red", u"green"});
  colour.AddLocale(String(u"de"), Strings({u"rot", u"grün"}));
  String const stored =
      Store().GetLongText(static_cast<uint32_t>(colour.get_SchemaID()), Type_Enum::kIdentsRow);
  EXPECT_EQ(stored, String(u":en:red,green,:de:rot,grün,"));
  struct Case {
    char const* what;
    std::function<void()> change;
    uint32_t code;
  } const cases[] = {
      {"comma in identifier", [&] { colour.AddIdent(String(u"a,b")); }, ERR_ENUM_VALUE_INVALID},
      {"empty identifier", [&] { colour.AddIdent(String()); }, ERR_ENUM_VALUE_INVALID},
      {"colon in identifier", [&] { colour.AddIdent(String(u"a:b")); }, ERR_ENUM_VALUE_INVALID},
      {"identifier only in a locale", [&] { colour.AddIdent(String(u"rot")); },
       ERR_DATABASE_AMBIGUOUS_IDENTIFIER},
      {"identifier twice in one call",
       [&] {
         colour.AddIdents(Strings({u"x", u"y", u"x"}));
       },
       ERR_DATABASE_AMBIGUOUS_IDENTIFIER},
      {"one bad among good",
       [&] {
         colour.AddIdents(Strings({u"x", u"y'"}));
       },
       ERR_ENUM_VALUE_INVALID},
      {"locale en",
       [&] {
         colour.AddLocale(String(u"en"), Strings({u"a", u"b"}));
       },
       ERR_TYPE_LOCALE_NAME_NOT_UNIQUE},
      {"locale twice",
       [&] {
         colour.AddLocale(String(u"de"), Strings({u"a", u"b"}));
       },
       ERR_TYPE_LOCALE_NAME_NOT_UNIQUE},
      {"one name too few", [&] { colour.AddLocale(String(u"fr"), Strings({u"rouge"})); },
       ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT},
      {"locale name with a colon",
       [&] {
         colour.AddLocale(String(u"f:r"), Strings({u"a", u"b"}));
       },
       ERR_ENUM_VALUE_INVALID},
      {"locale name with a comma",
       [&] {
         colour.AddLocale(String(u"f,r"), Strings({u"a", u"b"}));
       },
       ERR_ENUM_VALUE_INVALID},
      {"empty locale name",
       [&] {
         colour.AddLocale(String(), Strings({u"a", u"b"}));
       },
       ERR_ENUM_VALUE_INVALID},
      {"same name twice in a locale",
       [&] {
         colour.AddLocale(String(u"fr"), Strings({u"a", u"a"}));
       },
       ERR_DATABASE_AMBIGUOUS_IDENTIFIER},
      {"missing locale dropped", [&] { colour.DropLocale(String(u"fr")); }, ERR_TYPE_LOCALE_NAME_NOT_FOUND},
      {"change of a missing identifier", [&] { colour.ChangeIdent(String(u"blue"), String(u"navy")); },
       ERR_DB_IDENTIFIER_NOT_FOUND},
      {"change to an identifier held", [&] { colour.ChangeIdent(String(u"red"), String(u"green")); },
       ERR_DATABASE_AMBIGUOUS_IDENTIFIER},
      {"change to an invalid identifier", [&] { colour.ChangeIdent(String(u"red"), String(u"r\"d")); },
       ERR_ENUM_VALUE_INVALID},
      {"change in a missing locale",
       [&] { colour.ChangeLocaleIdent(String(u"fr"), String(u"a"), String(u"b")); },
       ERR_TYPE_LOCALE_NAME_NOT_FOUND},
      {"default naming nothing", [&] { colour.put_DefaultValue(String(u"purple")); },
       ERR_TYPE_BAD_DEFAULT_VALUE},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.change), c.code);
    EXPECT_EQ(Texts(colour.get_IdentList()), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(Texts(colour.get_LocaleList()), (std::vector<std::string>{"de"}));
    EXPECT_EQ(Store().GetLongText(static_cast<uint32_t>(colour.get_SchemaID()), Type_Enum::kIdentsRow),
              stored);
  }
}

TEST_P(TypeEnum, LocaleListsFollowAdditionsAndKeepTheirOwnTextsOnChanges) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red", u"green"});
  colour.AddLocale(String(u"fr"), Strings({u"rouge", u"vert"}));
  colour.AddLocale(String(u"de"), Strings({u"rot", u"grün"}));
  EXPECT_EQ(Texts(colour.get_LocaleList()), (std::vector<std::string>{"de", "fr"}));
  colour.AddIdent(String(u"blue"));
  EXPECT_EQ(Texts(colour.get_LocaleIdentList(String(u"de"))),
            (std::vector<std::string>{"rot", "grün", "blue"}));
  colour.ChangeIdent(String(u"green"), String(u"lime"));
  EXPECT_EQ(colour.get_IdentAsString(2), String(u"lime"));
  EXPECT_EQ(colour.get_LocaleIdentAsString(String(u"de"), 2), String(u"grün"));
  colour.ChangeLocaleIdent(String(u"de"), String(u"blue"), String(u"blau"));
  EXPECT_EQ(colour.get_LocaleIdentAsLong(String(u"de"), String(u"blau")), 3u);
  EXPECT_EQ(colour.get_IdentAsString(3), String(u"blue"));
  colour.DropLocale(String(u"fr"));
  EXPECT_EQ(Texts(colour.get_LocaleList()), (std::vector<std::string>{"de"}));
  colour.put_DefaultValue(String(u"2"));
  EXPECT_EQ(colour.get_DefaultValue(), String(u"lime"));
}

TEST_P(TypeEnum, TypesComeBackWithTheirListsAfterReopeningAlsoBeyond503Characters) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red", u"green"});
  colour.AddLocale(String(u"fr"), Strings({u"rouge", u"vert"}));
  colour.AddLocale(String(u"de"), Strings({u"rot", u"grün"}));
  colour.put_DefaultValue(String(u"green"));
  colour.put_IsInstantiable(false);
  int32_t const colourId = colour.get_ID();
  Type_Enum& big = NewEnum(u"Big");
  big.put_MaxIdentCount(65535);
  std::vector<String> many;
  for (int i = 0; i < 120; ++i) many.push_back(String(("item_" + std::to_string(i)).c_str()));
  big.AddIdents(many);
  uint32_t const bigItem = static_cast<uint32_t>(big.get_SchemaID());
  ASSERT_GT(Store().GetText(bigItem, Type_Enum::kIdentsRow).length(), 503);
  EXPECT_TRUE(Store().GetString(bigItem, Type_Enum::kIdentsRow).isEmpty()) << "a long text goes to TextValue";
  std::vector<std::string> const bigIdents = Texts(big.get_IdentList());
  Reopen();

  Type_Enum& back = Enum(u"Colour");
  EXPECT_EQ(back.get_ID(), colourId);
  EXPECT_EQ(Texts(back.get_IdentList()), (std::vector<std::string>{"red", "green"}));
  EXPECT_EQ(Texts(back.get_LocaleList()), (std::vector<std::string>{"de", "fr"}));
  EXPECT_EQ(Texts(back.get_LocaleIdentList(String(u"fr"))), (std::vector<std::string>{"rouge", "vert"}));
  EXPECT_EQ(back.get_DefaultValue(), String(u"green"));
  EXPECT_FALSE(back.get_IsInstantiable());
  EXPECT_EQ(back.get_MaxChars(), 5u);
  EXPECT_EQ(back.get_MaxIdentCount(), 255u);
  Type_Enum& bigBack = Enum(u"Big");
  EXPECT_EQ(Texts(bigBack.get_IdentList()), bigIdents);
  EXPECT_EQ(bigBack.get_MaxIdentCount(), 65535u);
  // The IDs of new types continue above the stored ones.
  Type_Enum& next = NewEnum(u"Next");
  EXPECT_GT(next.get_ID(), bigBack.get_ID());
  EXPECT_EQ(mDatabase->GetTypeByID(colourId).get(), static_cast<I_Type*>(&back));
}

TEST_P(TypeEnum, RenamedAndDroppedTypesStaySoAfterReopening) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red"});
  NewEnum(u"Shape", {u"round"});
  NewEnum(u"Gone");
  EXPECT_EQ(ErrorOf([&] { colour.put_TypeName(String(u"Shape")); }), uint32_t{ERR_TYPE_NAME_NOT_UNIQUE});
  EXPECT_EQ(ErrorOf([&] { colour.put_TypeName(String(u"-x")); }), uint32_t{ERR_TYPE_BAD_NAME});
  EXPECT_EQ(colour.get_TypeName(), String(u"Colour"));
  colour.put_TypeName(String(u"Hue"));
  EXPECT_EQ(mDatabase->get_Type(String(u"Hue")).get(), static_cast<I_Type*>(&colour));
  mDatabase->DropType(mDatabase->get_Type(String(u"Gone")));
  Reopen();
  EXPECT_EQ(Texts(Enum(u"Hue").get_IdentList()), (std::vector<std::string>{"red"}));
  EXPECT_EQ(ErrorOf([&] { Enum(u"Colour"); }), uint32_t{ERR_TYPE_NOT_FOUND});
  EXPECT_EQ(ErrorOf([&] { Enum(u"Gone"); }), uint32_t{ERR_TYPE_NOT_FOUND});
  EXPECT_EQ(mDatabase->get_TypeCount(), mDatabase->get_BuiltInTypeCount() + 2);
}

TEST_P(TypeEnum, ABaseTypeIsFoundAgainAndLearnsOfItsDescendant) {
  Type_Enum& base = NewEnum(u"Base", {u"a"});
  Type_Enum& derived = NewEnum(u"Derived", {u"b"});
  derived.RegisterBaseType(smart_ptr<I_Type>(static_cast<Type_Imp*>(&base)));
  base.RegisterDerivedType(&derived);
  Reopen();
  Type_Enum& baseBack = Enum(u"Base");
  Type_Enum& derivedBack = Enum(u"Derived");
  EXPECT_EQ(derivedBack.get_BaseType().get(), static_cast<I_Type*>(&baseBack));
  ASSERT_EQ(baseBack.get_DerivedTypeCount(), 1u);
  EXPECT_EQ(baseBack.get_DerivedType(1), static_cast<I_Type*>(&derivedBack));
  // A derived type that goes leaves its base's list.
  smart_ptr<I_Type> keepBase = mDatabase->get_Type(String(u"Base"));
  mDatabase->DropType(mDatabase->get_Type(String(u"Derived")));
  EXPECT_EQ(baseBack.get_DerivedTypeCount(), 0u);
  // Naming a base does not list the type there: one its base never listed
  // goes without asking the base to forget it.
  Type_Enum& loose = NewEnum(u"Loose", {u"c"});
  loose.RegisterBaseType(smart_ptr<I_Type>(static_cast<Type_Imp*>(&baseBack)));
  EXPECT_EQ(ErrorOf([&] { mDatabase->DropType(mDatabase->get_Type(String(u"Loose"))); }), 0u);
  EXPECT_EQ(baseBack.get_DerivedTypeCount(), 0u);
}

TEST_P(TypeEnum, AReadOnlyDatabaseRefusesEveryChange) {
  Type_Enum& colour = NewEnum(u"Colour", {u"red"});
  mDatabase->put_IsReadOnly(true);
  std::function<void()> const changes[] = {
      [&] { colour.AddIdent(String(u"green")); },
      [&] { colour.AddIdents({String(u"green")}); },
      [&] { colour.AddLocale(String(u"de"), {String(u"rot")}); },
      [&] { colour.put_MaxIdentCount(65535); },
      [&] { colour.put_TypeName(String(u"Hue")); },
      [&] { colour.put_IsFinal(true); },
      [&] { colour.put_DefaultValue(String(u"red")); },
      [&] { colour.ChangeIdent(String(u"red"), String(u"rose")); },
  };
  int index = 0;
  for (auto const& change : changes) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(ErrorOf(change), uint32_t{ERR_DB_READ_ONLY});
  }
  EXPECT_EQ(Texts(colour.get_IdentList()), (std::vector<std::string>{"red"}));
  EXPECT_EQ(colour.get_TypeName(), String(u"Colour"));
  mDatabase->put_IsReadOnly(false);
}

TEST_P(TypeEnum, ATypeWithDamagedListsIsSkippedWithAWarningAndTheOthersLoad) {
  Type_Enum& damaged = NewEnum(u"Damaged", {u"a"});
  NewEnum(u"Sound", {u"b"});
  String const broken(u":en:a,a,");
  Store().PutString(static_cast<uint32_t>(damaged.get_SchemaID()), Type_Enum::kIdentsRow, &broken, false);
  Reopen();
  EXPECT_EQ(ErrorOf([&] { Enum(u"Damaged"); }), uint32_t{ERR_TYPE_NOT_FOUND});
  EXPECT_EQ(Texts(Enum(u"Sound").get_IdentList()), (std::vector<std::string>{"b"}));
}

TEST_P(TypeEnum, ChangesRenewTheTimeStamp) {
  Type_Enum& colour = NewEnum(u"Colour");
  uint32_t stamp = colour.get_TimeStamp();
  std::function<void()> const changes[] = {
      [&] { colour.AddIdent(String(u"red")); },
      [&] { colour.AddLocale(String(u"de"), {String(u"rot")}); },
      [&] { colour.ChangeIdent(String(u"red"), String(u"rose")); },
      [&] { colour.put_IsFinal(true); },
  };
  int index = 0;
  for (auto const& change : changes) {
    SCOPED_TRACE(index++);
    change();
    EXPECT_NE(colour.get_TimeStamp(), stamp);
    stamp = colour.get_TimeStamp();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TypeEnum, ::testing::Bool(),
                         [](auto const& param) { return param.param ? "Swapped" : "Native"; });

}  // namespace
}  // namespace tqr
