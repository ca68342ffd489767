#include "zkernel/text/calendar/calendar_facilities.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "zkernel/text/calendar/calendar_test_support.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {
namespace {

using test::At;
using test::Show;

// The schedule computed the plain way: the calendar set to the start, then one
// interval added at a time until the result is not below the reference.
int64_t SteppedSoonest(int64_t reference, int64_t start, uint16_t count, ETimeIntervalType unit) {
  static UCalendarDateFields const kFields[] = {UCAL_YEAR, UCAL_YEAR,        UCAL_MONTH,  UCAL_WEEK_OF_YEAR,
                                                UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};
  UErrorCode status = U_ZERO_ERROR;
  UCalendarPtr calendar = OpenKernelCalendar(&status);
  SetCalendarDateTime(calendar.get(), DateTimeEncoded{start}, &status);
  for (int steps = 0; steps < 100000; ++steps) {
    ucal_add(calendar.get(), kFields[unit], count, &status);
    int64_t const value = GetCalendarDateTime(calendar.get(), &status).encoded;
    if (U_FAILURE(status)) return kNeverDateTime;
    if (value >= reference) return value;
  }
  return kNeverDateTime;
}

struct SoonestCase {
  int64_t reference;
  int64_t start;
  uint16_t count;
  ETimeIntervalType unit;
  int64_t expected;
};

void ExpectSoonest(std::vector<SoonestCase> const& cases) {
  CalendarFacilities calendar;
  for (size_t n = 0; n < cases.size(); ++n) {
    auto const& c = cases[n];
    EXPECT_EQ(Show(calendar.GetSoonestDateTime(c.reference, c.start, c.count, c.unit)), Show(c.expected))
        << "case " << n << ": from " << Show(c.start) << " asked at " << Show(c.reference);
  }
}

TEST(CalendarFacilities, OneTimeAndRepeatingSchedules) {
  test::StDefaultTimeZone zone(u"UTC");
  int64_t const never = kNeverDateTime;
  ExpectSoonest({
      // One time: the start itself, when it is not in the past.
      {At(2024, 5, 1, 12), At(2024, 5, 1, 11), 1, kTimeInterval_Unknown, never},
      {At(2024, 5, 1, 12), At(2024, 5, 1, 12), 1, kTimeInterval_Unknown, At(2024, 5, 1, 12)},
      {At(2024, 5, 1, 12), At(2024, 6, 1), 0, kTimeInterval_Unknown, At(2024, 6, 1)},
      {At(2024, 5, 1, 12), 0, 1, kTimeInterval_Unknown, never},
      // Daily from yesterday 10:00.
      {At(2024, 5, 2, 9), At(2024, 5, 1, 10), 1, kTimeInterval_Day, At(2024, 5, 2, 10)},
      {At(2024, 5, 2, 10), At(2024, 5, 1, 10), 1, kTimeInterval_Day, At(2024, 5, 2, 10)},
      {At(2024, 5, 2, 10, 0, 0, 500), At(2024, 5, 1, 10), 1, kTimeInterval_Day, At(2024, 5, 3, 10)},
      // The start is never a run of its own.
      {At(2024, 5, 1, 10), At(2024, 5, 1, 10), 1, kTimeInterval_Day, At(2024, 5, 2, 10)},
      {At(2020, 1, 1), At(2024, 5, 1, 10), 3, kTimeInterval_Day, At(2024, 5, 4, 10)},
      // Months cut the day to the shortest month met, as stepping does.
      {At(2023, 2, 1), At(2023, 1, 31, 8), 1, kTimeInterval_Month, At(2023, 2, 28, 8)},
      {At(2023, 3, 1), At(2023, 1, 31, 8), 1, kTimeInterval_Month, At(2023, 3, 28, 8)},
      {At(2024, 3, 1), At(2024, 1, 31, 8), 1, kTimeInterval_Month, At(2024, 3, 29, 8)},
      {At(2030, 6, 1), At(2024, 1, 31, 8), 1, kTimeInterval_Month, At(2030, 6, 28, 8)},
      {At(2030, 6, 1), At(2024, 1, 31, 8), 12, kTimeInterval_Month, At(2031, 1, 31, 8)},
      {At(2027, 1, 1), At(2024, 2, 29), 1, kTimeInterval_Year, At(2027, 2, 28)},
      {At(2029, 1, 1), At(2024, 2, 29), 1, kTimeInterval_Year, At(2029, 2, 28)},
      {At(2024, 1, 9), At(2024, 1, 1, 10), 1, kTimeInterval_Week, At(2024, 1, 15, 10)},
      {At(2024, 1, 1, 5), At(2024, 1, 1, 0, 30), 2, kTimeInterval_Hour, At(2024, 1, 1, 6, 30)},
      {At(2024, 1, 1, 0, 31), At(2024, 1, 1, 0, 30), 45, kTimeInterval_Minute, At(2024, 1, 1, 1, 15)},
      // About 110 million steps of 7 seconds.
      {At(2024, 6, 15, 12, 34, 56), At(2000, 1, 1), 7, kTimeInterval_Second, At(2024, 6, 15, 12, 34, 57)},
      // A reference of 0 or below, and units above 7.
      {0, At(2024, 1, 1), 1, kTimeInterval_Day, never},
      {-5, At(2024, 1, 1), 1, kTimeInterval_Second, never},
      {At(2024, 1, 1), At(2023, 1, 1), 1, static_cast<ETimeIntervalType>(8), never},
  });
}

TEST(CalendarFacilities, ACountOfZeroIsRefused) {
  test::StDefaultTimeZone zone(u"UTC");
  CalendarFacilities calendar;
  for (auto unit : {kTimeInterval_Year, kTimeInterval_Day, kTimeInterval_Second}) {
    try {
      calendar.GetSoonestDateTime(At(2024, 1, 2), At(2024, 1, 1), 0, unit);
      ADD_FAILURE() << "accepted unit " << unit;
    } catch (xValueError const& e) {
      EXPECT_EQ(e.get_ErrorCode(), ERR_VALUE_INVALID);
    }
  }
  // Without repetition the count plays no part.
  EXPECT_EQ(calendar.GetSoonestDateTime(At(2024, 1, 1), At(2024, 1, 2), 0, kTimeInterval_Unknown),
            At(2024, 1, 2));
}

// Skipping ahead gives what stepping one interval at a time gives, in a zone
// with daylight saving time. Times of day are chosen outside skipped hours.
TEST(CalendarFacilities, SkippingAheadAgreesWithStepping) {
  test::StDefaultTimeZone zone(u"America/New_York");
  std::mt19937 random(11);
  CalendarFacilities calendar;
  struct Unit {
    ETimeIntervalType unit;
    int maxCount;
    int spanDays;  // how far after the start the reference may lie
  };
  std::vector<Unit> const units = {{kTimeInterval_Year, 3, 3000}, {kTimeInterval_Month, 5, 2000},
                                   {kTimeInterval_Week, 3, 700},  {kTimeInterval_Day, 10, 700},
                                   {kTimeInterval_Hour, 7, 200},  {kTimeInterval_Minute, 50, 20},
                                   {kTimeInterval_Second, 59, 1}};
  for (auto const& u : units) {
    for (int n = 0; n < 150; ++n) {
      int64_t const start = At(2020 + static_cast<int32_t>(random() % 5), 1 + random() % 12,
                               1 + random() % 31, random() % 2 ? 10 : 19, random() % 60, random() % 60);
      UErrorCode status = U_ZERO_ERROR;
      UCalendarPtr shift = OpenKernelCalendar(&status);
      SetCalendarDateTime(shift.get(), DateTimeEncoded{start}, &status);
      ucal_add(shift.get(), UCAL_SECOND, static_cast<int32_t>(random() % (u.spanDays * 86400)), &status);
      int64_t const reference = GetCalendarDateTime(shift.get(), &status).encoded;
      auto const count = static_cast<uint16_t>(1 + random() % u.maxCount);
      ASSERT_EQ(Show(calendar.GetSoonestDateTime(reference, start, count, u.unit)),
                Show(SteppedSoonest(reference, start, count, u.unit)))
          << "unit " << u.unit << " count " << count << " from " << Show(start) << " asked at "
          << Show(reference);
    }
  }
}

TEST(CalendarFacilities, ZoneTransitions) {
  test::StDefaultTimeZone zone(u"America/New_York");
  ExpectSoonest({
      // The clock goes back at 02:00 on 3 November 2024: wall times 01:00 to
      // 02:00 come twice; the first run at or after 01:50 is 02:00.
      {At(2024, 11, 3, 1, 50), At(2024, 11, 3, 0, 0), 30, kTimeInterval_Minute, At(2024, 11, 3, 2, 0)},
      {At(2024, 11, 3, 1, 20), At(2024, 11, 3, 0, 0), 30, kTimeInterval_Minute, At(2024, 11, 3, 1, 30)},
      // 02:30 does not exist on 10 March 2024: that run moves past the gap,
      // the next ones keep their time of day.
      {At(2024, 3, 10), At(2024, 3, 1, 2, 30), 1, kTimeInterval_Day, At(2024, 3, 10, 3, 30)},
      {At(2024, 3, 11), At(2024, 3, 1, 2, 30), 1, kTimeInterval_Day, At(2024, 3, 11, 2, 30)},
  });
}

TEST(CalendarFacilities, AddingSeconds) {
  test::StDefaultTimeZone zone(u"UTC");
  CalendarFacilities calendar;
  struct Case {
    int64_t dateTime;
    int32_t seconds;
    uint32_t timeOfDay;
    std::string text;
  };
  std::vector<Case> const cases = {
      {At(2024, 1, 31, 23, 59, 58), 5, 3, "2024-02-01 00:00:03:000"},
      {At(2024, 3, 1, 0, 0, 1), -2, 86399, "2024-02-29 23:59:59:000"},
      {At(999, 1, 2, 3, 4, 5, 600), 0, 3 * 3600 + 4 * 60 + 5, "999-01-02 03:04:05:000"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(calendar.Add_Seconds(c.dateTime, c.seconds), c.timeOfDay) << c.text;
    EXPECT_EQ(std::string(calendar.Add_AsSeconds(c.dateTime, c.seconds).getBufferUtf8()), c.text);
  }
}

// A field of an events record: its value object, nullable.
class EventField : public UnknownImpl<test::FieldStubOf<I_FieldEx>> {
 public:
  explicit EventField(smart_ptr<I_Value> value) : mValue(std::move(value)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{kIID_FieldEx, 0}, {0, 0}};
    return table;
  }
  uint32_t get_Type() const override { return mValue->get_Type(); }
  smart_ptr<I_Value> get_Value() const override { return mValue; }

 private:
  smart_ptr<I_Value> mValue;
};

smart_ptr<I_FieldEx> DateTimeField(int64_t value, bool isNull = false) {
  smart_ptr<I_Value> v(new Value_llong_null());
  v->put_LLong(value);
  if (isNull) v->put_IsNull(true);
  return smart_ptr<I_FieldEx>(new EventField(v));
}

smart_ptr<I_FieldEx> NumberField(uint16_t value) {
  smart_ptr<I_Value> v(new Value_ushort_null());
  v->put_UShort(value);
  return smart_ptr<I_FieldEx>(new EventField(v));
}

TEST(GetEffectiveStartTime, ReadsTheEventFromItsFields) {
  test::StDefaultTimeZone zone(u"UTC");
  CalendarFacilities calendar;
  int64_t const starts = At(2024, 1, 1, 10);
  int64_t const ends = At(2024, 2, 1);
  struct Case {
    bool repeating;
    bool hasRun;
    int64_t reference;
    int64_t expected;
  };
  std::vector<Case> const cases = {
      {true, false, At(2024, 1, 5, 11), At(2024, 1, 6, 10)},
      {true, true, At(2024, 1, 5, 11), At(2024, 1, 6, 10)},  // a repeating event runs again
      {true, false, starts, kNeverDateTime},                 // strictly after the start
      {true, false, ends, kNeverDateTime},                   // strictly before the end
      {true, false, At(2023, 12, 1), kNeverDateTime},
      {false, false, At(2024, 1, 5, 11), At(2024, 1, 6, 10)},
      {false, true, At(2024, 1, 5, 11), kNeverDateTime},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    auto const& c = cases[n];
    uint16_t count = 99;
    ETimeIntervalType unit = kTimeInterval_Year;
    bool recurring = !c.repeating;
    int64_t start = -1;
    int64_t end = -1;
    int64_t const next = GetEffectiveStartTime(NumberField(1), NumberField(kTimeInterval_Day),
                                               DateTimeField(starts, c.repeating), DateTimeField(starts),
                                               DateTimeField(ends), DateTimeField(At(2024, 1, 2), !c.hasRun),
                                               c.reference, calendar, count, unit, recurring, start, end);
    EXPECT_EQ(Show(next), Show(c.expected)) << "case " << n;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(unit, kTimeInterval_Day);
    EXPECT_EQ(recurring, c.repeating);
    EXPECT_EQ(start, c.repeating ? starts : -1) << "case " << n;
    EXPECT_EQ(end, c.repeating ? ends : -1) << "case " << n;
  }
}

}  // namespace
}  // namespace tqr
