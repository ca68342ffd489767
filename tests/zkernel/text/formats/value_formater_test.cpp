#include "zkernel/text/formats/value_formater.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/text/calendar/calendar_test_support.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {
namespace value_formater_test {
namespace {

std::string Text(String const& s) {
  return s.getBufferUtf8();
}

smart_ptr<I_ValueFormater> Make(EFormat format, char16_t const* pattern = nullptr,
                                char16_t const* locale = u"en_US") {
  String const patternText(pattern ? pattern : u"");
  String const localeText(locale ? locale : u"");
  return CreateValueFormater(pattern ? &patternText : nullptr, format, locale ? &localeText : nullptr);
}

uint32_t Date(int32_t year, uint32_t month, uint32_t day) {
  return static_cast<uint32_t>(DateEncoded::Make(year, month, day).encoded);
}

uint32_t Time(uint32_t hour, uint32_t minute, uint32_t second, uint32_t millisecond = 0) {
  return TimeEncoded::Make(hour, minute, second, millisecond).encoded;
}

uint64_t DateTime(uint32_t date, uint32_t time) {
  return static_cast<uint64_t>(
      DateTimeEncoded::Make(DateEncoded{static_cast<int32_t>(date)}, TimeEncoded{time}).encoded);
}

TEST(ValueFormater, NumberKinds) {
  struct Case {
    EFormat format;
    char16_t const* pattern;
    std::function<String(I_ValueFormater&)> call;
    std::string expected;
  };
  std::vector<Case> const cases = {
      {kNumberFormat, nullptr, [](I_ValueFormater& f) { return f.FormatLLong(1234567); }, "1,234,567"},
      {kNumberFormat, nullptr, [](I_ValueFormater& f) { return f.FormatDouble(-1234.5); }, "-1,234.5"},
      {kNumberFormat, u"", [](I_ValueFormater& f) { return f.FormatDouble(0.5); }, "0.5"},
      {kNumberFormat, u"#,##0.00", [](I_ValueFormater& f) { return f.FormatDouble(1234.5); }, "1,234.50"},
      {kCurrencyFormat, nullptr, [](I_ValueFormater& f) { return f.FormatDouble(12.5); }, "$12.50"},
      {kPercentageFormat, nullptr, [](I_ValueFormater& f) { return f.FormatDouble(0.25); }, "25%"},
      {kScientificFormat, nullptr, [](I_ValueFormater& f) { return f.FormatDouble(1234.5); }, "1.2345E3"},
      {kRuleBasedFormat_SpellOut, nullptr, [](I_ValueFormater& f) { return f.FormatLLong(42); }, "forty-two"},
      {kRuleBasedFormat_Ordinal, nullptr, [](I_ValueFormater& f) { return f.FormatLLong(2); }, "2nd"},
      {kRuleBasedFormat_Duration, nullptr, [](I_ValueFormater& f) { return f.FormatLLong(3661); }, "1:01:01"},
      {kRuleBasedFormat_Pattern, u"%main: 0: zero; 1: one; 2: many;",
       [](I_ValueFormater& f) { return f.FormatLLong(1); }, "one"},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    auto formater = Make(cases[n].format, cases[n].pattern);
    EXPECT_EQ(Text(cases[n].call(*formater)), cases[n].expected) << "case " << n;
  }
}

TEST(ValueFormater, DateKindsFormatOnlyTheirPart) {
  auto shortStyle = Make(kDateFormatShort);
  std::string const time = Text(shortStyle->FormatTime(Time(13, 5, 9, 700)));
  EXPECT_EQ(time.find("1:05"), 0u) << time;
  EXPECT_NE(time.find("PM"), std::string::npos) << time;
  EXPECT_EQ(time.find('/'), std::string::npos) << time;
  EXPECT_EQ(Text(shortStyle->FormatDate(Date(2024, 3, 5))), "3/5/24");
  std::string const both = Text(shortStyle->FormatDateTime(DateTime(Date(2024, 3, 5), Time(13, 5, 9))));
  EXPECT_EQ(both.find("3/5/24"), 0u) << both;
  EXPECT_NE(both.find("1:05"), std::string::npos) << both;

  auto byPattern = Make(kDateFormat_Pattern, u"yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(Text(byPattern->FormatDate(Date(2024, 3, 5))), "2024-03-05 00:00:00");
  EXPECT_EQ(Text(byPattern->FormatTime(Time(13, 5, 9, 700))), "1970-01-01 13:05:09");
  EXPECT_EQ(Text(byPattern->FormatDateTime(DateTime(Date(2024, 3, 5), Time(23, 59, 58)))),
            "2024-03-05 23:59:58");
  EXPECT_EQ(Text(Make(kDateFormatLong)->FormatDate(Date(2024, 3, 5))), "March 5, 2024");
}

// The user's zone moves no date or time: a time in a daylight-saving gap
// and a day the zone skipped print as they are.
TEST(ValueFormater, DatesPrintAsTheyAreInEveryZone) {
  struct Case {
    char16_t const* zone;
    uint64_t value;
    std::string expected;
  };
  std::vector<Case> const cases = {
      {u"America/New_York", DateTime(Date(2024, 3, 10), Time(2, 30, 0)), "2024-03-10 02:30:00"},
      {u"America/New_York", DateTime(Date(2024, 11, 3), Time(1, 30, 0)), "2024-11-03 01:30:00"},
      {u"Pacific/Apia", DateTime(Date(2011, 12, 30), Time(0, 0, 0)), "2011-12-30 00:00:00"},
      {u"Europe/Berlin", DateTime(Date(1500, 2, 28), Time(23, 59, 59)), "1500-02-28 23:59:59"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    test::StDefaultTimeZone const zone(c.zone);
    auto byPattern = Make(kDateFormat_Pattern, u"yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(Text(byPattern->FormatDateTime(c.value)), c.expected);
    EXPECT_EQ(Text(byPattern->FormatDate(static_cast<uint32_t>(c.value >> 32))),
              c.expected.substr(0, 10) + " 00:00:00");
  }
}

TEST(ValueFormater, Refusals) {
  auto expectError = [](std::function<void()> call, uint32_t code, std::string const& parameter) {
    try {
      call();
      ADD_FAILURE() << "no error, expected " << parameter;
    } catch (xException const& e) {
      EXPECT_EQ(e.get_ErrorCode(), code) << parameter;
      EXPECT_EQ(Text(e.get_Param(1)), parameter);
    }
  };
  std::string const incompatible = "Incompatible format type";
  expectError([] { Make(kDateFormatShort)->FormatDouble(1.5); }, ERR_ZARQUINE_FORMAT_ERROR, incompatible);
  expectError([] { Make(kDateFormatShort)->FormatLLong(1); }, ERR_ZARQUINE_FORMAT_ERROR, incompatible);
  expectError([] { Make(kNumberFormat)->FormatDate(Date(2024, 1, 1)); }, ERR_ZARQUINE_FORMAT_ERROR,
              incompatible);
  expectError([] { Make(kNumberFormat)->FormatTime(Time(1, 2, 3)); }, ERR_ZARQUINE_FORMAT_ERROR,
              incompatible);
  // A kind above 14 opens nothing.
  expectError([] { Make(static_cast<EFormat>(15))->FormatLLong(1); }, ERR_ZARQUINE_FORMAT_ERROR,
              incompatible);
  expectError([] { Make(kDateFormat); }, ERR_FEATURE_NOT_SUPPORTED, "This format");
  expectError([] { Make(static_cast<EFormat>(0)); }, ERR_FEATURE_NOT_SUPPORTED, "This format");
  // ICU refuses the rules; the locale given names the failure.
  expectError([] { Make(kRuleBasedFormat_Pattern, u"%main: <<< ;;; >>", u"de_DE"); },
              ERR_ZARQUINE_FORMAT_ERROR, "de_DE Error: U_PARSE_ERROR");
  expectError([] { Make(kRuleBasedFormat_Pattern, u"%main: <<< ;;; >>", nullptr); },
              ERR_ZARQUINE_FORMAT_ERROR, "U_PARSE_ERROR");
}

TEST(ValueFormater, WithoutALocaleUsesTheThreadsSystemLocale) {
  String const locale(GetLocalizableSys_Exclusive()->get_LocaleName());
  auto implicit = CreateValueFormater(nullptr, kNumberFormat, nullptr);
  auto explicitLocale = CreateValueFormater(nullptr, kNumberFormat, &locale);
  EXPECT_EQ(Text(implicit->FormatDouble(-98765.25)), Text(explicitLocale->FormatDouble(-98765.25)));
}

TEST(ValueFormater, AnswersItsFacesAndServesAsTheFoundationsFactory) {
  auto formater = Make(kNumberFormat);
  EXPECT_EQ(formater->QueryInterface(kIID_ValueFormater), static_cast<void*>(formater.get()));
  auto* plugin = static_cast<I_ForeignPlugin*>(formater->QueryInterface(kIID_ForeignPlugin));
  ASSERT_NE(plugin, nullptr);
  int extra = 0;
  plugin->put_Xtra(&extra);
  EXPECT_EQ(plugin->get_Xtra(), &extra);

  // The kernel start installed the factory.
  String const locale(u"en_US");
  auto local = CreateLocalValueFormater(nullptr, kPercentageFormat, &locale);
  ASSERT_TRUE(local);
  EXPECT_EQ(Text(local->FormatDouble(0.5)), "50%");
}

}  // namespace
}  // namespace value_formater_test
}  // namespace tqr
