#include "zkernel/text/calendar/calendar_facilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

// Near the answer the runs are walked one by one; over valid date-times this
// takes a few steps (more only across a zone's repeated hour with a small
// step). Past this many something is wrong with the calendar.
constexpr int64_t kMaxWalk = 200000;

// The shortest month decides the day of month of a schedule by months. The
// months of 400 Gregorian years repeat with their lengths, so no new minimum
// appears after that many steps.
constexpr int64_t kMonthsOfLengthCycle = 4800;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Saves the calendar's handling of repeated and skipped wall times and
// restores it at scope end.
class StWallTimeOptions {
 public:
  StWallTimeOptions(UCalendar* calendar, int32_t repeated, int32_t skipped)
      : mCalendar(calendar),
        mRepeated(ucal_getAttribute(calendar, UCAL_REPEATED_WALL_TIME)),
        mSkipped(ucal_getAttribute(calendar, UCAL_SKIPPED_WALL_TIME)) {
    ucal_setAttribute(calendar, UCAL_REPEATED_WALL_TIME, repeated);
    ucal_setAttribute(calendar, UCAL_SKIPPED_WALL_TIME, skipped);
  }
  ~StWallTimeOptions() {
    ucal_setAttribute(mCalendar, UCAL_REPEATED_WALL_TIME, mRepeated);
    ucal_setAttribute(mCalendar, UCAL_SKIPPED_WALL_TIME, mSkipped);
  }
  StWallTimeOptions(StWallTimeOptions const&) = delete;
  StWallTimeOptions& operator=(StWallTimeOptions const&) = delete;

 private:
  UCalendar* mCalendar;
  int32_t mRepeated;
  int32_t mSkipped;
};

struct TimeOfDay {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

TimeOfDay GetTimeOfDay(UCalendar const* calendar, UErrorCode* status) {
  return {ucal_get(calendar, UCAL_HOUR_OF_DAY, status), ucal_get(calendar, UCAL_MINUTE, status),
          ucal_get(calendar, UCAL_SECOND, status)};
}

void SetTimeOfDay(UCalendar* calendar, TimeOfDay const& time) {
  ucal_set(calendar, UCAL_HOUR_OF_DAY, time.hour);
  ucal_set(calendar, UCAL_MINUTE, time.minute);
  ucal_set(calendar, UCAL_SECOND, time.second);
  ucal_set(calendar, UCAL_MILLISECOND, 0);
}

// Finds the first of the ascending runs 1, 2, ... that is not below the
// reference, from a guess: walks down while the run before also qualifies,
// then up while the run does not. `run` gives never on failure.
template <class Run>
int64_t FirstRunFrom(int64_t guess, int64_t reference, Run run) {
  int64_t k = std::max<int64_t>(guess, 1);
  for (int64_t steps = 0; k > 1; ++steps) {
    if (steps == kMaxWalk) return kNeverDateTime;
    int64_t const before = run(k - 1);
    if (before == kNeverDateTime || before < reference) break;
    --k;
  }
  for (int64_t steps = 0;; ++steps) {
    if (steps == kMaxWalk) return kNeverDateTime;
    int64_t const value = run(k);
    if (value == kNeverDateTime || value >= reference) return value;
    ++k;
  }
}

}  // namespace

CalendarFacilities::CalendarFacilities() {
  UErrorCode status = U_ZERO_ERROR;
  mCalendar = OpenKernelCalendar(&status);
  mStatus = status;
}

int64_t CalendarFacilities::ReadBack(UErrorCode& status) {
  DateTimeEncoded const value = GetCalendarDateTime(mCalendar.get(), &status);
  mStatus = status;
  return U_FAILURE(status) ? kNeverDateTime : value.encoded;
}

int64_t CalendarFacilities::GetSoonestDateTime(int64_t reference, int64_t start, uint16_t count,
                                               ETimeIntervalType unit) {
  mStatus = 0;
  if (!mCalendar) {
    mStatus = U_INTERNAL_PROGRAM_ERROR;
    return kNeverDateTime;
  }
  UErrorCode status = U_ZERO_ERROR;
  SetCalendarDateTime(mCalendar.get(), DateTimeEncoded{start}, &status);
  mStatus = status;
  if (U_FAILURE(status) || reference <= 0) return kNeverDateTime;
  if (unit == kTimeInterval_Unknown) return start != 0 && start >= reference ? start : kNeverDateTime;
  if (unit > kTimeInterval_Second) return kNeverDateTime;
  if (count == 0) throw xValueError(ERR_VALUE_INVALID, "An interval count of 0 never advances a schedule");
  switch (unit) {
    case kTimeInterval_Year:
      return SoonestByMonths(reference, int64_t{count} * 12);
    case kTimeInterval_Month:
      return SoonestByMonths(reference, count);
    case kTimeInterval_Week:
      return SoonestByDays(reference, int64_t{count} * 7);
    case kTimeInterval_Day:
      return SoonestByDays(reference, count);
    case kTimeInterval_Hour:
      return SoonestByMillis(reference, int64_t{count} * 3600000);
    case kTimeInterval_Minute:
      return SoonestByMillis(reference, int64_t{count} * 60000);
    default:
      return SoonestByMillis(reference, int64_t{count} * 1000);
  }
}

