// Schedule arithmetic of events on packed date-times (date in the high 32
// bits, time in the low 32 bits), for the event statements and the server's
// scheduler. The calendar is the kernel's ICU calendar: Gregorian, in ICU's
// default time zone. A plain class, made on the stack for one computation.
//
// The k-th run of a schedule is its start plus k intervals, k = 1, 2, ...
// (the start itself is never a run), to whole seconds:
// - years and months add to the month and keep the time of day; the day of
//   the month is the start's, cut to the shortest month met on the way, as
//   stepping one interval at a time does (31 January, then 28 or 29
//   February, then 28 or 29 March);
// - weeks and days add to the date and keep the time of day;
// - hours, minutes and seconds add elapsed time.
// A run that falls into a skipped hour of the zone moves past it without
// moving the later runs. The next run is found by arithmetic, not by
// stepping through the runs before it.
#pragma once

#include <cstdint>

#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/text/calendar/icu_calendar.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Stored in events as an unsigned 16-bit number.
enum ETimeIntervalType : uint16_t {
  kTimeInterval_Unknown = 0,  // no repetition: the event runs once
  kTimeInterval_Year = 1,
  kTimeInterval_Month = 2,
  kTimeInterval_Week = 3,
  kTimeInterval_Day = 4,
  kTimeInterval_Hour = 5,
  kTimeInterval_Minute = 6,
  kTimeInterval_Second = 7,
};

// The run time of an event that will not run again.
inline constexpr int64_t kNeverDateTime = 0x7FFFFFFFFFFFFFFFll;

class CalendarFacilities {
 public:
  CalendarFacilities();
  CalendarFacilities(CalendarFacilities const&) = delete;
  CalendarFacilities& operator=(CalendarFacilities const&) = delete;

  // The first run at or after the reference; never when there is none, when
  // the reference is not above 0, when the unit is above 7, or when the
  // calendar fails. Unit 0: the start itself when it is not 0 and not below
  // the reference. A count of 0 with a unit from 1 to 7 is refused
  // (xValueError): such a schedule never advances.
  int64_t GetSoonestDateTime(int64_t reference, int64_t start, uint16_t count, ETimeIntervalType unit);

  // The time of day, in seconds since midnight, of the date-time plus the seconds.
  uint32_t Add_Seconds(int64_t dateTime, int32_t seconds);
  // The date-time plus the seconds as "YYYY-MM-DD HH:MM:SS:000".
  String Add_AsSeconds(int64_t dateTime, int32_t seconds);

  // ICU's status of the last operation; above 0 is a failure.
  int32_t get_Status() const { return mStatus; }

 private:
  // The first run at or after the reference of a schedule whose step is
  // whole months, whole days or a number of milliseconds.
  int64_t SoonestByMonths(int64_t reference, int64_t stepMonths);
  int64_t SoonestByDays(int64_t reference, int64_t stepDays);
  int64_t SoonestByMillis(int64_t reference, int64_t stepMillis);
  // The date-time on the calendar after it was set, or never on failure.
  int64_t ReadBack(UErrorCode& status);

  UCalendarPtr mCalendar;
  int32_t mStatus = 0;
};

// The next run of the event on the current record of an events table, from
// its fields: interval value, interval unit, execute-at time (NULL for a
// repeating event), start, end and last execution time. A repeating event
// runs strictly between its start and its end; a one-time event that has run
// runs no more. Outputs the interval count, its unit and whether the event
// repeats, and, for a repeating event, its start and end.
int64_t GetEffectiveStartTime(smart_ptr<I_FieldEx> intervalValue, smart_ptr<I_FieldEx> intervalUnit,
                              smart_ptr<I_FieldEx> executeAt, smart_ptr<I_FieldEx> starts,
                              smart_ptr<I_FieldEx> ends, smart_ptr<I_FieldEx> lastExecuted, int64_t reference,
                              CalendarFacilities& calendar, uint16_t& count, ETimeIntervalType& unit,
                              bool& recurring, int64_t& start, int64_t& end);

}  // namespace tqr
