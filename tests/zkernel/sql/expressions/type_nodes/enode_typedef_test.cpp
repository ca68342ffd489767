#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace enode_typedef_test {
namespace {

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

smart_ptr<ArrayOfStrings> Values(std::initializer_list<char16_t const*> values) {
  smart_ptr<ArrayOfStrings> list(new ArrayOfStrings());
  for (char16_t const* value : values) list->Append(String(value));
  return list;
}

smart_ptr<ENode_TypeDef> Enumeration(uint16_t size, smart_ptr<ArrayOfStrings> values) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mUserTypeName = String(u"Colour");
  definition->mDataType = ENode_TypeDef::kUserDefinedDataType;
  definition->mEnumSize = size;
  definition->AddEnumValues(String(), std::move(values));
  return definition;
}

std::string Printed(ENode_TypeDef& definition) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  definition.Print(*stream);
  return Utf8(text);
}

// The code and parameters of the error an action raises.
struct Raised {
  uint32_t mCode = 0;
  std::string mFirst;
  std::string mSecond;
  std::string mThird;
};

template <class F>
Raised RaisedBy(F&& action) {
  try {
    action();
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1)), Utf8(error.get_Param(2)),
            Utf8(error.get_Param(3))};
  }
  return {};
}

TEST(ENodeTypeDef, ANewDefinitionIsAPlainNodeValidForOneStatement) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  EXPECT_EQ(definition->get_NodeType(), kENode_Plain);
  EXPECT_EQ(definition->get_Stability(), kStability_PerStatement);
  EXPECT_EQ(definition->mDataType, 0u);
  EXPECT_EQ(definition->get_Attributes(), nullptr);
  EXPECT_EQ(definition->get_DefaultValues(), nullptr);
  EXPECT_EQ(definition->get_LocaleNames(), nullptr);
}

TEST(ENodeTypeDef, APredefinedTypePrintsDataTypeAndOnlyTheSizesSet) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mDataType = kTypeString;
  definition->mLength = 40;
  definition->mArrayItemsCount = 3;
  EXPECT_EQ(Printed(*definition), "ENode_TypeDef\nPRDEFINED_TYPE\nDataType = " + std::to_string(kTypeString) +
                                      "\n\tmLength = 40\n\tmArrayItemsCount = 3\n");
  smart_ptr<ENode_TypeDef> bare(new ENode_TypeDef());
  bare->mTypeText = String(u"text");
  EXPECT_EQ(Printed(*bare), "ENode_TypeDef\nPRDEFINED_TYPE\nDataType = 0\n\ttext\n");
}

TEST(ENodeTypeDef, AnEnumerationPrintsItsValuesAndSize) {
  smart_ptr<ENode_TypeDef> definition = Enumeration(255, Values({u"red", u"green"}));
  EXPECT_EQ(Printed(*definition), "ENode_TypeDef\nTYPE ENUM\n\tred, green\n\t255\n");
}

TEST(ENodeTypeDef, AUserTypePrintsItsAttributesOneLevelDeeper) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mUserTypeName = String(u"Point");
  definition->mDataType = ENode_TypeDef::kUserDefinedDataType;
  smart_ptr<ENode_TypeDef> x(new ENode_TypeDef());
  x->mUserTypeName = String(u"x");
  x->mDataType = kTypeLong;
  x->mPrecision = 5;
  definition->AddAttribute(x);
  EXPECT_EQ(Printed(*definition),
            "ENode_TypeDef\nUSER_TYPE OR ATTRIBUTE of USER_TYPE\nPoint\nDataType = 100\n"
            "\tENode_TypeDef\n\tUSER_TYPE OR ATTRIBUTE of USER_TYPE\n\tx\n\tDataType = " +
                std::to_string(kTypeLong) + "\n\tmPrecision = 5\n\t\n\n");
}

