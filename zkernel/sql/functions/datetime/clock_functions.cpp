#include "zkernel/sql/functions/datetime/clock_functions.h"

#include "zkernel/sql/functions/datetime/enode_func_now.h"
#include "zshared/values/date/calendar.h"
#include "zshared/values/date/current_date.h"

namespace tqr {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// The day numbers of 1970-01-01 and of the first Julian day, -4713-11-24.
constexpr int64_t kUnixEpochDay = 719528;
constexpr int64_t kFirstJulianDay = -1721060;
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
  // Counted in whole days and seconds: a Julian date in double precision
  // loses a day before the year 1 and seconds far from the epoch.
  int64_t const days = CountDays(date.year, date.month, date.day) - kUnixEpochDay;
  return days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
}

int32_t ENode_Func_UnixTimeStamp::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

bool DateTimeFromUnixSeconds(int64_t seconds, int64_t& packed) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t secondOfDay = seconds % kSecondsPerDay;
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  // Counts before the first Julian day have no date here, as they had none
  // when the date was found as a Julian day.
  if (days + kUnixEpochDay < kFirstJulianDay) return false;
  int64_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  DateOfDayNumber(days + kUnixEpochDay, year, month, day);
  if (year < kMinPackedYear || year > kMaxPackedYear) return false;
  packed = PackDateTime(
      DateParts{static_cast<int32_t>(year), month, day},
      TimeParts{static_cast<uint16_t>(secondOfDay / 3600), static_cast<uint16_t>(secondOfDay % 3600 / 60),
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
