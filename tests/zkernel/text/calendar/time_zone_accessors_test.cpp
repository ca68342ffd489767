#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zkernel/text/calendar/calendar_test_support.h"
#include "zkernel/text/calendar/date_time_tz.h"

namespace tqr {
namespace {

using test::At;
using test::Show;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST(TimeZoneAccessors, TheDefaultZoneIsTheOneReadAtConstruction) {
  std::unique_ptr<DateTimeTz> tz;
  {
    test::StDefaultTimeZone zone(u"Asia/Tokyo");
    tz = std::make_unique<DateTimeTz>();
  }
  test::StDefaultTimeZone other(u"America/Chicago");
  EXPECT_EQ(Utf8(tz->Get_Default_TZ()), "Asia/Tokyo");
}

TEST(TimeZoneAccessors, ACopyTakesTheDefaultZoneAndOutlivesTheOriginal) {
  std::unique_ptr<DateTimeTz> original;
  {
    test::StDefaultTimeZone zone(u"Asia/Tokyo");
    original = std::make_unique<DateTimeTz>();
  }
  test::StDefaultTimeZone other(u"Europe/Berlin");
  DateTimeTz copy(*original);
  // The original's calendar closes with it; the copy keeps converting.
  original.reset();
  EXPECT_EQ(Utf8(copy.Get_Default_TZ()), "Asia/Tokyo");
  // An empty zone name converts in the copied default zone, not the current one.
  EXPECT_EQ(Show(copy.UTC_To_Local(DateTimeEncoded{At(2024, 7, 1, 12)}, String()).encoded),
            Show(At(2024, 7, 1, 21)));
  EXPECT_EQ(Show(copy.Local_To_UTC(DateTimeEncoded{At(2024, 7, 1, 21)}, String()).encoded),
            Show(At(2024, 7, 1, 12)));
}

TEST(TimeZoneAccessors, AssignmentTakesTheDefaultZoneAndKeepsItsCalendar) {
  std::unique_ptr<DateTimeTz> source;
  {
    test::StDefaultTimeZone zone(u"America/New_York");
    source = std::make_unique<DateTimeTz>();
  }
  test::StDefaultTimeZone other(u"UTC");
  DateTimeTz target;
  ASSERT_EQ(Utf8(target.Get_Default_TZ()), "UTC");
  target = *source;
  source.reset();
  EXPECT_EQ(Utf8(target.Get_Default_TZ()), "America/New_York");
  EXPECT_EQ(Show(target.UTC_To_Local(DateTimeEncoded{At(2024, 1, 1, 12)}, String()).encoded),
            Show(At(2024, 1, 1, 7)));
  DateTimeTz& self = target;
  target = self;
  EXPECT_EQ(Utf8(target.Get_Default_TZ()), "America/New_York");
}

}  // namespace
}  // namespace tqr
