#include "zkernel/sql/functions/datetime/date_parts.h"

#include <algorithm>
#include <string>

#include "zkernel/faces/nodes/node_registry.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/date/calendar.h"

namespace tqr {

namespace {

constexpr char16_t const* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr char16_t const* kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};

constexpr int64_t kMinDayNumber = 366;
constexpr int64_t kMaxDayNumber = 3652499;
constexpr int64_t kSecondsPerDay = 86400;

// Argument 1 of SEC_TO_TIME and FROM_DAYS: a number of the INT kind.
void RequireIntArgument(ENode_Func const& node, I_ENode const* argument) {
  if (argument == nullptr || argument->get_ResultType() != I_ENode::kResult_INT)
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, node.get_DisplayName(), "1");
}

// The text of argument `position` when it is a string literal; false (with
// `isLiteral` cleared) when it is no literal, and false for a NULL literal.
bool ReadPartLiteral(I_ENode* argument, String& text, bool& isLiteral) {
  isLiteral = argument != nullptr && argument->get_NodeType() == kENode_StringConst;
  if (!isLiteral) return false;
  text = argument->get_String(0, -1);
  return !argument->get_IsNull();
}

}  // namespace

bool WeeksStartOnMonday(DTFormat const* format) {
  // The format's first reserved word is the database's week-start flag.
  return format != nullptr && format->Reserved1 != 0;
}

UCalendarPtr OpenDateFunctionCalendar(DTFormat const* format, char const* where) {
  UErrorCode status = U_ZERO_ERROR;
  UCalendarPtr calendar = OpenKernelCalendar(&status);
  if (!calendar || U_FAILURE(status)) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, where);
  // Dates and times here carry no zone: in a zone with daylight saving a
  // lenient calendar would move the hours of a gap (02:30 on the day the
  // clocks go forward) and double those of an overlap.
  ucal_setTimeZone(calendar.get(), u"GMT", -1, &status);
  if (U_FAILURE(status)) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, where);
  ucal_setAttribute(calendar.get(), UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, 1);
  ucal_setAttribute(calendar.get(), UCAL_FIRST_DAY_OF_WEEK,
                    WeeksStartOnMonday(format) ? UCAL_MONDAY : UCAL_SUNDAY);
  return calendar;
}

DateParts DateFromDayNumber(int64_t n) {
  int64_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  DateOfDayNumber(n, year, month, day);
  return DateParts{static_cast<int32_t>(year), month, day};
}

// ---- ENode_Func_DateField

int32_t ENode_Func_DateField::get_Long(uint32_t record) {
  DateParts date;
  TimeParts time;
  if (mReadsTime ? !ReadTime(record, 1, time) : !ReadDate(record, 1, date)) return 0;
  bool isNull = false;
  int32_t const result = Compute(date, time, isNull);
  if (isNull) return Null(0);
  mIsNull = false;
  return result;
}

smart_ptr<I_ENode> ENode_Func_DateField::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment);
}

#define ZQ_DATE_FIELD_CONSTRUCTORS(Class, readsTime)                                         \
  Class::Class() : ENode_Func_DateField(readsTime) {                                         \
    Init();                                                                                  \
  }                                                                                          \
  Class::Class(smart_ptr<I_ENode> arg1) : ENode_Func_DateField(readsTime, std::move(arg1)) { \
    Init();                                                                                  \
  }

ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Second, true)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Minute, true)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Hour, true)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Time_To_Sek, true)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_DayOfMonth, false)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Month, false)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Quarter, false)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_Year, false)
ZQ_DATE_FIELD_CONSTRUCTORS(ENode_Func_To_Days, false)

#undef ZQ_DATE_FIELD_CONSTRUCTORS

void ENode_Func_Second::Init() {
  Describe("Second", kFuncCat_DateTime, 1, 1, u"Time", u"Returns the second of Time.");
}
int32_t ENode_Func_Second::Compute(DateParts const&, TimeParts const& time, bool&) {
  return time.second;
}

