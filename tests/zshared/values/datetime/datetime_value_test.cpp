// DateTime values: text, reader and errors, parts, counters, conversions
// with dates and times, stored forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/datetime/datetime_text.h"
#include "zshared/values/datetime/value_datetime.h"
#include "zshared/values/time/value_time.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace datetime_value_test {
namespace {

using test::Text;
using test::Utf8;

const DTFormat kDmy{};  // day-month-year, "/" and ":"

TEST(DateTimeValue, Text) {
  test::UseKernelStrings();
  Value_datetime dt(2020, 12, 31, 23, 59, 59, 999, &kDmy);
  EXPECT_EQ(Text(dt), "31/12/2020 23:59:59:999");
  EXPECT_EQ(dt.get_MaxChars(), 23u);
  EXPECT_EQ(Text(dt, 10), "31/12/2020");
  Value_datetime negative(-5, 1, 2, 3, 4, 5, 6, &kDmy);
  EXPECT_EQ(Text(negative), "02/01/-0005 03:04:05:006");
  EXPECT_EQ(negative.get_MaxChars(), 24u);
  // Every digit of a year beyond 9999, so that the text reads back.
  Value_datetime big(12345, 1, 1, 0, 0, 0, 0, &kDmy);
  EXPECT_EQ(Text(big), "01/01/12345 00:00:00:000");
  EXPECT_EQ(big.get_MaxChars(), 24u);
  Value_datetime lowest(-4194304, 1, 1, 0, 0, 0, 0, &kDmy);
  EXPECT_EQ(Text(lowest), "01/01/-4194304 00:00:00:000");
  EXPECT_EQ(lowest.get_MaxChars(), 27u);
}

TEST(DateTimeValue, Reads) {
  test::UseKernelStrings();
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"31/12/99 23:59:59.5", "31/12/1999 23:59:59:005"},
      {"31/12/2020", "31/12/2020 00:00:00:000"},
      {"01/01/2020 24:00:00", "01/01/2020 24:00:00:000"},
      {"2020-12-31 08:05:09.123", "31/12/2020 08:05:09:123"},
  };
  for (const Case& c : cases) {
    Value_datetime dt(&kDmy);
    dt.put_String(c.text, nullptr);
    EXPECT_EQ(Text(dt), c.expected) << c.text;
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    Value_datetime_null w(&kDmy);
    w.put_String(wide.c_str(), nullptr);
    EXPECT_EQ(Text(w), c.expected) << c.text;
  }
}

TEST(DateTimeValue, ReaderErrors) {
  test::UseKernelStrings();
  try {
    Value_datetime dt(&kDmy);
    dt.put_String("31/12/2020T10:00", nullptr);
    ADD_FAILURE();
  } catch (const xValueError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_DATETIME_VALUE_NOT_MATCH_FORMAT);
    EXPECT_EQ(Utf8(e.get_Param(2)), "3");
    EXPECT_EQ(Utf8(e.get_Param(3)), "DD/MM/YYYY hh:mm:ss:ms");
  }
  for (const char* text : {"01/01/2020 10:60:00", "31/13/2020 10:00"}) {
    Value_datetime_null dt(&kDmy);
    try {
      dt.put_String(text, nullptr);
      ADD_FAILURE() << text;
    } catch (const xValueError& e) {
      EXPECT_EQ(e.get_ErrorCode(), ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS) << text;
      EXPECT_EQ(Utf8(e.get_Param(1)), text);
    }
    EXPECT_TRUE(dt.get_IsNull());
  }
}

