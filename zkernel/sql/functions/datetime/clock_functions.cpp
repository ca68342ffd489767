#include "zkernel/sql/functions/datetime/clock_functions.h"

#include <cmath>

#include "zkernel/sql/functions/datetime/enode_func_now.h"
#include "zshared/values/date/calendar.h"
#include "zshared/values/date/current_date.h"

namespace tqr {

namespace {

constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kSecondsPerDay = 86400.0;
// The packed year is the signed high 23 bits of the date word.
constexpr int64_t kMinPackedYear = -(int64_t{1} << 22);
constexpr int64_t kMaxPackedYear = (int64_t{1} << 22) - 1;

}  // namespace

// ---- CURDATE and CURTIME

ENode_Func_CurrDate::ENode_Func_CurrDate() {
  Describe(
      "CurDate", kFuncCat_DateTime, 0, 0, u"",
      u"Returns the current date as string in the format according to the current DateTime format of the "
      u"database.");
  mResultType = kResult_DATE;
}

int32_t ENode_Func_CurrDate::get_Long(uint32_t) {
  int year = 0;
  unsigned short month = 0;
  unsigned short day = 0;
  GetCurrentDate(year, month, day);
  mIsNull = false;
  return PackDate(DateParts{year, month, day});
}

ENode_Func_CurrTime::ENode_Func_CurrTime() {
  Describe("CurTime", kFuncCat_DateTime, 0, 0, u"",
           u"Returns the current time as a value in the format 'HH:MM:SS:sss'");
  mResultType = kResult_TIME;
}

int32_t ENode_Func_CurrTime::get_Long(uint32_t) {
  unsigned short hour = 0;
  unsigned short minute = 0;
  unsigned short second = 0;
  unsigned short millisecond = 0;
  GetCurrTime(hour, minute, second, millisecond);
  mIsNull = false;
  return static_cast<int32_t>(PackTime(TimeParts{hour, minute, second, millisecond}));
}

// ---- GETDATE and GETTIME

ENode_Func_GetDate::ENode_Func_GetDate() {
  Describe(
      "GetDate", kFuncCat_DateTime, 0, 1, u"Date = now()",
      u"Returns the current date and time if no param. passed. And return 'date' part from passed param. "
      u"otherwise.");
  mResultType = kResult_DATE;
}

smart_ptr<I_ENode> ENode_Func_GetDate::Preprocess_alg(Environment* environment) {
  if (get_ArgCount() == 0) AddArgument(smart_ptr<I_ENode>(new ENode_Func_Now()));
  return PreprocessOverDateArg(environment);
}

int32_t ENode_Func_GetDate::get_Long(uint32_t record) {
  DateParts date;
  if (get_ArgCount() == 0 || !ReadDate(record, 1, date) || !HoldsPackedYear(date)) return Null(0);
  return PackDate(date);
}

ENode_Func_GetTime::ENode_Func_GetTime() {
  Describe("GetTime", kFuncCat_DateTime, 1, 1, u"Date", u"Return 'time' part from passed param.");
  mResultType = kResult_TIME;
}

smart_ptr<I_ENode> ENode_Func_GetTime::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment);
}

int32_t ENode_Func_GetTime::get_Long(uint32_t record) {
  TimeParts time;
  if (get_ArgCount() == 0 || !ReadTime(record, 1, time)) return Null(0);
  return static_cast<int32_t>(PackTime(time));
}

// ---- UNIX_TIMESTAMP and FROM_UNIX_TIMESTAMP

ENode_Func_UnixTimeStamp::ENode_Func_UnixTimeStamp() {
  Describe("Unix_TimeStamp", kFuncCat_DateTime, 1, 1, u"DateTime",
           u"Returns the number of seconds since 01-01-1970.");
  mResultType = kResult_INT;
}

smart_ptr<I_ENode> ENode_Func_UnixTimeStamp::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment);
}

int64_t ENode_Func_UnixTimeStamp::get_LLong(uint32_t record) {
  DateParts date;
  TimeParts time;
  if (get_ArgCount() == 0 || !ReadDateAndTime(record, 1, date, time)) return Null(0);
  double const julianDay = GetJDate(date.year, date.month, date.day, time.hour, time.minute, time.second);
  return std::llround((julianDay - kUnixEpochJulianDay) * kSecondsPerDay);
}

int32_t ENode_Func_UnixTimeStamp::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

bool DateTimeFromUnixSeconds(int64_t seconds, int64_t& packed) {
  double const d = static_cast<double>(seconds) / kSecondsPerDay + kUnixEpochJulianDay + 0.5;
  // Before the first Julian day the day and the time of day come apart.
  if (!(d >= 0.0)) return false;
  double const z = std::trunc(d);
  double const f = d - z;
  auto const secondOfDay = static_cast<int64_t>(std::trunc(std::trunc(f * 86400000.0 + 0.5) * 0.001));
  double const alpha = std::trunc((z - 1867216.25) / 36524.25);
  double const b = z + alpha - std::trunc(alpha / 4) + 1525;
  double const c = std::trunc((b - 122.1) / 365.25);
  double const dd = std::trunc(365.25 * c);
  double const e = std::trunc((b - dd) / 30.6001);
  auto const day = static_cast<int64_t>(b - dd - std::trunc(30.6001 * e));
  int64_t const month = e < 14 ? static_cast<int64_t>(e) - 1 : static_cast<int64_t>(e) - 13;
  int64_t const year = month > 2 ? static_cast<int64_t>(c) - 4716 : static_cast<int64_t>(c) - 4715;
  if (year < kMinPackedYear || year > kMaxPackedYear) return false;
  // A whole day of seconds rounds up to the next midnight.
  int64_t const hour = secondOfDay / 3600;
  if (hour > 23) return false;
  packed = PackDateTime(
      DateParts{static_cast<int32_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day)},
      TimeParts{static_cast<uint16_t>(hour), static_cast<uint16_t>(secondOfDay % 3600 / 60),
                static_cast<uint16_t>(secondOfDay % 60), 0});
  return true;
}

ENode_Func_FromUnixTimeStamp::ENode_Func_FromUnixTimeStamp() {
  Describe("FromUnix_TimeStamp", kFuncCat_DateTime, 1, 1, u"Llong",
           u"Returns DateTime from the number of seconds since 01-01-1970.");
  mResultType = kResult_DATETIME;
}

int64_t ENode_Func_FromUnixTimeStamp::get_LLong(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  if (argument == nullptr) return Null(0);
  int64_t const seconds = argument->get_LLong(record);
  if (argument->get_IsNull()) return Null(0);
  int64_t packed = 0;
  if (!DateTimeFromUnixSeconds(seconds, packed)) return Null(0);
  mIsNull = false;
  return packed;
}

}  // namespace tqr
