#include "zkernel/text/calendar/icu_calendar.h"

#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

namespace {
// The packed year is the signed high 23 bits of the date word.
constexpr int32_t kMinPackedYear = -(1 << 22);
constexpr int32_t kMaxPackedYear = (1 << 22) - 1;
constexpr int32_t kMiddleOfSecond = 500;
}  // namespace

void SetGregorianBeforeReform(UCalendar* calendar, UErrorCode* status) {
  ucal_setGregorianChange(calendar, U_DATE_MIN, status);
}

UCalendarPtr OpenKernelCalendar(UErrorCode* status) {
  smart_ptr<I_Localizable> const sys = GetLocalizableSys_Exclusive();
  char const* locale = sys ? sys->get_LocaleName() : nullptr;
  UCalendarPtr calendar(ucal_open(nullptr, 0, locale, UCAL_GREGORIAN, status));
  if (U_SUCCESS(*status)) SetGregorianBeforeReform(calendar.get(), status);
  if (U_FAILURE(*status)) calendar.reset();
  return calendar;
}

void SetCalendarDateTime(UCalendar* calendar, DateTimeEncoded value, UErrorCode* status) {
  DateEncoded const date = value.date();
  TimeEncoded const time = value.time();
  ucal_clear(calendar);
  ucal_set(calendar, UCAL_EXTENDED_YEAR, date.year());
  ucal_set(calendar, UCAL_MONTH, static_cast<int32_t>(date.month()) - 1);
  ucal_set(calendar, UCAL_DATE, static_cast<int32_t>(date.day()));
  ucal_set(calendar, UCAL_HOUR_OF_DAY, static_cast<int32_t>(time.hour()));
  ucal_set(calendar, UCAL_MINUTE, static_cast<int32_t>(time.minute()));
  ucal_set(calendar, UCAL_SECOND, static_cast<int32_t>(time.second()));
  // The middle of the second: far from 1970 the calendar's count of
  // milliseconds is off by some of them, which must not take a value read
  // back into the second before.
  ucal_set(calendar, UCAL_MILLISECOND, kMiddleOfSecond);
  // Resolves the fields now, so a failure shows here, and reads them back
  // from the instant, so that an hour 24 is the next day's 0 for every step
  // that follows.
  UDate const instant = ucal_getMillis(calendar, status);
  ucal_setMillis(calendar, instant, status);
}

DateTimeEncoded GetCalendarDateTime(UCalendar const* calendar, UErrorCode* status) {
  int32_t const year = ucal_get(calendar, UCAL_EXTENDED_YEAR, status);
  int32_t const month = ucal_get(calendar, UCAL_MONTH, status) + 1;
  int32_t const day = ucal_get(calendar, UCAL_DATE, status);
  int32_t const hour = ucal_get(calendar, UCAL_HOUR_OF_DAY, status);
  int32_t const minute = ucal_get(calendar, UCAL_MINUTE, status);
  int32_t const second = ucal_get(calendar, UCAL_SECOND, status);
  if (U_FAILURE(*status)) return {};
  if (year < kMinPackedYear || year > kMaxPackedYear) {
    *status = U_ILLEGAL_ARGUMENT_ERROR;
    return {};
  }
  return DateTimeEncoded::Make(
      DateEncoded::Make(year, static_cast<uint32_t>(month), static_cast<uint32_t>(day)),
      TimeEncoded::Make(static_cast<uint32_t>(hour), static_cast<uint32_t>(minute),
                        static_cast<uint32_t>(second), 0));
}

}  // namespace tqr
