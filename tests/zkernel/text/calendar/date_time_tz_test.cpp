#include "zkernel/text/calendar/date_time_tz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/text/calendar/calendar_test_support.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::At;
using test::Show;

TEST(DateTimeTz, ConvertsBetweenUtcAndAZone) {
  test::StDefaultTimeZone zone(u"Europe/Berlin");
  DateTimeTz tz;
  struct Case {
    int64_t utc;
    char16_t const* zone;
    int64_t local;
  };
  std::vector<Case> const cases = {
      {At(2024, 7, 1, 12, 0, 0, 250), u"America/New_York", At(2024, 7, 1, 8, 0, 0, 250)},
      {At(2024, 1, 1, 2, 30), u"America/New_York", At(2023, 12, 31, 21, 30)},
      {At(2024, 7, 1, 12), u"", At(2024, 7, 1, 14)},  // the default zone
      {At(2024, 1, 1, 12, 0, 0, 999), u"Asia/Kolkata", At(2024, 1, 1, 17, 30, 0, 999)},
      // Years before 1 keep their sign.
      {At(-100, 6, 1, 23), u"Etc/GMT-2", At(-100, 6, 2, 1)},
  };
  for (auto const& c : cases) {
    String const name(c.zone);
    EXPECT_EQ(Show(tz.UTC_To_Local(DateTimeEncoded{c.utc}, name).encoded), Show(c.local))
        << name.getBufferUtf8();
    EXPECT_EQ(Show(tz.Local_To_UTC(DateTimeEncoded{c.local}, name).encoded), Show(c.utc))
        << name.getBufferUtf8();
  }
}

TEST(DateTimeTz, AnUnknownZoneIsRefusedBeforeAnythingConverts) {
  test::StDefaultTimeZone zone(u"UTC");
  DateTimeTz tz;
  for (bool toLocal : {true, false}) {
    try {
      DateTimeEncoded const value{At(2024, 1, 1)};
      String const name(u"Mars/Olympus");
      if (toLocal)
        tz.UTC_To_Local(value, name);
      else
        tz.Local_To_UTC(value, name);
      ADD_FAILURE() << "accepted";
    } catch (xFeatureError const& e) {
      EXPECT_EQ(e.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
      EXPECT_EQ(std::string(e.get_Param(1).getBufferUtf8()),
                "\"Mars/Olympus\" as TimeZone string param of DateTimeTz::Check_TZ()");
    }
  }
}

TEST(DateTimeTz, ZoneNames) {
  DateTimeTz tz;
  struct Case {
    char16_t const* name;
    char const* canonical;  // empty: not valid
  };
  std::vector<Case> const cases = {{u"America/New_York", "America/New_York"},
                                   {u"US/Eastern", "America/New_York"},
                                   {u"UTC", "Etc/UTC"},
                                   {u"GMT+5", "GMT+05:00"},
                                   {u"", ""},
                                   {u"Nowhere/Special", ""}};
  for (auto const& c : cases) {
    String const name(c.name);
    EXPECT_EQ(std::string(tz.Get_TZ_CanonicalName(name).getBufferUtf8()), c.canonical)
        << name.getBufferUtf8();
    EXPECT_EQ(tz.Is_TZ_ValidName(name), *c.canonical != 0) << name.getBufferUtf8();
  }
}

}  // namespace
}  // namespace tqr
