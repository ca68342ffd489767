#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/two_member_enum.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/enums/enum_functions.h"
#include "zshared/values/enums/value_enum.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace enum_value_test {
namespace {

// The members red (1) and green (2); German names for the locale "de".
smart_ptr<I_Type_Enumerated> Colors(uint16_t maximum = 65535, const char16_t* defaultValue = u"") {
  return test::MakeTwoMemberEnum(
      {.maximum = maximum, .localeMembers = {u"rot", u"gruen"}, .defaultValue = defaultValue});
}

TEST(EnumValue, TextsSetMembersOrRaise) {
  test::UseKernelStrings();
  Value_enum16 v(Colors());
  struct Case {
    const char16_t* text;
    int expected;  // -1: raises
  };
  for (const Case c :
       {Case{u"red", 1}, Case{u"2", 2}, Case{u"0", 0}, Case{u"", 0}, Case{u"3", -1}, Case{u"blue", -1}}) {
    v.put_Long(1);
    if (c.expected < 0) {
      try {
        v.put_String(String(c.text));
        FAIL() << "no error";
      } catch (const xValueError& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_ENUM_VALUE_INVALID);
        EXPECT_EQ(std::u16string(e.get_Param(1).c_str()), c.text);
        EXPECT_EQ(std::u16string(e.get_Param(2).c_str()), u"Color");
      }
      EXPECT_EQ(v.get_Long(), 1) << "the index is unchanged";
    } else {
      v.put_String(String(c.text));
      EXPECT_EQ(v.get_Long(), c.expected);
    }
  }
  EXPECT_THROW(v.put_Long(70000), xValueError) << "70000 narrows to 4464, not a member";
  v.put_Long(0);
  EXPECT_EQ(v.get_Long(), 0);
}

TEST(EnumValue, DefaultsAndNullability) {
  test::UseKernelStrings();
  Value_enum16 plain(Colors(65535, u"green"));
  EXPECT_EQ(plain.get_Long(), 2);
  Value_enum16_null withDefault(Colors(65535, u"green"));
  EXPECT_FALSE(withDefault.get_IsNull());
  Value_enum16_null noDefault(Colors());
  EXPECT_TRUE(noDefault.get_IsNull());
  Value_enum8 zero(Colors(255));
  EXPECT_EQ(zero.get_Long(), 0);
  EXPECT_EQ(zero.get_Type(), kTypeEnum8);
  EXPECT_EQ(zero.get_Category(), VALUE_CATEGORY::Enum);
  EXPECT_EQ(test::Utf8(zero.get_TypeString(nullptr)), "Color");

  noDefault.put_String(String(u"red"));
  EXPECT_FALSE(noDefault.get_IsNull());
  auto empty = noDefault.Clone(false);
  EXPECT_TRUE(empty->get_IsNull());
  auto full = noDefault.Clone(true);
  EXPECT_EQ(full->get_Long(), 1);
  EXPECT_EQ(Value_enum16_null(Colors()).Compare(noDefault, NatureCompare), -1);
}

TEST(EnumValue, NamesOut) {
  test::UseKernelStrings();
  Value_enum16 v(Colors(65535, u"green"));
  EXPECT_EQ(test::Text(v), "green");
  EXPECT_EQ(test::Text(v, 3), "gre");
  EXPECT_EQ(test::Text(v, 0), "");
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(v.get_String(buffer, 2), buffer + 2);
  EXPECT_STREQ(buffer, "gr");
  EXPECT_EQ(v.get_String(buffer, 0), buffer);
  char16_t units[8];
  EXPECT_EQ(v.get_String(units, -1), units + 5);
  EXPECT_EQ(std::u16string(units), u"green");
  test::ExpectStoredFormsRoundTrip(v, "enum");
}

TEST(EnumFunctions, TranslateBetweenNamesNumbersAndLocales) {
  test::UseKernelStrings();
  auto type = Colors();
  EXPECT_EQ(std::u16string(GetEnumValueAsString(String(u"2"), type).c_str()), u"green");
  EXPECT_EQ(std::u16string(GetEnumValueAsString(String(u"green"), type).c_str()), u"green");
  EXPECT_EQ(std::u16string(GetEnumValueAsString(String(u"0"), type).c_str()), u"0");
  try {
    GetEnumValueAsString(String(u"9"), type);
    FAIL() << "no error";
  } catch (const xTypeError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_TYPE_BAD_DEFAULT_VALUE);
  }
  EXPECT_EQ(GetLocaleEnumValueAsInt(String(u"de"), String(u"gruen"), type), 2);
  EXPECT_EQ(std::u16string(ConvertEnumValueTo(String(u"de"), String(u"red"), type).c_str()), u"rot");
  EXPECT_EQ(std::u16string(ConvertEnumValueFrom(String(u"de"), String(u"rot"), type).c_str()), u"red");
  EXPECT_NO_THROW(CheckValue(0, type));
  EXPECT_THROW(CheckValue(3, type), xValueError);
  EXPECT_EQ(CreateEnumValue(Colors(1000), false), nullptr);
  smart_ptr<I_Value> eight(CreateEnumValue(Colors(255), true));
  EXPECT_EQ(eight->get_Type(), kTypeEnum8);
}

}  // namespace
}  // namespace enum_value_test
}  // namespace tqr

namespace tqr {
namespace enum_value_test {
namespace {

// The registry's entry for enumerated types must reach these classes once
// the standard values are registered.
TEST(EnumValue, MadeThroughTheRegistry) {
  test::UseKernelStrings();
  internal::RegisterStandardValues();
  for (uint16_t maximum : {uint16_t{255}, uint16_t{65535}}) {
    smart_ptr<I_Value> value(internal::CreateValue_Enum(Colors(maximum), internal::kValueNullable));
    ASSERT_NE(value, nullptr) << maximum;
    EXPECT_EQ(value->get_Type(), maximum == 255 ? kTypeEnum8 : kTypeEnum16);
    EXPECT_TRUE(value->get_IsNull());
  }
}

}  // namespace
}  // namespace enum_value_test
}  // namespace tqr