void ENode_Func_Minute::Init() {
  Describe("Minute", kFuncCat_DateTime, 1, 1, u"Time",
           u"Returns the minute for a given Time, in the range 0 to 59.");
}
int32_t ENode_Func_Minute::Compute(DateParts const&, TimeParts const& time, bool&) {
  return time.minute;
}

void ENode_Func_Hour::Init() {
  Describe("Hour", kFuncCat_DateTime, 1, 1, u"Time",
           u"Returns the hour for a given Time in the range 0 to 23.");
}
int32_t ENode_Func_Hour::Compute(DateParts const&, TimeParts const& time, bool&) {
  return time.hour;
}

void ENode_Func_Time_To_Sek::Init() {
  Describe("Time_To_Sek", kFuncCat_DateTime, 1, 1, u"Time", u"Returns the number of seconds in the Time.");
}
int32_t ENode_Func_Time_To_Sek::Compute(DateParts const&, TimeParts const& time, bool&) {
  return time.hour * 3600 + time.minute * 60 + time.second;
}

void ENode_Func_DayOfMonth::Init() {
  Describe("DayOfMonth", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the day of the month for Date.");
}
int32_t ENode_Func_DayOfMonth::Compute(DateParts const& date, TimeParts const&, bool&) {
  return date.day;
}

void ENode_Func_Month::Init() {
  Describe("Month", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the month for Date, in the range 1 to 12.");
}
int32_t ENode_Func_Month::Compute(DateParts const& date, TimeParts const&, bool&) {
  return date.month;
}

void ENode_Func_Quarter::Init() {
  Describe("Quarter", kFuncCat_DateTime, 1, 1, u"Date",
           u"Returns the quarter of the year for Date, in the range 1 to 4.");
}
int32_t ENode_Func_Quarter::Compute(DateParts const& date, TimeParts const&, bool&) {
  return (date.month + 2) / 3;
}

void ENode_Func_Year::Init() {
  Describe("Year", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the year for Date.");
}
int32_t ENode_Func_Year::Compute(DateParts const& date, TimeParts const&, bool&) {
  return date.year;
}

void ENode_Func_To_Days::Init() {
  Describe("To_Days", kFuncCat_DateTime, 1, 1, u"Date",
           u"For a given Date, returns a daynumber (the number of days since year 0).");
}
int32_t ENode_Func_To_Days::Compute(DateParts const& date, TimeParts const&, bool&) {
  return GetDayNumber(date.year, date.month, date.day);
}

// ---- the calendar fields

void ENode_Func_CalendarField::InitSelfOnPreprocess(I_Database* database) {
  ENode_Func_DateTime::InitSelfOnPreprocess(database);
  mCalendar = OpenDateFunctionCalendar(get_DTFormat(), mWhere);
}

int32_t ENode_Func_CalendarField::Compute(DateParts const& date, TimeParts const&, bool& isNull) {
  if (!HoldsPackedYear(date)) {
    isNull = true;
    return 0;
  }
  if (!mCalendar) mCalendar = OpenDateFunctionCalendar(get_DTFormat(), mWhere);
  UErrorCode status = U_ZERO_ERROR;
  // The extended year keeps years before 1 as they are.
  SetCalendarDateTime(mCalendar.get(), DateTimeEncoded::Make(DateEncoded{PackDate(date)}, TimeEncoded{}),
                      &status);
  int32_t const value = ucal_get(mCalendar.get(), mField, &status);
  if (U_FAILURE(status)) isNull = true;
  return value;
}

ENode_Func_WeekDay::ENode_Func_WeekDay()
    : ENode_Func_CalendarField(UCAL_DAY_OF_WEEK, "tqr::ENode_Func_WeekDay::InitSelfOnPreprocess") {
  Describe("WeekDay", kFuncCat_DateTime, 1, 1, u"Date",
           u"Returns the weekday index for Date (1 = Sunday, 7 Saturday).");
}
ENode_Func_WeekDay::ENode_Func_WeekDay(smart_ptr<I_ENode> arg1)
    : ENode_Func_CalendarField(UCAL_DAY_OF_WEEK, "tqr::ENode_Func_WeekDay::InitSelfOnPreprocess",
                               std::move(arg1)) {
  Describe("WeekDay", kFuncCat_DateTime, 1, 1, u"Date",
           u"Returns the weekday index for Date (1 = Sunday, 7 Saturday).");
}

ENode_Func_DayOfYear::ENode_Func_DayOfYear()
    : ENode_Func_CalendarField(UCAL_DAY_OF_YEAR, "tqr::ENode_Func_DayOfYear::InitSelfOnPreprocess") {
  Describe("DayOfYear", kFuncCat_DateTime, 1, 1, u"Date",
           u"Returns the day of the year for Date. Range is 1 to 366.");
}
ENode_Func_DayOfYear::ENode_Func_DayOfYear(smart_ptr<I_ENode> arg1)
    : ENode_Func_CalendarField(UCAL_DAY_OF_YEAR, "tqr::ENode_Func_DayOfYear::InitSelfOnPreprocess",
                               std::move(arg1)) {
  Describe("DayOfYear", kFuncCat_DateTime, 1, 1, u"Date",
           u"Returns the day of the year for Date. Range is 1 to 366.");
}

namespace {
constexpr char16_t const* kWeekParams = u"Date, [FirstWeekDay=0], [MinDaysInFirstWeek= 1]";
constexpr char16_t const* kWeekHelp =
    u"Returns the week number for Date in the range 1 - 52 (53), depends on MinDaysInFirstWeek "
    u"parameter.Parameter FirstWeekDay can be in range 0-6. Where 0 - Sunday, 1 - Monday... Parameter "
    u"MinDaysInFirstWeek should be in the range 1 to 7.";
}  // namespace

ENode_Func_Week::ENode_Func_Week()
    : ENode_Func_CalendarField(UCAL_WEEK_OF_YEAR, "tqr::ENode_Func_Week::InitSelfOnPreprocess") {
  Describe("Week", kFuncCat_DateTime, 1, 3, kWeekParams, kWeekHelp);
}
ENode_Func_Week::ENode_Func_Week(smart_ptr<I_ENode> arg1)
    : ENode_Func_CalendarField(UCAL_WEEK_OF_YEAR, "tqr::ENode_Func_Week::InitSelfOnPreprocess",
                               std::move(arg1)) {
  Describe("Week", kFuncCat_DateTime, 1, 3, kWeekParams, kWeekHelp);
}

smart_ptr<I_ENode> ENode_Func_Week::Preprocess_alg(Environment* environment) {
  ENode_Func_DateField::Preprocess_alg(environment);
  if (get_ArgCount() >= 2) {
    int32_t const firstWeekDay = get_Arg(2)->get_Long(0);
    if (firstWeekDay < 0 || firstWeekDay > 6)
      throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "Week", std::to_string(firstWeekDay).c_str());
    ucal_setAttribute(mCalendar.get(), UCAL_FIRST_DAY_OF_WEEK, firstWeekDay + 1);
  }
  if (get_ArgCount() >= 3) {
    auto const minimalDays = static_cast<uint8_t>(get_Arg(3)->get_LLong(0));
    ucal_setAttribute(mCalendar.get(), UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, minimalDays);
  }
  return nullptr;
}

// ---- SEC_TO_TIME and FROM_DAYS

ENode_Func_Sec_To_Time::ENode_Func_Sec_To_Time() {
  Describe("Sec_To_Time", kFuncCat_DateTime, 1, 1, u"Seconds",
           u"Returns the Seconds argument converted to the Time format 'HH:MM:SS'.");
}

smart_ptr<I_ENode> ENode_Func_Sec_To_Time::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTime::Preprocess_alg(environment);
  RequireIntArgument(*this, get_Arg(1));
  return nullptr;
}

int32_t ENode_Func_Sec_To_Time::get_Long(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  if (argument == nullptr) return Null(0);
  int64_t const seconds = argument->get_LLong(record);
  if (argument->get_IsNull() || seconds < 0 || seconds >= kSecondsPerDay) return Null(0);
  mIsNull = false;
  int64_t const minutes = seconds / 60;
  return static_cast<int32_t>(TimeEncoded::Make(static_cast<uint32_t>((minutes / 60) % 24),
                                                static_cast<uint32_t>(minutes % 60),
                                                static_cast<uint32_t>(seconds % 60), 0)
                                  .encoded);
}

ENode_Func_From_Days::ENode_Func_From_Days() {
  Describe("From_Days", kFuncCat_DateTime, 1, 1, u"arg_day_count",
           u"Converts the number of days in the Date type.");
}

smart_ptr<I_ENode> ENode_Func_From_Days::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTime::Preprocess_alg(environment);
  RequireIntArgument(*this, get_Arg(1));
  return nullptr;
}

