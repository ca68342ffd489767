// Literals and conversions of text values through the value layer's string
// class.
#include <gtest/gtest.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace value_literal_text_test {
namespace {

using test::Utf8;

TEST(TextLiteral, QuotesAndEscapes) {
  test::UseKernelStrings();
  Value_string text(20, nullptr);
  text.put_String(String(u"it's \\ \"x\""));
  String sql, json;
  Value2StringAlg(kTypeString, &text, 0, sql);
  Value2StringAlg(kTypeString, &text, 4, json);
  EXPECT_EQ(Utf8(sql), "'it\\'s \\\\ \"x\"'");
  EXPECT_EQ(Utf8(json).front(), '"');
  EXPECT_EQ(Utf8(json).back(), '"');
  EXPECT_NE(Utf8(json).find("\\\""), std::string::npos);
}

TEST(TextLiteral, TextsConvertIntoNumbersAndDates) {
  test::UseKernelStrings();
  Value_string text(20, nullptr);
  text.put_String(String(u"12abc"));
  smart_ptr<I_Value> number = test::MakeValue(kTypeLong);
  number->Assign(text);
  EXPECT_EQ(number->get_Long(), 12);

  DTFormat format;
  Value_date date(&format);
  text.put_String(String(u"31/12/99"));
  date.Assign(text);
  EXPECT_EQ(date.get_Year(), 1999);

  text.put_String(String(u"31/13/2020"));
  EXPECT_THROW(date.Assign(text), xValueError);
  EXPECT_EQ(date.get_Year(), 1999);
}

}  // namespace
}  // namespace value_literal_text_test
}  // namespace tqr