int64_t CalendarFacilities::SoonestByDays(int64_t reference, int64_t stepDays) {
  UCalendar* calendar = mCalendar.get();
  UErrorCode status = U_ZERO_ERROR;
  int64_t const firstDay = ucal_get(calendar, UCAL_JULIAN_DAY, &status);
  TimeOfDay const time = GetTimeOfDay(calendar, &status);
  SetCalendarDateTime(calendar, DateTimeEncoded{reference}, &status);
  int64_t const referenceDay = ucal_get(calendar, UCAL_JULIAN_DAY, &status);
  mStatus = status;
  if (U_FAILURE(status)) return kNeverDateTime;

  auto run = [&](int64_t k) -> int64_t {
    int64_t const day = firstDay + k * stepDays;
    if (day > std::numeric_limits<int32_t>::max()) return kNeverDateTime;
    UErrorCode code = U_ZERO_ERROR;
    ucal_clear(calendar);
    ucal_set(calendar, UCAL_JULIAN_DAY, static_cast<int32_t>(day));
    SetTimeOfDay(calendar, time);
    return ReadBack(code);
  };
  return FirstRunFrom(FloorDiv(referenceDay - firstDay, stepDays), reference, run);
}

int64_t CalendarFacilities::SoonestByMonths(int64_t reference, int64_t stepMonths) {
  UCalendar* calendar = mCalendar.get();
  UErrorCode status = U_ZERO_ERROR;
  int64_t const firstMonth =
      int64_t{ucal_get(calendar, UCAL_EXTENDED_YEAR, &status)} * 12 + ucal_get(calendar, UCAL_MONTH, &status);
  int32_t const firstDayOfMonth = ucal_get(calendar, UCAL_DATE, &status);
  TimeOfDay const time = GetTimeOfDay(calendar, &status);
  SetCalendarDateTime(calendar, DateTimeEncoded{reference}, &status);
  int64_t const referenceMonth =
      int64_t{ucal_get(calendar, UCAL_EXTENDED_YEAR, &status)} * 12 + ucal_get(calendar, UCAL_MONTH, &status);
  mStatus = status;
  if (U_FAILURE(status)) return kNeverDateTime;

  auto setMonth = [&](int64_t month, int32_t dayOfMonth) -> bool {
    int64_t const year = FloorDiv(month, 12);
    if (year < std::numeric_limits<int32_t>::min() || year > std::numeric_limits<int32_t>::max())
      return false;
    ucal_clear(calendar);
    ucal_set(calendar, UCAL_EXTENDED_YEAR, static_cast<int32_t>(year));
    ucal_set(calendar, UCAL_MONTH, static_cast<int32_t>(month - year * 12));
    ucal_set(calendar, UCAL_DATE, dayOfMonth);
    return true;
  };
  // shortest[j - 1]: the day of month of run j, the start's cut to the
  // shortest month of runs 1 to j, as adding one interval at a time gives it.
  std::vector<int32_t> shortest;
  auto dayOfRun = [&](int64_t k) -> int32_t {
    if (firstDayOfMonth <= 28) return firstDayOfMonth;
    int64_t const upTo = std::min(k, kMonthsOfLengthCycle);
    while (static_cast<int64_t>(shortest.size()) < upTo) {
      int64_t const j = static_cast<int64_t>(shortest.size()) + 1;
      int32_t day = shortest.empty() ? firstDayOfMonth : shortest.back();
      if (day > 28 && setMonth(firstMonth + j * stepMonths, 1)) {
        UErrorCode code = U_ZERO_ERROR;
        int32_t const length = ucal_getLimit(calendar, UCAL_DATE, UCAL_ACTUAL_MAXIMUM, &code);
        if (U_SUCCESS(code)) day = std::min(day, length);
      }
      shortest.push_back(day);
    }
    return shortest[static_cast<size_t>(upTo - 1)];
  };
  auto run = [&](int64_t k) -> int64_t {
    int32_t const day = dayOfRun(k);
    if (!setMonth(firstMonth + k * stepMonths, day)) return kNeverDateTime;
    SetTimeOfDay(calendar, time);
    UErrorCode code = U_ZERO_ERROR;
    return ReadBack(code);
  };
  return FirstRunFrom(FloorDiv(referenceMonth - firstMonth, stepMonths), reference, run);
}

