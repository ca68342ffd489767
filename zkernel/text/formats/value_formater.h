// The kernel's value formatter: numbers, dates, times and date-times as text
// through ICU number and date formats chosen by a format kind, a pattern and
// a locale. The kernel start installs CreateValueFormater as the foundation's
// formatter factory; the SQL function FORMAT uses it. A formatter belongs to
// one thread at a time.
#pragma once

#include <unicode/udat.h>
#include <unicode/unum.h>

#include "zkernel/text/calendar/icu_calendar.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/hooks/value_formatter.h"

namespace tqr {

class ValueFormater : public UnknownImpl<I_ValueFormater, ForeignPlugin_imp> {
 public:
  ValueFormater() = default;
  ~ValueFormater() override { Close(); }
  ValueFormater(ValueFormater const&) = delete;
  ValueFormater& operator=(ValueFormater const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Opens the ICU objects of the kind; an empty pattern counts as none, a
  // null locale is the thread's system locale. Kinds 0 and 5 throw
  // xFeatureError; an ICU failure throws xZarquineError and keeps what was
  // opened before it; kinds above 14 open nothing.
  void Init(String const* pattern, EFormat format, String const* locale) override;
  // Each throws xZarquineError when the object it needs was not opened by Init.
  String FormatLLong(int64_t value) override;
  String FormatDouble(double value) override;
  String FormatDate(uint32_t date) override;
  String FormatTime(uint32_t time) override;
  String FormatDateTime(uint64_t dateTime) override;

 private:
  void Close();
  // Sets the calendar and formats its instant with the date format.
  String FormatOnCalendar(UDateFormat* format, DateTimeEncoded value);

  UNumberFormat* mNumberFormat = nullptr;
  UDateFormat* mDateFormat = nullptr;      // date only
  UDateFormat* mTimeFormat = nullptr;      // time only
  UDateFormat* mDateTimeFormat = nullptr;  // both
  UCalendarPtr mCalendar;
  // The day on which times are placed.
  int32_t mYear = 1970;
  int16_t mMonth = 1;
  int16_t mDay = 1;
};

smart_ptr<I_ValueFormater> CreateValueFormater(String const* pattern, EFormat format, String const* locale);

}  // namespace tqr
