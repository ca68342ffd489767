// Time values: text, the checked reader and its errors, counters, accessors.
#include <gtest/gtest.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/time/time_text.h"
#include "zshared/values/time/value_time.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace {

using test::Text;
using test::Utf8;

const DTFormat kColon{};

TEST(TimeValue, Text) {
  test::UseKernelStrings();
  Value_time t(8, 5, 9, 7, &kColon);
  EXPECT_EQ(Text(t), "08:05:09:007");
  EXPECT_EQ(t.get_Length(), 12u);
  EXPECT_EQ(Text(t, 5), "08:05");
  EXPECT_EQ(Text(t, 0), "");
  char buffer[16];
  EXPECT_EQ(t.get_String(buffer, 12), buffer + 12);
  EXPECT_STREQ(buffer, "08:05:09:007");
  EXPECT_EQ(t.get_String(buffer, 3), buffer + 3);
  EXPECT_STREQ(buffer, "08:");
  EXPECT_EQ(t.get_String(buffer, 0), nullptr);
  Value_time_null null(&kColon);
  EXPECT_EQ(Text(null), "");
}

TEST(TimeValue, Reads) {
  test::UseKernelStrings();
  const std::pair<const char*, const char*> cases[] = {
      {"12:30", "12:30:00:000"},   {"12:30:45.5", "12:30:45:005"}, {"24:30", "24:30:00:000"},
      {"1:2:3:4", "01:02:03:004"}, {"", "00:00:00:000"},           {"9", "09:00:00:000"},
  };
  for (const auto& [in, out] : cases) {
    Value_time t(&kColon);
    t.put_String(in, nullptr);
    EXPECT_EQ(Text(t), out) << in;
    std::u16string wide(in, in + std::strlen(in));
    Value_time_null w(&kColon);
    w.put_String(wide.c_str(), nullptr);
    EXPECT_EQ(Text(w), out) << in;
  }
}

TEST(TimeValue, ReaderErrors) {
  test::UseKernelStrings();
  struct Case {
    const char* text;
    uint32_t code;
    const char* position;
  };
  const Case cases[] = {
      {"25:00", ERR_TIME_VALUE_HAVE_WRONG_NUMBERS, nullptr},
      {"12:60", ERR_TIME_VALUE_HAVE_WRONG_NUMBERS, nullptr},
      {"12-30", ERR_TIME_VALUE_NOT_MATCH_FORMAT, "3"},
      {"123:00", ERR_TIME_VALUE_NOT_MATCH_FORMAT, "3"},
      {"12:30:45.1234", ERR_TIME_VALUE_NOT_MATCH_FORMAT, "13"},
  };
  for (const Case& c : cases) {
    Value_time t(1, 2, 3, 4, &kColon);
    try {
      t.put_String(c.text, nullptr);
      ADD_FAILURE() << c.text;
    } catch (const xValueError& e) {
      EXPECT_EQ(e.get_ErrorCode(), c.code) << c.text;
      EXPECT_EQ(Utf8(e.get_Param(1)), c.text);
      if (c.position) {
        EXPECT_EQ(Utf8(e.get_Param(2)), c.position) << c.text;
        EXPECT_EQ(Utf8(e.get_Param(3)), "hh:mm:ss:ms") << c.text;
      }
    }
    EXPECT_EQ(t.get_Milliseconds(), 4) << c.text;  // unchanged
  }
}

TEST(TimeValue, NullTextKeepsTimeButClearsNull) {
  Value_time_null t(&kColon);
  t.put_ULong(TimeEncoded::Make(1, 2, 3, 4).encoded);
  t.put_IsNull(true);
  t.put_Long(static_cast<int32_t>(TimeEncoded::Make(1, 2, 3, 4).encoded));
  EXPECT_TRUE(t.get_IsNull());
  t.put_String(static_cast<const char16_t*>(nullptr), nullptr);
  EXPECT_FALSE(t.get_IsNull());
  EXPECT_EQ(t.get_Hours(), 1);
}

TEST(TimeValue, Accessors) {
  Value_time_null t;
  t.put_ULong(9u << 27);
  EXPECT_FALSE(t.get_IsNull());
  EXPECT_EQ(t.get_Hours(), 9);
  t.put_IsNull(true);
  t.put_Long(static_cast<int32_t>(9u << 27));
  EXPECT_TRUE(t.get_IsNull());
  EXPECT_EQ(t.get_Hours(), 9);
  EXPECT_EQ(t.get_Double(), 0);
  t.put_Double(5);
  EXPECT_EQ(t.get_ULong(), 9u << 27);
  t.put_Milliseconds(5);
  EXPECT_TRUE(t.get_IsNull());
  t.put_Minutes(70);  // masked to 6 bits
  EXPECT_EQ(t.get_Minutes(), 6);
  EXPECT_FALSE(t.get_IsNull());
}

TEST(TimeValue, Counters) {
  const std::pair<TimeEncoded, TimeEncoded> cases[] = {
      {TimeEncoded::Make(23, 59, 59, 999), TimeEncoded::Make(24, 0, 0, 0)},
      {TimeEncoded::Make(24, 59, 59, 999), TimeEncoded::Make(0, 0, 0, 1)},
      {TimeEncoded{0}, TimeEncoded::Make(0, 0, 0, 1)},
      {TimeEncoded::Make(1, 2, 59, 999), TimeEncoded::Make(1, 3, 0, 0)},
  };
  for (const auto& [from, to] : cases) {
    Value_time t;
    t.put_ULong(from.encoded);
    t.Increment();
    EXPECT_EQ(t.get_ULong(), to.encoded);
  }
}

TEST(TimeValue, StoredFormsRoundTrip) {
  test::UseKernelStrings();
  Value_time_null t(23, 59, 58, 999, &kColon);
  test::ExpectStoredFormsRoundTrip(t, "time");
  EXPECT_EQ(test::PacketOf(t).size(), 4u);
  EXPECT_NE(t.QueryInterface(kIID_I_ValueTime), nullptr);
  EXPECT_EQ(t.QueryInterface(1), static_cast<void*>(static_cast<I_Value*>(&t)));
  Value_time earlier(1, 0, 0, 0, &kColon);
  EXPECT_EQ(earlier.Compare(t), -1);
  EXPECT_EQ(t.Compare(Value_time_null()), 1);
}

}  // namespace
}  // namespace tqr