int32_t ENode_Func_From_Days::get_Long(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  if (argument == nullptr) return Null(0);
  int64_t const days = argument->get_LLong(record);
  if (argument->get_IsNull() || days < kMinDayNumber || days > kMaxDayNumber) return Null(0);
  mIsNull = false;
  return PackDate(DateFromDayNumber(days));
}

// ---- the names

ENode_Func_DateText::ENode_Func_DateText(ENode_Func_DateText const& other)
    : I_Unknown(other), ENode_Func_DateTime(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneENode(mInner, other.mInner.get());
}

String ENode_Func_DateText::Name(int32_t number) const {
  String text;
  text.setLLong(number);
  return text;
}

String ENode_Func_DateText::get_String(uint32_t record, int32_t maxLength) {
  if (!mInner) return Null(String());
  int32_t const number = mInner->get_Long(record);
  mIsNull = mInner->get_IsNull();
  if (mIsNull) return String();
  String text = Name(number);
  if (maxLength >= 0 && text.length() > maxLength) text.truncate(maxLength);
  return text;
}

char16_t* ENode_Func_DateText::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return CopyStringResult(*this, record, buffer, capacity);
}

int32_t ENode_Func_DateText::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

smart_ptr<I_ENode> ENode_Func_DateText::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment);
}

