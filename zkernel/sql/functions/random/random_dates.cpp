#include "zkernel/sql/functions/random/random_dates.h"

#include <string>

#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/datetime/date_parts.h"
#include "zkernel/sql/functions/random/random_numbers.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/date/calendar.h"

namespace tqr {

namespace {

constexpr char16_t const* kBoundsHelp = u"Returns the random value in [minValue, maxValue] range.";
constexpr int64_t kMillisecondsPerDay = 86400000;

int64_t DayNumberOf(DateParts const& date) {
  return GetDayNumber(date.year, date.month, date.day);
}

int64_t MillisecondsOf(TimeParts const& time) {
  return ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 + time.millisecond;
}

TimeParts TimeOfMilliseconds(int64_t milliseconds) {
  TimeParts time;
  time.millisecond = static_cast<uint16_t>(milliseconds % 1000);
  time.second = static_cast<uint16_t>(milliseconds / 1000 % 60);
  time.minute = static_cast<uint16_t>(milliseconds / 60000 % 60);
  time.hour = static_cast<uint16_t>(milliseconds / 3600000);
  return time;
}

[[noreturn]] void ThrowReversed(char const* name, int64_t low, int64_t high) {
  std::string const text = std::to_string(low) + ", " + std::to_string(high);
  throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, name, text.c_str());
}

}  // namespace

// ---- Rand_Date

ENode_Func_Rand_Date::ENode_Func_Rand_Date() {
  Describe("Rand_Date", kFuncCat_DateTime, 2, 2, u"minValue, maxValue", kBoundsHelp);
}

smart_ptr<I_ENode> ENode_Func_Rand_Date::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment, 2);
}

int32_t ENode_Func_Rand_Date::get_Long(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  DateParts low;
  DateParts high;
  if (!ReadDate(record, 1, low) || !ReadDate(record, 2, high)) return Null(0);
  int64_t const first = DayNumberOf(low);
  int64_t const last = DayNumberOf(high);
  if (last < first) ThrowReversed("Rand_Date", PackDate(low), PackDate(high));
  mIsNull = false;
  return PackDate(DateFromDayNumber(DrawInRange(first, last)));
}

// ---- Rand_Time

ENode_Func_Rand_Time::ENode_Func_Rand_Time() {
  Describe("Rand_Time", kFuncCat_DateTime, 2, 2, u"minValue, maxValue", kBoundsHelp);
}

smart_ptr<I_ENode> ENode_Func_Rand_Time::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment, 2);
}

int32_t ENode_Func_Rand_Time::get_Long(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  TimeParts low;
  TimeParts high;
  if (!ReadTime(record, 1, low) || !ReadTime(record, 2, high)) return Null(0);
  int64_t const first = MillisecondsOf(low);
  int64_t const last = MillisecondsOf(high);
  if (last < first) ThrowReversed("Rand_Time", PackTime(low), PackTime(high));
  mIsNull = false;
  return static_cast<int32_t>(PackTime(TimeOfMilliseconds(DrawInRange(first, last))));
}

// ---- Rand_DateTime

ENode_Func_Rand_DateTime::ENode_Func_Rand_DateTime() {
  Describe("Rand_DateTime", kFuncCat_DateTime, 2, 2, u"minValue, maxValue", kBoundsHelp);
}

smart_ptr<I_ENode> ENode_Func_Rand_DateTime::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment, 2);
}

int64_t ENode_Func_Rand_DateTime::get_LLong(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  DateParts lowDate;
  DateParts highDate;
  TimeParts lowTime;
  TimeParts highTime;
  if (!ReadDateAndTime(record, 1, lowDate, lowTime) || !ReadDateAndTime(record, 2, highDate, highTime))
    return Null(int64_t{0});
  // One time line of milliseconds: a day's 24:00 is the next day's 00:00.
  int64_t const first = DayNumberOf(lowDate) * kMillisecondsPerDay + MillisecondsOf(lowTime);
  int64_t const last = DayNumberOf(highDate) * kMillisecondsPerDay + MillisecondsOf(highTime);
  if (last < first)
    ThrowReversed("Rand_DateTime", PackDateTime(lowDate, lowTime), PackDateTime(highDate, highTime));
  mIsNull = false;
  int64_t const drawn = DrawInRange(first, last);
  int64_t day = drawn / kMillisecondsPerDay;
  int64_t rest = drawn % kMillisecondsPerDay;
  if (rest < 0) rest += kMillisecondsPerDay, --day;
  return PackDateTime(DateFromDayNumber(day), TimeOfMilliseconds(rest));
}

void RegisterRandomDateClasses() {
  SetFuncClassMaker("ENode_Func_Rand_Date", &MakeForCatalogue<ENode_Func_Rand_Date>);
  SetFuncClassMaker("ENode_Func_Rand_Time", &MakeForCatalogue<ENode_Func_Rand_Time>);
  SetFuncClassMaker("ENode_Func_Rand_DateTime", &MakeForCatalogue<ENode_Func_Rand_DateTime>);
}

}  // namespace tqr
