#include "zkernel/text/patterns/date_time_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

DTFormat Format(EDateFormat order, char16_t dateSep = u'/', char16_t timeSep = u':') {
  DTFormat format;
  format.DateFormat = order;
  format.DateSep = dateSep;
  format.TimeSep = timeSep;
  format.CenturyBound = 20;
  format.Century1 = 1900;
  format.Century2 = 2000;
  return format;
}

struct DateRead {
  bool failed;
  int32_t year;
  uint16_t month;
  uint16_t day;
  bool operator==(DateRead const&) const = default;
};

// Starts from 7777-77-77 so that fields left alone show.
DateRead ReadDate(char16_t const* text, DTFormat const& format) {
  DateRead r{false, 7777, 77, 77};
  r.failed = ParseDateText(text, &format, r.year, r.month, r.day);
  return r;
}

TEST(ParseDateText, ReadsTheFormatsOrder) {
  struct Case {
    char16_t const* text;
    DTFormat format;
    DateRead expected;
  };
  DTFormat const dmy = Format(kDMY);
  DTFormat noCentury = Format(kDMY);
  noCentury.CenturyBound = 0;
  std::vector<Case> const cases = {
      {u"31/12/99", dmy, {false, 1999, 12, 31}},
      {u"01/02/05", dmy, {false, 2005, 2, 1}},
      {u"01/02/20", dmy, {false, 2020, 2, 1}},  // at the bound: second century
      {u"01/02/21", dmy, {false, 1921, 2, 1}},
      {u"-5/1/2", dmy, {false, -2, 1, 5}},
      {u"05/01/2024", dmy, {false, 2024, 1, 5}},
      {u"12/31/1999", Format(kMDY), {false, 1999, 12, 31}},
      {u"2024-03-05", Format(kYMD, u'-'), {false, 2024, 3, 5}},
      {u"2024.3.5 10:20", Format(kYMD, u'.'), {false, 2024, 3, 5}},
      {u"5/1/24", Format(kMYD), {false, 7777, 77, 77}},  // orders without a reader read nothing
      {u"01/02/05", noCentury, {false, 5, 2, 1}},
      {u"7/8", dmy, {false, 7777, 8, 7}},  // a missing year keeps its value
      {u"12:30", dmy, {false, 0, 0, 0}},   // a time alone
      {u"20240305", dmy, {true, 7777, 77, 77}},
      {u"", dmy, {true, 7777, 77, 77}},
      // A separator of which only the low byte counts.
      {u"1/2/2003", Format(kDMY, static_cast<char16_t>(0x012F)), {false, 2003, 2, 1}},
  };
  for (auto const& c : cases) {
    DateRead const r = ReadDate(c.text, c.format);
    EXPECT_EQ(r, c.expected) << String(c.text).getBufferUtf8() << " gave " << r.failed << " " << r.year << "-"
                             << r.month << "-" << r.day;
  }
  int32_t year = 0;
  uint16_t month = 0, day = 0;
  EXPECT_TRUE(ParseDateText(nullptr, &dmy, year, month, day));
  EXPECT_TRUE(ParseDateText(u"1/2/3", nullptr, year, month, day));
}

TEST(ParseDateText, LongAndForeignTextsAreReadSafely) {
  DTFormat const dmy = Format(kDMY);
  std::u16string longText = u"1/2/2003";
  longText += std::u16string(1000, u'9');
  DateRead r = ReadDate(longText.c_str(), dmy);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.year, 2147483647);  // held at the bound
  // A unit that is not an invariant character makes the text unreadable,
  // where the text up to it would be another date (2 for 2\uFF10 24).
  EXPECT_EQ(ReadDate(u"1/2/\u00E92003", dmy), (DateRead{true, 7777, 77, 77}));
  EXPECT_EQ(ReadDate(u"1/2/2\uFF1024", dmy), (DateRead{true, 7777, 77, 77}));
}

struct TimeRead {
  bool failed;
  uint16_t hour, minute, second, millisecond;
  bool operator==(TimeRead const&) const = default;
};

TEST(ParseTimeText, ReadsTheTimePart) {
  DTFormat const format = Format(kYMD);
  struct Case {
    char16_t const* text;
    TimeRead expected;
  };
  std::vector<Case> const cases = {
      {u"2024/01/01 10:20:30:400", {false, 10, 20, 30, 400}},
      {u"2024/01/01 10:20:30.5", {false, 10, 20, 30, 5}},
      {u"10:20:30", {false, 10, 20, 30, 0}},
      {u"10:20", {false, 10, 20, 77, 0}},  // a missing second keeps its value
      {u"2024/01/01", {false, 0, 0, 0, 0}},
      {u"99:99:99", {false, 99, 99, 99, 0}},  // ranges are not checked
      {u"102030", {true, 77, 77, 77, 0}},
  };
  for (auto const& c : cases) {
    TimeRead r{false, 77, 77, 77, 77};
    r.failed = ParseTimeText(c.text, &format, r.hour, r.minute, r.second, r.millisecond);
    EXPECT_EQ(r, c.expected) << String(c.text).getBufferUtf8();
  }
}

}  // namespace
}  // namespace tqr