int64_t CalendarFacilities::SoonestByMillis(int64_t reference, int64_t stepMillis) {
  UCalendar* calendar = mCalendar.get();
  UErrorCode status = U_ZERO_ERROR;
  UDate const first = ucal_getMillis(calendar, &status);
  UDate earliest = 0;
  {
    // The first instant whose wall time is at or after the reference: no
    // earlier run can qualify.
    StWallTimeOptions const options(calendar, UCAL_WALLTIME_FIRST, UCAL_WALLTIME_NEXT_VALID);
    SetCalendarDateTime(calendar, DateTimeEncoded{reference}, &status);
    earliest = ucal_getMillis(calendar, &status);
  }
  mStatus = status;
  if (U_FAILURE(status)) return kNeverDateTime;

  auto run = [&](int64_t k) -> int64_t {
    UErrorCode code = U_ZERO_ERROR;
    ucal_setMillis(calendar, first + static_cast<double>(k) * static_cast<double>(stepMillis), &code);
    if (U_FAILURE(code)) {
      mStatus = code;
      return kNeverDateTime;
    }
    return ReadBack(code);
  };
  double const span = earliest - first;
  int64_t guess = 1;
  if (span > 0) {
    double const steps = std::ceil(span / static_cast<double>(stepMillis));
    guess = steps < 9.0e15 ? static_cast<int64_t>(steps) : int64_t{9000000000000000};
  }
  return FirstRunFrom(guess, reference, run);
}

uint32_t CalendarFacilities::Add_Seconds(int64_t dateTime, int32_t seconds) {
  UErrorCode status = U_ZERO_ERROR;
  if (!mCalendar) return 0;
  SetCalendarDateTime(mCalendar.get(), DateTimeEncoded{dateTime}, &status);
  ucal_add(mCalendar.get(), UCAL_SECOND, seconds, &status);
  TimeOfDay const time = GetTimeOfDay(mCalendar.get(), &status);
  mStatus = status;
  return static_cast<uint32_t>(time.hour * 3600 + time.minute * 60 + time.second);
}

String CalendarFacilities::Add_AsSeconds(int64_t dateTime, int32_t seconds) {
  UErrorCode status = U_ZERO_ERROR;
  if (!mCalendar) return String();
  UCalendar* calendar = mCalendar.get();
  SetCalendarDateTime(calendar, DateTimeEncoded{dateTime}, &status);
  ucal_add(calendar, UCAL_SECOND, seconds, &status);
  int32_t const year = ucal_get(calendar, UCAL_EXTENDED_YEAR, &status);
  int32_t const month = ucal_get(calendar, UCAL_MONTH, &status) + 1;
  int32_t const day = ucal_get(calendar, UCAL_DATE, &status);
  TimeOfDay const time = GetTimeOfDay(calendar, &status);
  mStatus = status;
  char text[64];
  int const length = std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d:000", year, month, day,
                                   time.hour, time.minute, time.second);
  return String(text, length);
}

int64_t GetEffectiveStartTime(smart_ptr<I_FieldEx> intervalValue, smart_ptr<I_FieldEx> intervalUnit,
                              smart_ptr<I_FieldEx> executeAt, smart_ptr<I_FieldEx> starts,
                              smart_ptr<I_FieldEx> ends, smart_ptr<I_FieldEx> lastExecuted, int64_t reference,
                              CalendarFacilities& calendar, uint16_t& count, ETimeIntervalType& unit,
                              bool& recurring, int64_t& start, int64_t& end) {
  recurring = executeAt->get_Value()->get_IsNull();
  unit = static_cast<ETimeIntervalType>(intervalUnit->get_Value()->get_UShort());
  count = intervalValue->get_Value()->get_UShort();
  if (recurring) {
    start = starts->get_Value()->get_LLong();
    end = ends->get_Value()->get_LLong();
    if (reference <= start || reference >= end) return kNeverDateTime;
    return calendar.GetSoonestDateTime(reference, start, count, unit);
  }
  if (!lastExecuted->get_Value()->get_IsNull()) return kNeverDateTime;
  return calendar.GetSoonestDateTime(reference, executeAt->get_Value()->get_LLong(), count, unit);
}

}  // namespace tqr
