// Calendar arithmetic on dates and packed date-times, the fixed-form date
// reader, and the range checks of packed dates and times.
#pragma once

#include <cstdint>

#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

// Julian date of a Gregorian date and time of day.
double GetJDate(int year, int month, int day, int hour, int minute, int second);

// Serial day number: consecutive calendar days give consecutive numbers. A
// year below 200 is completed first (70..199 -> 1970..2099, else +2000).
int GetDaysCount(int year, unsigned short month, unsigned short day);

// The serial day number of the year as it stands, for dates whose year is
// already whole (a packed date, a text whose century was settled when it was
// read): 0001-01-01 is day 366.
int GetDayNumber(int year, unsigned short month, unsigned short day);

// GetDayNumber over the whole 64-bit range, for years of any size.
int64_t CountDays(int64_t year, unsigned short month, unsigned short day);

// The inverse of CountDays for every day number: the Gregorian date it names.
void DateOfDayNumber(int64_t dayNumber, int64_t& year, unsigned short& month, unsigned short& day);

// Whether the month and day name a day of the year in the Gregorian
// calendar; any year is one (whether a packed date holds it is not asked).
bool IsCalendarDay(int64_t year, uint16_t month, uint16_t day);

// dt1 minus dt2 in whole seconds, both packed date-times; milliseconds are
// ignored. Exact over the whole range of the packed years.
long long GetDateTimeDifference(long long dt1, long long dt2);

// Reads "YYYY?MM?DD" (any separator characters); each part stops at its first
// non-digit, an empty part reads as 0; the year is held in 16 bits.
DateEncoded GetDate(const char* text);

// GetDate of the date this library was built.
DateEncoded GetBuildDate();

// True for the word 0, or a month of 1..12 with a nonzero day.
bool CheckDateValueLimits(const DateEncoded& date);

// True for the word 0, or hour <= 24, minute and second <= 59, millisecond <= 999.
bool CheckTimeValueLimits(const TimeEncoded& time);

}  // namespace tqr
