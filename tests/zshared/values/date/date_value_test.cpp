// Date values: text in every order, the validating reader and its errors,
// the century rule, counters, null handling and stored forms.
#include <gtest/gtest.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/date/date_text.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace date_value_test {
namespace {

using test::Text;
using test::Utf8;

DTFormat Format(EDateFormat order, char16_t sep = u'/') {
  DTFormat format;
  format.DateFormat = order;
  format.DateSep = sep;
  return format;
}

TEST(DateValue, TextInEveryOrder) {
  test::UseKernelStrings();
  const std::pair<EDateFormat, const char*> cases[] = {
      {kMDY, "12/31/2020"}, {kDMY, "31/12/2020"}, {kYMD, "2020/12/31"},
      {kMYD, "12/2020/31"}, {kDYM, "31/2020/12"}, {kYDM, "2020/31/12"},
  };
  for (const auto& [order, text] : cases) {
    const DTFormat format = Format(order);
    Value_date date(2020, 12, 31, &format);
    EXPECT_EQ(Text(date), text) << order;
    Value_date back(&format);
    back.put_String(text, nullptr);
    EXPECT_EQ(back.Compare(date), 0) << text;
  }
  char buffer[kLongestDateText + 1];
  EXPECT_EQ(Convert_date_str_fast(DateEncoded{}, kDMY, '/', buffer), 10);
  EXPECT_STREQ(buffer, "00/00/0000");
  // Every digit of a year beyond 9999, so that the text reads back.
  EXPECT_EQ(Convert_date_str_fast(DateEncoded::Make(12345, 1, 2), kDMY, '/', buffer), 11);
  EXPECT_STREQ(buffer, "02/01/12345");
  EXPECT_EQ(Convert_date_str_fast(DateEncoded::Make(-4194304, 1, 2), kYMD, '/', buffer), kLongestDateText);
  EXPECT_STREQ(buffer, "-4194304/01/02");
  EXPECT_EQ(Convert_date_str_fast(DateEncoded::Make(1, 1, 1), static_cast<EDateFormat>(9), '/', buffer), 0);
}

TEST(DateValue, NegativeYears) {
  test::UseKernelStrings();
  const DTFormat format = Format(kDMY);
  Value_date date(-5, 1, 2, &format);
  EXPECT_EQ(Text(date), "02/01/-0005");
  EXPECT_EQ(date.get_MaxChars(), 11u);
  EXPECT_EQ(date.get_Year(), -5);
  date.put_String("-01/02/2020", nullptr);
  EXPECT_EQ(date.get_Year(), -2020);
}

TEST(DateValue, ReadsWithCenturyRuleAndIsoFallback) {
  test::UseKernelStrings();
  const DTFormat format = Format(kDMY);
  struct Case {
    const char* text;
    int32_t year;
    uint16_t month, day;
  };
  const Case cases[] = {
      {"31/12/99", 1999, 12, 31}, {"01/02/20", 2020, 2, 1},    {"01/02/0020", 20, 2, 1},
      {"2020-02-01", 2020, 2, 1}, {"29/02/2020", 2020, 2, 29}, {"00/00/0000", 0, 0, 0},
      {"1/2/2003", 2003, 2, 1},
  };
  for (const Case& c : cases) {
    Value_date date(&format);
    date.put_String(c.text, nullptr);
    int32_t y;
    uint16_t m, d;
    date.get_Date(y, m, d);
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    Value_date_null fromWide(&format);
    fromWide.put_String(wide.c_str(), nullptr);
    EXPECT_FALSE(fromWide.get_IsNull());
    EXPECT_EQ(fromWide.Compare(date), 0) << c.text;
  }
}

TEST(DateValue, ReaderErrors) {
  test::UseKernelStrings();
  const DTFormat format = Format(kDMY);
  struct Case {
    const char* text;
    uint32_t code;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {"2020.02.01", ERR_DATE_VALUE_NOT_MATCH_FORMAT, {"2020.02.01", "5", "DD/MM/YYYY"}},
      {"31/13/2020", ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, {"31/13/2020"}},
      {"00/05/2020", ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, {"00/05/2020"}},
      {"31/02/2020", ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, {"31/02/2020"}},
      {"29/02/2019", ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, {"29/02/2019"}},
      {"01/01/4194304", ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, {"01/01/4194304"}},
      {"abc", ERR_DATE_VALUE_NOT_MATCH_FORMAT, {"abc", "1", "DD/MM/YYYY"}},
  };
  for (const Case& c : cases) {
    Value_date_null date(&format);
    try {
      date.put_String(c.text, nullptr);
      ADD_FAILURE() << c.text << ": no error";
    } catch (const xValueError& e) {
      EXPECT_EQ(e.get_ErrorCode(), c.code) << c.text;
      for (size_t i = 0; i < c.params.size(); ++i)
        EXPECT_EQ(Utf8(e.get_Param(static_cast<int>(i + 1))), c.params[i]) << c.text << " param " << i + 1;
    }
    EXPECT_TRUE(date.get_IsNull()) << c.text;
  }
}

TEST(DateValue, PartsAndCenturyRule) {
  const DTFormat format = Format(kDMY);
  Value_date date(&format);
  date.put_Date(5, 1, 1);
  EXPECT_EQ(date.get_Year(), 5);
  date.put_Year(5);
  EXPECT_EQ(date.get_Year(), 2005);
  date.put_Month(0x1C);  // low 4 bits
  EXPECT_EQ(date.get_Month(), 12);
  date.Init();
  EXPECT_EQ(date.get_Year(), 2001);
  EXPECT_EQ(date.get_Month(), 1);
  EXPECT_EQ(date.get_Day(), 1);
}

TEST(DateValue, IncrementByFields) {
  const DTFormat format = Format(kDMY);
  struct Case {
    int32_t y;
    uint16_t m, d;
    int32_t ny;
    uint16_t nm, nd;
  };
  const Case cases[] = {
      {2020, 12, 31, 2021, 1, 1},
      {2021, 2, 28, 2021, 2, 29},
      {2021, 2, 31, 2021, 3, 1},
      {9999, 12, 31, 2001, 1, 1},
  };
  for (const Case& c : cases) {
    Value_date date(c.y, c.m, c.d, &format);
    date.Increment();
    EXPECT_EQ(date.get_Year(), c.ny);
    EXPECT_EQ(date.get_Month(), c.nm);
    EXPECT_EQ(date.get_Day(), c.nd);
  }
}

TEST(DateValue, NumericAccessors) {
  Value_date_null date;
  date.put_ULong(DateEncoded::Make(2020, 1, 2).encoded);
  EXPECT_TRUE(date.get_IsNull());
  date.put_Long(DateEncoded::Make(2020, 1, 2).encoded);
  EXPECT_FALSE(date.get_IsNull());
  EXPECT_EQ(date.get_Day(), 2);
  date.put_Double(5);
  date.put_Short(5);
  EXPECT_EQ(date.get_Day(), 2);
  EXPECT_EQ(date.get_Double(), 0);
  EXPECT_EQ(date.get_LLong(), DateEncoded::Make(2020, 1, 2).encoded);
}

TEST(DateValue, NullDate) {
  test::UseKernelStrings();
  const DTFormat format = Format(kDMY);
  Value_date_null null(&format);
  Value_date some(1, 1, 1, &format);
  EXPECT_EQ(Text(null), "");
  char buffer[4] = {'x', 'x', 'x', 0};
  EXPECT_EQ(null.get_String(buffer, 3), buffer);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(null.Compare(some), -1);
  EXPECT_EQ(some.Compare(null), 1);
  EXPECT_EQ(null.Compare(Value_date_null(&format)), 0);
  null.put_IsNull(false);
  EXPECT_EQ(null.get_Long(), 0);

  Value_date_null fromPlain(some);
  EXPECT_FALSE(fromPlain.get_IsNull());
  EXPECT_EQ(fromPlain.Compare(some), 0);
}

TEST(DateValue, ClonesShareOrCopyTheirFormat) {
  test::UseKernelStrings();
  DTFormat lent = Format(kDMY);
  Value_date date(2020, 3, 4, &lent);
  smart_ptr<I_Value> clone = date.Clone(true);
  lent.DateSep = u'.';
  EXPECT_EQ(Text(*clone), "04.03.2020");  // a lent record is shared
  EXPECT_TRUE(date.Clone(false)->get_Long() == 0);

  Value_date own;  // own record: the clone gets a copy
  own.put_Date(2020, 3, 4);
  smart_ptr<I_Value> ownClone = own.Clone(true);
  EXPECT_NE(static_cast<I_ValueDate*>(ownClone->QueryInterface(kIID_I_ValueDate))->get_DTFormat(),
            own.get_DTFormat());
  EXPECT_EQ(Text(*ownClone), Text(own));
}

TEST(DateValue, StoredFormsRoundTrip) {
  test::UseKernelStrings();
  const DTFormat format = Format(kYMD, u'-');
  for (int32_t year : {2020, -44, 1}) {
    Value_date_null date(year, 7, 14, &format);
    test::ExpectStoredFormsRoundTrip(date, std::to_string(year));
    EXPECT_EQ(test::PacketOf(date).size(), 4u);
  }
  Value_date later(2021, 1, 1, &format), earlier(2020, 12, 31, &format);
  uint8_t a[4], b[4];
  later.CopyToIndex(a, true);
  earlier.CopyToIndex(b, true);
  EXPECT_EQ(later.CompareIndexValues(a, b, true), 1);
}

TEST(DateValue, InterfaceTable) {
  Value_date date;
  I_Value* asValue = &date;
  EXPECT_EQ(date.QueryInterface(1), static_cast<void*>(asValue));
  EXPECT_EQ(date.QueryInterface(kIID_I_ValueDate), static_cast<void*>(static_cast<I_ValueDate*>(&date)));
  EXPECT_EQ(date.QueryInterface(kIID_I_Serializable),
            static_cast<void*>(static_cast<I_Serializable*>(&date)));
  EXPECT_EQ(date.QueryInterface(kIID_I_ValueTime), nullptr);
}

TEST(DateValue, ConvertsWithTextsAndNumbers) {
  test::UseKernelStrings();
  smart_ptr<I_Value> number = test::MakeValue(kTypeLong);
  number->put_Long(DateEncoded::Make(2020, 5, 6).encoded);
  Value_date date;
  date.Assign(*number);
  EXPECT_EQ(date.get_Day(), 6);

  smart_ptr<I_Value> time = test::MakeValue(kTypeTime);
  time->put_ULong(9u << 27);
  date.Assign(*time);
  EXPECT_EQ(date.get_Long(), 0);
}

}  // namespace
}  // namespace date_value_test
}  // namespace tqr
