#include "zshared/values/factories/quick_values.h"

#include <gtest/gtest.h>

#include "zshared/values/approximate/value_approximate.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace quick_values_test {
namespace {

TEST(QuickValues, EachWrapsItsNumberInItsType) {
  test::UseKernelStrings();
  struct Case {
    I_Value* value;
    uint32_t type;
    const char* text;
  };
  const Case cases[] = {
      {toValue_bool(7), kTypeBoolean, nullptr},
      {toValue_short(-3), kTypeShort, "-3"},
      {toValue_ulong(4000000000u), kTypeULong, "4000000000"},
      {toValue_llong(-9000000000LL), kTypeLLong, "-9000000000"},
      {toValue_double(2.5), kTypeDouble, nullptr},
      {toValue_string(String(u"hello")), kTypeString, "hello"},
      {toValue_text(String(u"long text")), kTypeText, "long text"},
      {toValue_date(2024, 2, 29), kTypeDate, nullptr},
      {toValue_datetime(2024, 2, 29, 13, 14, 15, 16), kTypeDateTime, nullptr},
      {toValue_time(13, 14, 15, 16), kTypeTime, nullptr},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> held(c.value);
    EXPECT_EQ(held->get_Type(), c.type);
    EXPECT_FALSE(held->get_IsNull());
    if (c.text) {
      EXPECT_EQ(test::Text(*held), c.text) << c.type;
    }
  }
  smart_ptr<I_Value> flag(toValue_bool(7));
  EXPECT_TRUE(flag->get_Boolean());
  smart_ptr<I_Value> text(toValue_string(String(u"hello")));
  EXPECT_EQ(text->get_MaxChars(), 6u);
  smart_ptr<I_Value> real(toValue_float(1.5f));
  auto* approx = static_cast<I_ValueApproximate*>(real->QueryInterface(kIID_I_ValueApproximate));
  ASSERT_NE(approx, nullptr);
  EXPECT_EQ(approx->get_Precision(), 6);
  EXPECT_EQ(approx->get_Scale(), 5);
  EXPECT_EQ(real->get_Float(), 1.5f);
  smart_ptr<I_Value> twice(toValue_double(2.5));
  EXPECT_EQ(twice->get_Double(), 2.5);
  smart_ptr<I_Value> nullText(toValue_text(String()));
  EXPECT_TRUE(nullText->get_IsNull());
}

}  // namespace
}  // namespace quick_values_test
}  // namespace tqr