TEST(DateTimeValue, PartsAndCenturyRule) {
  Value_datetime dt(&kDmy);
  dt.put_DateTime(5, 1, 1, 10, 0, 0, 0);
  EXPECT_EQ(dt.get_Year(), 5);
  dt.put_Date(5, 1, 1);  // the century rule applies here
  EXPECT_EQ(dt.get_Year(), 2005);
  EXPECT_EQ(dt.get_Hours(), 10);
  dt.Init();
  int32_t y;
  uint16_t mo, d, h, mi, s, ms;
  dt.get_DateTime(y, mo, d, h, mi, s, ms);
  EXPECT_EQ(y, 2001);
  EXPECT_EQ(ms, 1);
  EXPECT_EQ(dt.get_Long(), 0);
  dt.put_Long(5);
  EXPECT_EQ(dt.get_Year(), 2001);
}

TEST(DateTimeValue, Counters) {
  Value_datetime dt(2020, 1, 31, 23, 59, 59, 999, &kDmy);
  dt.Increment();
  EXPECT_EQ(dt.get_Hours(), 24);
  EXPECT_EQ(dt.get_Milliseconds(), 1);
  EXPECT_EQ(dt.get_Day(), 31);
  dt.put_Time(24, 59, 59, 999);
  dt.Increment();
  EXPECT_EQ(dt.get_Month(), 2);
  EXPECT_EQ(dt.get_Day(), 1);
  EXPECT_EQ(dt.get_Hours(), 24);
}

TEST(DateTimeValue, ConversionsWithDatesAndTimes) {
  test::UseKernelStrings();
  Value_date date(5, 1, 1, &kDmy);
  Value_datetime dt(&kDmy);
  dt.put_Time(10, 0, 0, 0);
  dt.Assign(date);  // a date's year is whole: no century rule
  EXPECT_EQ(dt.get_Year(), 5);
  EXPECT_EQ(dt.get_Hours(), 10);

  Value_date back(&kDmy);
  back.Assign(dt);
  EXPECT_EQ(back.get_Year(), 5);
  Value_time time(&kDmy);
  time.Assign(dt);
  EXPECT_EQ(time.get_Hours(), 10);

  Value_time t2(1, 2, 3, 4, &kDmy);
  dt.Assign(t2);
  EXPECT_EQ(dt.get_Year(), 5);
  EXPECT_EQ(dt.get_Minutes(), 2);
}

TEST(DateTimeValue, StoredFormsRoundTrip) {
  test::UseKernelStrings();
  Value_datetime_null dt(2020, 2, 29, 12, 0, 0, 500, &kDmy);
  test::ExpectStoredFormsRoundTrip(dt, "datetime");
  // On disk the time word comes first, then the date word.
  char disk[8];
  dt.ToBinaryRepresentation(disk);
  uint32_t time;
  std::memcpy(&time, disk, 4);
  EXPECT_EQ(time, TimeEncoded::Make(12, 0, 0, 500).encoded);
  EXPECT_EQ(test::PacketOf(dt).size(), 8u);
  Value_datetime_null null(&kDmy);
  EXPECT_EQ(null.Compare(dt), -1);
  EXPECT_EQ(Text(null), "");
}

// The wire form is the signed 64-bit word, big-endian, as every integer
// travels: any eight bytes a peer sends read back as that word.
TEST(DateTimeValue, PacketFormIsTheSigned64BitWord) {
  test::UseKernelStrings();
  Value_datetime const dt(2020, 2, 29, 12, 0, 0, 500, &kDmy);
  auto const bigEndian = [](uint64_t word) {
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
    return bytes;
  };
  EXPECT_EQ(test::PacketOf(dt), bigEndian(static_cast<uint64_t>(dt.get_LLong())));
  // Words whose bytes, read as a double, are out of the word's range or no number.
  int64_t const words[] = {dt.get_LLong(), -1, INT64_MIN, static_cast<int64_t>(0xC9E0000000000000u),
                           0x7FF8000000000000};
  for (int64_t const word : words) {
    Value_datetime_null target(&kDmy);
    test::FromPacket(bigEndian(static_cast<uint64_t>(word)), target);
    EXPECT_EQ(target.get_LLong(), word) << "word " << word;
  }
}

}  // namespace
}  // namespace datetime_value_test
}  // namespace tqr