TEST(ENodeTypeDef, ACloneCopiesEverythingButTheAttributeDefault) {
  smart_ptr<ENode_TypeDef> definition = Enumeration(65535, Values({u"a", u"b"}));
  definition->mTypeText = String(u"t");
  definition->mLength = 1;
  definition->mPrecision = 2;
  definition->mScale = 3;
  definition->mTimeZone = -4;
  definition->mArrayItemsCount = 5;
  definition->mAttributeDefault = smart_ptr<I_ENode>(new ENode_TypeDef());
  definition->AddEnumValues(String(u"de"), Values({u"A", u"B"}));
  smart_ptr<ENode_TypeDef> attribute(new ENode_TypeDef());
  attribute->mUserTypeName = String(u"field");
  definition->AddAttribute(attribute);

  smart_ptr<I_Node> copy = definition->Clone();
  auto* clone = dynamic_cast<ENode_TypeDef*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->mDataType, definition->mDataType);
  EXPECT_EQ(Utf8(clone->mTypeText), "t");
  EXPECT_EQ(clone->mLength, 1u);
  EXPECT_EQ(clone->mPrecision, 2u);
  EXPECT_EQ(clone->mScale, 3u);
  EXPECT_EQ(clone->mTimeZone, -4);
  EXPECT_EQ(clone->mArrayItemsCount, 5u);
  EXPECT_EQ(Utf8(clone->mUserTypeName), "Colour");
  EXPECT_EQ(clone->mEnumSize, 65535u);
  EXPECT_FALSE(clone->mAttributeDefault);
  ASSERT_NE(clone->get_DefaultValues(), nullptr);
  EXPECT_NE(clone->get_DefaultValues(), definition->get_DefaultValues());
  EXPECT_EQ(Utf8(clone->get_DefaultValues()->get_ItemAt(2)), "b");
  ASSERT_NE(clone->get_LocaleNames(), nullptr);
  EXPECT_EQ(Utf8(clone->get_LocaleNames()->get_ItemAt(1)), "de");
  ASSERT_NE(clone->get_LocalizedValues(), nullptr);
  EXPECT_NE(clone->get_LocalizedValues()->get_ItemAt(1).get(),
            definition->get_LocalizedValues()->get_ItemAt(1).get());
  EXPECT_EQ(Utf8(clone->get_LocalizedValues()->get_ItemAt(1)->get_ItemAt(1)), "A");
  ASSERT_NE(clone->get_Attributes(), nullptr);
  ASSERT_EQ(clone->get_Attributes()->get_Count(), 1u);
  EXPECT_NE(clone->get_Attributes()->get_ItemAt(1).get(), attribute.get());
  EXPECT_EQ(Utf8(clone->get_Attributes()->get_ItemAt(1)->mUserTypeName), "field");
}

TEST(ENodeTypeDef, AnAttributeReachedTwiceIsClonedOnce) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mUserTypeName = String(u"Pair");
  smart_ptr<ENode_TypeDef> shared(new ENode_TypeDef());
  shared->mUserTypeName = String(u"half");
  definition->AddAttribute(shared);
  definition->AddAttribute(shared);
  definition->AddAttribute(nullptr);
  smart_ptr<I_Node> copy = definition->Clone();
  ArrayOfTypeDefs const* attributes = dynamic_cast<ENode_TypeDef&>(*copy).get_Attributes();
  ASSERT_NE(attributes, nullptr);
  ASSERT_EQ(attributes->get_Count(), 3u);
  EXPECT_NE(attributes->get_ItemAt(1).get(), shared.get());
  EXPECT_EQ(attributes->get_ItemAt(1).get(), attributes->get_ItemAt(2).get());
  EXPECT_EQ(attributes->get_ItemAt(3).get(), nullptr);
  // A later pass clones afresh.
  smart_ptr<I_Node> again = definition->Clone();
  EXPECT_NE(dynamic_cast<ENode_TypeDef&>(*again).get_Attributes()->get_ItemAt(1).get(),
            attributes->get_ItemAt(1).get());
}