void ENode_Func_DateText::InitSelfOnPreprocess(I_Database* database) {
  ENode_Func_DateTime::InitSelfOnPreprocess(database);
  smart_ptr<ENode_Func_DateTime> inner = MakeInner(smart_ptr<I_ENode>(get_Arg(1)));
  if (!inner) return;
  mInner = inner;
  mInner->InitSelfOnPreprocess(database);
}

int64_t ENode_Func_DateText::get_LLong(uint32_t record) {
  String const text = get_String(record, -1);
  if (mIsNull) return 0;
  return u_utoll(text.c_str());
}

namespace {
String NameOf(char16_t const* const* names, int32_t count, int32_t number) {
  // A malformed packed date may carry a month of 0 or above 12: its number.
  if (number < 1 || number > count) {
    String text;
    text.setLLong(number);
    return text;
  }
  return String(names[number - 1]);
}
}  // namespace

ENode_Func_DayName::ENode_Func_DayName() {
  Describe("DayName", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the name of the weekday for Date.");
}
ENode_Func_DayName::ENode_Func_DayName(smart_ptr<I_ENode> arg1) : ENode_Func_DateText(std::move(arg1)) {
  Describe("DayName", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the name of the weekday for Date.");
}

smart_ptr<ENode_Func_DateTime> ENode_Func_DayName::MakeInner(smart_ptr<I_ENode> argument) const {
  return smart_ptr<ENode_Func_DateTime>(new ENode_Func_WeekDay(std::move(argument)));
}

String ENode_Func_DayName::Name(int32_t number) const {
  return NameOf(kDayNames, 7, number);
}

ENode_Func_MonthName::ENode_Func_MonthName() {
  Describe("MonthName", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the full name of the month for Date.");
}
ENode_Func_MonthName::ENode_Func_MonthName(smart_ptr<I_ENode> arg1) : ENode_Func_DateText(std::move(arg1)) {
  Describe("MonthName", kFuncCat_DateTime, 1, 1, u"Date", u"Returns the full name of the month for Date.");
}

smart_ptr<ENode_Func_DateTime> ENode_Func_MonthName::MakeInner(smart_ptr<I_ENode> argument) const {
  return smart_ptr<ENode_Func_DateTime>(new ENode_Func_Month(std::move(argument)));
}

String ENode_Func_MonthName::Name(int32_t number) const {
  return NameOf(kMonthNames, 12, number);
}

ENode_Func_DateName::ENode_Func_DateName() {
  Describe("DateName", kFuncCat_DateTime, 2, 2, u"Date, DatePart",
           u"Returns the name of the date part of the given Date. If the value does not have a string name, "
           u"then an integer value is returned.");
}

smart_ptr<I_ENode> ENode_Func_DateName::Preprocess_alg(Environment* environment) {
  ENode_Func_DateText::Preprocess_alg(environment);
  String part;
  bool isLiteral = false;
  bool const named = ReadPartLiteral(get_Arg(2), part, isLiteral);
  if (!isLiteral) ThrowWrongParam("2");
  mInner = named ? MakeDatePartNode(0, smart_ptr<I_ENode>(get_Arg(1)), part) : nullptr;
  if (!mInner) ThrowWrongParam("2");
  mInner->InitSelfOnPreprocess(mFormatDatabase);
  return nullptr;
}

String ENode_Func_DateName::get_String(uint32_t record, int32_t maxLength) {
  if (!mInner) return Null(String());
  String text = mInner->get_String(record, maxLength);
  mIsNull = mInner->get_IsNull();
  return mIsNull ? String() : text;
}

ENode_Func_DatePart::ENode_Func_DatePart() {
  Describe("DatePart", kFuncCat_DateTime, 2, 2, u"Date, DatePart",
           u"Returns the integer value that is part of a given Date as specified by the parameter DatePart.");
}

ENode_Func_DatePart::ENode_Func_DatePart(ENode_Func_DatePart const& other)
    : I_Unknown(other), ENode_Func_DateTime(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneENode(mInner, other.mInner.get());
}

smart_ptr<I_ENode> ENode_Func_DatePart::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTime::Preprocess_alg(environment);
  CheckDateTimeArg(1);
  String part;
  bool isLiteral = false;
  bool const named = ReadPartLiteral(get_Arg(2), part, isLiteral);
  if (!isLiteral) ThrowWrongParam("2");
  mInner = named ? MakeDatePartNode(1, smart_ptr<I_ENode>(get_Arg(1)), part) : nullptr;
  if (!mInner) ThrowWrongParam("2");
  mInner->InitSelfOnPreprocess(mFormatDatabase);
  return nullptr;
}

int32_t ENode_Func_DatePart::get_Long(uint32_t record) {
  if (!mInner) return Null(0);
  int64_t const value = mInner->get_LLong(record);
  mIsNull = mInner->get_IsNull();
  return mIsNull ? 0 : static_cast<int32_t>(value);
}

smart_ptr<ENode_Func_DateTime> MakeDatePartNode(int32_t mode, smart_ptr<I_ENode> argument,
                                                String const& part) {
  auto is = [&part](char16_t const* name) { return part.compare(String(name)) == 0; };
  ENode_Func_DateTime* node = nullptr;
  if (is(u"second")) {
    node = new ENode_Func_Second(argument);
  } else if (is(u"minute")) {
    node = new ENode_Func_Minute(argument);
  } else if (is(u"hour")) {
    node = new ENode_Func_Hour(argument);
  } else if (is(u"day")) {
    node = new ENode_Func_DayOfMonth(argument);
  } else if (is(u"weekday")) {
    node = mode == 0 ? static_cast<ENode_Func_DateTime*>(new ENode_Func_DayName(argument))
                     : new ENode_Func_WeekDay(argument);
  } else if (is(u"dayofyear")) {
    node = new ENode_Func_DayOfYear(argument);
  } else if (is(u"week")) {
    node = new ENode_Func_Week(argument);
  } else if (is(u"quarter")) {
    node = new ENode_Func_Quarter(argument);
  } else if (is(u"month")) {
    node = mode == 0 ? static_cast<ENode_Func_DateTime*>(new ENode_Func_MonthName(argument))
                     : new ENode_Func_Month(argument);
  } else if (is(u"year")) {
    node = new ENode_Func_Year(argument);
  }
  return smart_ptr<ENode_Func_DateTime>(node);
}

}  // namespace tqr
