// The kernel's ICU calendars and the packed date-time on them. A calendar is
// Gregorian back to any year, in ICU's default time zone, for the locale of
// the calling thread's system localizable. Years are the calendar's extended
// years, so dates before year 1 keep their signed year both ways.
#pragma once

#include <unicode/ucal.h>

#include <memory>

#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

struct UCalendarCloser {
  void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};
using UCalendarPtr = std::unique_ptr<UCalendar, UCalendarCloser>;

// ICU's Gregorian calendar turns Julian before 1582-10-15, where a packed
// date keeps the Gregorian leap years back to any year: without this the day
// after 1500-02-28 would be a 1500-02-29 that no date value holds.
void SetGregorianBeforeReform(UCalendar* calendar, UErrorCode* status);

// Null, with the status set, when ICU fails.
UCalendarPtr OpenKernelCalendar(UErrorCode* status);

// Sets the calendar to the date and time of a packed date-time, to the
// second, at the middle of that second. Out-of-range fields roll over.
void SetCalendarDateTime(UCalendar* calendar, DateTimeEncoded value, UErrorCode* status);

// The calendar's date and time as a packed date-time with millisecond 0; a
// year outside the packed range fails with U_ILLEGAL_ARGUMENT_ERROR.
DateTimeEncoded GetCalendarDateTime(UCalendar const* calendar, UErrorCode* status);

}  // namespace tqr