TEST(ENodeTypeDef, TheSameLocaleTwiceIsRefused) {
  smart_ptr<ENode_TypeDef> definition = Enumeration(255, Values({u"a"}));
  definition->AddEnumValues(String(u"fr"), Values({u"x"}));
  Raised const raised = RaisedBy([&] { definition->AddEnumValues(String(u"fr"), Values({u"y"})); });
  EXPECT_EQ(raised.mCode, uint32_t{ERR_TYPE_LOCALE_NAME_NOT_UNIQUE});
  EXPECT_EQ(raised.mFirst, "fr");
  EXPECT_EQ(raised.mSecond, "Colour");
  EXPECT_EQ(definition->get_LocaleNames()->get_Count(), 1u);
}

TEST(ENodeTypeDef, AnEmptyLocaleReplacesTheDefaultList) {
  smart_ptr<ENode_TypeDef> definition = Enumeration(255, Values({u"a"}));
  definition->AddEnumValues(String(), Values({u"b", u"c"}));
  ASSERT_EQ(definition->get_DefaultValues()->get_Count(), 2u);
  EXPECT_EQ(Utf8(definition->get_DefaultValues()->get_ItemAt(1)), "b");
  EXPECT_EQ(definition->get_LocaleNames(), nullptr);
}

TEST(ENodeTypeDef, CheckEnumRefusesWhatCreateTypeMustNotStore) {
  struct Case {
    char const* mWhat;
    uint16_t mSize;
    smart_ptr<ArrayOfStrings> mValues;
    smart_ptr<ArrayOfStrings> mLocalized;  // under the locale "de"
    uint32_t mCode;
    char const* mFirst;
    char const* mSecond;
    char const* mThird;
  };
  smart_ptr<ArrayOfStrings> many(new ArrayOfStrings());
  for (int i = 0; i < 256; ++i) many->Append(String(("v" + std::to_string(i)).c_str()));
  Case const cases[] = {
      {"a sound list", 255, Values({u"a", u"b"}), Values({u"x", u"y"}), 0, "", "", ""},
      {"no size", 0, Values({u"a"}), nullptr, ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16", "", ""},
      {"256 values in 8 bits", 255, many, nullptr, ERR_TYPE_INSUFFICIENT_SPACE, "Colour", "255", "256"},
      {"256 values in 16 bits", 65535, many, nullptr, 0, "", "", ""},
      {"a comma", 255, Values({u"a,b"}), nullptr, ERR_ENUM_VALUE_INVALID, "a,b", "Colour", ""},
      {"an empty value", 255, Values({u""}), nullptr, ERR_ENUM_VALUE_INVALID, "", "Colour", ""},
      {"a repeat", 255, Values({u"a", u"b", u"a"}), nullptr, ERR_DATABASE_AMBIGUOUS_IDENTIFIER, "a", "", ""},
      {"a short locale", 255, Values({u"a", u"b"}), Values({u"x"}), ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT,
       "Colour", "de", "2"},
      {"a repeat in a locale", 255, Values({u"a", u"b"}), Values({u"x", u"x"}),
       ERR_DATABASE_AMBIGUOUS_IDENTIFIER, "x", "", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mWhat);
    smart_ptr<ENode_TypeDef> definition = Enumeration(c.mSize, c.mValues);
    if (c.mLocalized) definition->AddEnumValues(String(u"de"), c.mLocalized);
    Raised const raised = RaisedBy([&] { definition->CheckEnum(); });
    EXPECT_EQ(raised.mCode, c.mCode);
    if (c.mCode == 0) continue;
    EXPECT_EQ(raised.mFirst, c.mFirst);
    EXPECT_EQ(raised.mSecond, c.mSecond);
    EXPECT_EQ(raised.mThird, c.mThird);
  }
}

TEST(ENodeTypeDef, CheckEnumWithoutValuesChecksNothing) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mEnumSize = 7;
  EXPECT_EQ(RaisedBy([&] { definition->CheckEnum(); }).mCode, 0u);
}

class TypeDefOverDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "types.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override { mDatabase->Close(); }

  void NewEnum(char16_t const* name, uint16_t size) {
    smart_ptr<I_Type> type = mDatabase->CreateType(String(name), vcEnumeratedType);
    dynamic_cast<Type_Enum&>(*type).put_MaxIdentCount(size);
  }
  smart_ptr<ENode_TypeDef> UserType(char16_t const* name) const {
    smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
    definition->mUserTypeName = String(name);
    definition->mDataType = ENode_TypeDef::kUserDefinedDataType;
    return definition;
  }
  I_Database* Face() const { return static_cast<I_DatabaseEx*>(mDatabase.get()); }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(TypeDefOverDatabase, AUserEnumerationBecomesItsValueType) {
  NewEnum(u"Small", 255);
  NewEnum(u"Wide", 65535);
  struct Case {
    char16_t const* mName;
    uint32_t mDataType;
  };
  for (Case const& c : {Case{u"Small", kTypeEnum8}, Case{u"Wide", kTypeEnum16}}) {
    SCOPED_TRACE(Utf8(String(c.mName)));
    smart_ptr<ENode_TypeDef> definition = UserType(c.mName);
    definition->ResolveUserType(Face());
    EXPECT_EQ(definition->mDataType, c.mDataType);
    smart_ptr<I_Type> type = definition->get_UserType();
    ASSERT_TRUE(type);
    EXPECT_EQ(Utf8(type->get_TypeName()), Utf8(String(c.mName)));
  }
}

TEST_F(TypeDefOverDatabase, AMissingTypeAndATypeThatIsNoEnumerationAreNotFound) {
  ASSERT_TRUE(mDatabase->get_Type(String(u"Integer")));
  for (char16_t const* name : {u"Nothing", u"Integer"}) {
    SCOPED_TRACE(Utf8(String(name)));
    smart_ptr<ENode_TypeDef> definition = UserType(name);
    Raised const raised = RaisedBy([&] { definition->ResolveUserType(Face()); });
    EXPECT_EQ(raised.mCode, uint32_t{ERR_TYPE_NOT_FOUND});
    EXPECT_EQ(raised.mFirst, Utf8(String(name)));
    EXPECT_EQ(definition->mDataType, ENode_TypeDef::kUserDefinedDataType);
  }
  // The type found is kept even though it is refused.
  smart_ptr<ENode_TypeDef> integer = UserType(u"Integer");
  RaisedBy([&] { integer->ResolveUserType(Face()); });
  EXPECT_TRUE(integer->get_UserType());
}

TEST_F(TypeDefOverDatabase, PreparingInAStatementResolvesTheUserTypeOfItsDatabase) {
  NewEnum(u"Small", 255);
  Environment environment(smart_ptr<I_Database>(Face()), nullptr, nullptr);
  smart_ptr<ENode_TypeDef> definition = UserType(u"Small");
  EXPECT_FALSE(definition->Preprocess_alg(&environment));
  EXPECT_EQ(definition->mDataType, kTypeEnum8);
  EXPECT_EQ(RaisedBy([&] { UserType(u"Missing")->Preprocess_alg(&environment); }).mCode,
            uint32_t{ERR_TYPE_NOT_FOUND});
}

TEST_F(TypeDefOverDatabase, OtherDataTypesAreLeftAsTheyAre) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mDataType = kTypeLong;
  definition->mUserTypeName = String(u"Nothing");
  definition->ResolveUserType(Face());
  EXPECT_EQ(definition->mDataType, kTypeLong);
  EXPECT_FALSE(definition->Preprocess_alg(nullptr));
  EXPECT_FALSE(definition->get_UserType());
}

// Without a statement's database a user type is refused rather than left
// unresolved.
TEST(ENodeTypeDef, PreparingAUserTypeWithoutAnEnvironmentIsRefused) {
  smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
  definition->mDataType = ENode_TypeDef::kUserDefinedDataType;
  definition->mUserTypeName = String(u"Colour");
  EXPECT_EQ(RaisedBy([&] { definition->Preprocess_alg(nullptr); }).mCode,
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(definition->mDataType, ENode_TypeDef::kUserDefinedDataType);
}

}  // namespace
}  // namespace enode_typedef_test
}  // namespace tqr
