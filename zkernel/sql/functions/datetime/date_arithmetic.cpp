#include "zkernel/sql/functions/datetime/date_arithmetic.h"

#include <algorithm>
#include <limits>

#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/functions/datetime/date_parts.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// The text of a string-literal argument: false when the argument is no
// literal or its text is NULL.
bool ReadLiteralPart(I_ENode* argument, String& text) {
  if (argument == nullptr || argument->get_NodeType() != kENode_StringConst) return false;
  text = argument->get_String(0, -1);
  return !argument->get_IsNull();
}

bool Is(String const& text, char16_t const* name) {
  return text.compare(String(name)) == 0;
}

// The index of the part name in the list of parts; -1 for any other text.
constexpr char16_t const* kPartNames[] = {u"second",    u"minute", u"hour",    u"day",   u"weekday",
                                          u"dayofyear", u"week",   u"quarter", u"month", u"year"};
enum EPart : int32_t {
  kPart_Second,
  kPart_Minute,
  kPart_Hour,
  kPart_Day,
  kPart_WeekDay,
  kPart_DayOfYear,
  kPart_Week,
  kPart_Quarter,
  kPart_Month,
  kPart_Year
};

int32_t FindPart(String const& text) {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kPartNames)); ++i)
    if (Is(text, kPartNames[i])) return i;
  return -1;
}

// A count of seconds or days in whole units, a started unit counting whole
// (away from zero).
int64_t StartedUnits(int64_t amount, int64_t unit) {
  int64_t quotient = amount / unit;
  if (amount % unit != 0) quotient += amount >= 0 ? 1 : -1;
  return quotient;
}

void ClearTime(UCalendar* calendar) {
  ucal_set(calendar, UCAL_HOUR_OF_DAY, 0);
  ucal_set(calendar, UCAL_MINUTE, 0);
  ucal_set(calendar, UCAL_SECOND, 0);
}

// Moves the calendar to the boundary of the part (DATETRUNC), or one step
// past it (DATEROUND).
void ApplyRoundStep(UCalendar* calendar, int32_t part, bool truncate, bool weeksFromMonday,
                    UErrorCode* status) {
  switch (part) {
    case kPart_Second:
      if (!truncate) ucal_add(calendar, UCAL_MINUTE, 1, status);
      ucal_set(calendar, UCAL_SECOND, 0);
      return;
    case kPart_Minute:
      if (!truncate) ucal_add(calendar, UCAL_HOUR_OF_DAY, 1, status);
      ucal_set(calendar, UCAL_MINUTE, 0);
      ucal_set(calendar, UCAL_SECOND, 0);
      return;
    case kPart_Hour:
      if (!truncate) ucal_add(calendar, UCAL_DATE, 1, status);
      ClearTime(calendar);
      return;
    case kPart_Day:
      ucal_add(calendar, UCAL_DATE, 1 - ucal_get(calendar, UCAL_DATE, status), status);
      if (!truncate) ucal_add(calendar, UCAL_MONTH, 1, status);
      ClearTime(calendar);
      return;
    case kPart_WeekDay: {
      int32_t const weekday = ucal_get(calendar, UCAL_DAY_OF_WEEK, status);
      int32_t const first = weeksFromMonday ? UCAL_MONDAY : UCAL_SUNDAY;
      ucal_add(calendar, UCAL_DATE, -((weekday - first + 7) % 7), status);
      if (!truncate) ucal_add(calendar, UCAL_WEEK_OF_YEAR, 1, status);
      ClearTime(calendar);
      return;
    }
    case kPart_Week:
      ucal_add(calendar, UCAL_WEEK_OF_YEAR, -ucal_get(calendar, UCAL_WEEK_OF_YEAR, status), status);
      if (!truncate) ucal_add(calendar, UCAL_WEEK_OF_YEAR, 1, status);
      ClearTime(calendar);
      return;
    case kPart_Quarter:
    case kPart_DayOfYear:
    case kPart_Month:
      ucal_add(calendar, UCAL_DATE, 1 - ucal_get(calendar, UCAL_DAY_OF_YEAR, status), status);
      if (!truncate) ucal_add(calendar, UCAL_YEAR, 1, status);
      ClearTime(calendar);
      return;
    default: {
      // The extended year, so that years before 1 count the same way.
      int32_t const year = ucal_get(calendar, UCAL_EXTENDED_YEAR, status);
      ucal_set(calendar, UCAL_MONTH, UCAL_JANUARY);
      ucal_set(calendar, UCAL_DATE, 1);
      ucal_set(calendar, UCAL_EXTENDED_YEAR, year / 100 * 100 + (truncate ? 0 : 100));
      ClearTime(calendar);
      return;
    }
  }
}

// The unit of argument 2, chosen again unless it is constant; -1 for a NULL
// or unknown text.
int32_t ChooseUnit(I_ENode* argument, uint32_t record, int32_t& stored, bool& isConstant,
                   int32_t (*find)(String const&)) {
  if (isConstant) return stored;
  if (argument == nullptr) return -1;
  String const text = argument->get_String(record, -1);
  int32_t const unit = argument->get_IsNull() ? -1 : find(text);
  if (unit >= 0 && argument->get_Stability() == kStability_Constant) {
    stored = unit;
    isConstant = true;
  }
  return unit;
}

// The farthest an amount can move a date that stays within the packed
// years: their span in seconds, the smallest unit. Any amount beyond it
// leaves them whatever the unit.
constexpr int64_t kFarthestReach = (int64_t{kHighestPackedYear} - kLowestPackedYear + 1) * 366 * 86400;

// Adds an amount of any size in steps of at most 32 bits, all the calendar
// takes at once. Seconds and minutes move elapsed time, as hours do, so
// their whole hours move as hours: a few dozen steps reach any packed year.
void AddToCalendar(UCalendar* calendar, UCalendarDateFields field, int64_t amount, UErrorCode* status) {
  constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();
  int64_t const perHour = field == UCAL_SECOND ? 3600 : field == UCAL_MINUTE ? 60 : 0;
  if (perHour != 0 && (amount < kLowest || amount > kHighest)) {
    AddToCalendar(calendar, UCAL_HOUR_OF_DAY, amount / perHour, status);
    amount %= perHour;
  }
  do {
    int64_t const step = std::clamp(amount, kLowest, kHighest);
    ucal_add(calendar, field, static_cast<int32_t>(step), status);
    amount -= step;
  } while (amount != 0 && U_SUCCESS(*status));
}

int32_t FindTruncUnit(String const& text) {
  static constexpr char16_t const* kUnits[] = {u"second", u"minute", u"hour", u"day", u"month", u"year"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kUnits)); ++i)
    if (Is(text, kUnits[i])) return i;
  return -1;
}

}  // namespace

// ---- DATEADD

ENode_Func_Period_Add::ENode_Func_Period_Add() {
  Describe(
      "Period_Add", kFuncCat_DateTime, 3, 3, u"Date, DatePart, Delta",
      u"These functions perform date arithmetic. Date is a value specifing the starting date. DatePart is "
      u"a value specifying the interval to be added or subtracted from the starting date.");
}

ENode_Func_Period_Add::ENode_Func_Period_Add(ENode_Func_Period_Add const& other)
    : I_Unknown(other),
      ENode_Func_DateTimeResult(other),
      mAddField(other.mAddField),
      mAddFactor(other.mAddFactor) {}

void ENode_Func_Period_Add::InitSelfOnPreprocess(I_Database* database) {
  ENode_Func_DateTimeResult::InitSelfOnPreprocess(database);
  mCalendar = OpenDateFunctionCalendar(get_DTFormat(), "tqr::ENode_Func_Period_Add::InitSelfOnPreprocess");
}

smart_ptr<I_ENode> ENode_Func_Period_Add::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTimeResult::Preprocess_alg(environment);
  CheckDateTimeArg(1);
  I_ENode* const partNode = get_Arg(2);
  if (partNode == nullptr || partNode->get_NodeType() != kENode_StringConst) ThrowWrongParam("2");
  if (get_Arg(3) == nullptr || get_Arg(3)->get_ResultType() != kResult_INT) ThrowWrongParam("3");
  String part;
  if (!ReadLiteralPart(partNode, part)) ThrowWrongParam("2");
  mAddFactor = 1;
  switch (FindPart(part)) {
    case kPart_Second:
      mAddField = UCAL_SECOND;
      break;
    case kPart_Minute:
      mAddField = UCAL_MINUTE;
      break;
    case kPart_Hour:
      mAddField = UCAL_HOUR_OF_DAY;
      break;
    case kPart_Day:
    case kPart_WeekDay:
    case kPart_DayOfYear:
      mAddField = UCAL_DATE;
      break;
    case kPart_Week:
      mAddField = UCAL_WEEK_OF_YEAR;
      break;
    case kPart_Quarter:
      mAddField = UCAL_MONTH;
      mAddFactor = 3;
      break;
    case kPart_Month:
      mAddField = UCAL_MONTH;
      break;
    case kPart_Year:
      mAddField = UCAL_YEAR;
      break;
    default:
      ThrowWrongParam("2");
  }
  return nullptr;
}

int64_t ENode_Func_Period_Add::get_LLong(uint32_t record) {
  I_ENode* const deltaNode = get_Arg(3);
  if (deltaNode == nullptr) return Null(0);
  int64_t const delta = deltaNode->get_LLong(record);
  if (deltaNode->get_IsNull()) return Null(0);
  DateParts date;
  TimeParts time;
  if (!ReadDateAndTime(record, 1, date, time)) return 0;
  if (!HoldsPackedYear(date)) return Null(0);
  // An unsigned amount above 2^63 - 1 reads negative, and lies beyond any
  // reach as well.
  if (delta < -kFarthestReach || delta > kFarthestReach || (delta < 0 && IsUnsigned64(*deltaNode)))
    return Null(0);
  int64_t const amount = delta * mAddFactor;
  // Months and years that lead beyond the packed years give NULL, where the
  // calendar's own count of them would wrap into another year.
  if (mAddField == UCAL_MONTH || mAddField == UCAL_YEAR) {
    int64_t const months = mAddField == UCAL_MONTH ? date.month - 1 + amount : date.month - 1;
    int64_t const years = mAddField == UCAL_YEAR ? amount : (months >= 0 ? months : months - 11) / 12;
    int64_t const year = date.year + years;
    if (year < kLowestPackedYear || year > kHighestPackedYear) return Null(0);
  }
  if (!mCalendar)
    mCalendar = OpenDateFunctionCalendar(get_DTFormat(), "tqr::ENode_Func_Period_Add::InitSelfOnPreprocess");
  UErrorCode status = U_ZERO_ERROR;
  SetCalendarDateTime(mCalendar.get(),
                      DateTimeEncoded{PackDateTime(date, TimeParts{time.hour, time.minute, time.second, 0})},
                      &status);
  if (U_FAILURE(status)) return Null(0);
  // A step the calendar refused would leave the date short of the amount.
  AddToCalendar(mCalendar.get(), mAddField, amount, &status);
  if (U_FAILURE(status)) return Null(0);
  DateTimeEncoded const result = GetCalendarDateTime(mCalendar.get(), &status);
  if (U_FAILURE(status)) return Null(0);
  mIsNull = false;
  return result.encoded | (time.millisecond & 0x7FFF);
}

// ---- DATEDIFF

ENode_Func_Period_Diff::ENode_Func_Period_Diff() {
  Describe("Period_Diff", kFuncCat_DateTime, 3, 3, u"StartDate, EndDate, DatePart",
           u"Returns the difference in the DatePart of the dates StartDate and EndDate.");
}

ENode_Func_Period_Diff::ENode_Func_Period_Diff(ENode_Func_Period_Diff const& other)
    : I_Unknown(other), ENode_Func_DateTime(other), mDiffUnit(other.mDiffUnit) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneENode(mStartDays, other.mStartDays.get());
  registries.CloneENode(mEndDays, other.mEndDays.get());
  registries.CloneENode(mStartSeconds, other.mStartSeconds.get());
  registries.CloneENode(mEndSeconds, other.mEndSeconds.get());
}

smart_ptr<I_ENode> ENode_Func_Period_Diff::Preprocess_alg(Environment* environment) {
  PreprocessOverDateArg(environment, 2);
  String part;
  if (!ReadLiteralPart(get_Arg(3), part)) ThrowWrongParam("3");
  switch (FindPart(part)) {
    case kPart_Second:
      mDiffUnit = kDiff_Second;
      break;
    case kPart_Minute:
      mDiffUnit = kDiff_Minute;
      break;
    case kPart_Hour:
      mDiffUnit = kDiff_Hour;
      break;
    case kPart_Day:
    case kPart_WeekDay:
    case kPart_DayOfYear:
      mDiffUnit = kDiff_Day;
      break;
    case kPart_Week:
      mDiffUnit = kDiff_Week;
      break;
    case kPart_Quarter:
      mDiffUnit = kDiff_Quarter;
      break;
    case kPart_Month:
      mDiffUnit = kDiff_Month;
      break;
    case kPart_Year:
      mDiffUnit = kDiff_Year;
      break;
    default:
      ThrowWrongParam("3");
  }
  smart_ptr<I_ENode> const start(get_Arg(1));
  smart_ptr<I_ENode> const end(get_Arg(2));
  mStartDays = new ENode_Func_To_Days(start);
  mEndDays = new ENode_Func_To_Days(end);
  mStartSeconds = new ENode_Func_Time_To_Sek(start);
  mEndSeconds = new ENode_Func_Time_To_Sek(end);
  for (ENode_Func_DateField* inner :
       {mStartDays.get(), mEndDays.get(), mStartSeconds.get(), mEndSeconds.get()})
    inner->InitSelfOnPreprocess(mFormatDatabase);
  return nullptr;
}

int64_t ENode_Func_Period_Diff::get_LLong(uint32_t record) {
  if (!mStartDays) return Null(0);
  int64_t const startDays = mStartDays->get_LLong(record);
  if (mStartDays->get_IsNull()) return Null(0);
  int64_t const endDays = mEndDays->get_LLong(record);
  if (mEndDays->get_IsNull()) return Null(0);
  int64_t const days = startDays - endDays;
  switch (mDiffUnit) {
    case kDiff_Day:
      break;
    case kDiff_Week:
      mIsNull = false;
      return StartedUnits(days, 7);
    case kDiff_Second:
    case kDiff_Minute:
    case kDiff_Hour: {
      int64_t const startSeconds = mStartSeconds->get_LLong(record);
      if (mStartSeconds->get_IsNull()) return Null(0);
      int64_t const endSeconds = mEndSeconds->get_LLong(record);
      if (mEndSeconds->get_IsNull()) return Null(0);
      int64_t const seconds = days * 86400 + startSeconds - endSeconds;
      mIsNull = false;
      if (mDiffUnit == kDiff_Second) return seconds;
      return StartedUnits(seconds, mDiffUnit == kDiff_Minute ? 60 : 3600);
    }
    default: {
      DateParts start;
      DateParts end;
      if (!mStartDays->ReadArgumentDate(record, start) || !mEndDays->ReadArgumentDate(record, end))
        return Null(0);
      int64_t const years = static_cast<int64_t>(start.year) - end.year;
      int64_t const months = static_cast<int64_t>(start.month) - end.month;
      mIsNull = false;
      if (mDiffUnit == kDiff_Year) return years;
      if (mDiffUnit == kDiff_Month) return 12 * years + months;
      return months / 3 + 4 * years;
    }
  }
  mIsNull = false;
  return days;
}

int32_t ENode_Func_Period_Diff::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

// ---- DATEROUND and DATETRUNC

namespace {
constexpr char16_t const* kRoundHelp = u"Rounds the Date to the nearest following DatePart.";
constexpr char16_t const* kTruncHelp = u"Truncates the date to the nearest leading DatePart.";
}  // namespace

ENode_Func_DateRound::ENode_Func_DateRound(bool truncate) : mIsTrunc(truncate) {
  Describe(truncate ? "DateTrunc" : "DateRound", kFuncCat_DateTime, 2, 2, u"Date, DatePart",
           truncate ? kTruncHelp : kRoundHelp);
}

// The copy reads its arguments again and opens its own calendar.
ENode_Func_DateRound::ENode_Func_DateRound(ENode_Func_DateRound const& other)
    : I_Unknown(other), ENode_Func_DateTimeResult(other), mIsTrunc(other.mIsTrunc) {}

void ENode_Func_DateRound::put_Description(FuncInfo const& description) {
  ENode_Func_DateTimeResult::put_Description(description);
  mIsTrunc = description.mName == "DateTrunc";
}

smart_ptr<I_ENode> ENode_Func_DateRound::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTimeResult::Preprocess_alg(environment);
  CheckDateTimeArg(1);
  mState = DateRoundState{};
  mRoundUnit = -1;
  return nullptr;
}

void ENode_Func_DateRound::InitSelfOnPreprocess(I_Database* database) {
  ENode_Func_DateTimeResult::InitSelfOnPreprocess(database);
  mCalendar = OpenDateFunctionCalendar(get_DTFormat(), "tqr::ENode_Func_DateRound::InitSelfOnPreprocess");
}

namespace {

// Argument 1's parts, read once when it is constant. False for NULL.
template <class Reader>
bool ReadStoredArgument(I_ENode* argument, DateRoundState& state, DateParts& date, TimeParts& time,
                        Reader read) {
  if (state.mArgIsConstant) {
    date = state.mDate;
    time = state.mTime;
    return !state.mArgIsNull;
  }
  bool const present = read(date, time);
  if (argument != nullptr && argument->get_Stability() == kStability_Constant) {
    state.mArgIsConstant = true;
    state.mArgIsNull = !present;
    state.mDate = date;
    state.mTime = time;
  }
  return present;
}

}  // namespace

int64_t ENode_Func_DateRound::get_LLong(uint32_t record) {
  DateParts date;
  TimeParts time;
  bool const present = ReadStoredArgument(get_Arg(1), mState, date, time, [&](DateParts& d, TimeParts& t) {
    return ReadDateAndTime(record, 1, d, t);
  });
  if (!present) return Null(0);
  int32_t const part = ChooseUnit(get_Arg(2), record, mRoundUnit, mState.mUnitIsConstant, &FindPart);
  if (part < 0) ThrowWrongParam("2");
  if (!HoldsPackedYear(date)) return Null(0);
  if (!mCalendar)
    mCalendar = OpenDateFunctionCalendar(get_DTFormat(), "tqr::ENode_Func_DateRound::InitSelfOnPreprocess");
  UErrorCode status = U_ZERO_ERROR;
  SetCalendarDateTime(mCalendar.get(), DateTimeEncoded{PackDateTime(date, time)}, &status);
  ApplyRoundStep(mCalendar.get(), part, mIsTrunc, WeeksStartOnMonday(get_DTFormat()), &status);
  DateTimeEncoded const result = GetCalendarDateTime(mCalendar.get(), &status);
  if (U_FAILURE(status)) return Null(0);
  mIsNull = false;
  return result.encoded;
}

// ---- DATETRUNC2

ENode_Func_DateTrunc_Simple::ENode_Func_DateTrunc_Simple() {
  Describe("DateTrunc2", kFuncCat_DateTime, 2, 2, u"Date, DatePart",
           u"Truncates the date to the nearest DatePart.");
}

ENode_Func_DateTrunc_Simple::ENode_Func_DateTrunc_Simple(ENode_Func_DateTrunc_Simple const& other)
    : I_Unknown(other), ENode_Func_DateTimeResult(other) {}

smart_ptr<I_ENode> ENode_Func_DateTrunc_Simple::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTimeResult::Preprocess_alg(environment);
  CheckDateTimeArg(1);
  mState = DateRoundState{};
  mRoundUnit = -1;
  return nullptr;
}

int64_t ENode_Func_DateTrunc_Simple::get_LLong(uint32_t record) {
  DateParts date;
  TimeParts time;
  bool const present = ReadStoredArgument(get_Arg(1), mState, date, time, [&](DateParts& d, TimeParts& t) {
    return ReadDateAndTime(record, 1, d, t);
  });
  if (!present) return Null(0);
  int32_t const unit = ChooseUnit(get_Arg(2), record, mRoundUnit, mState.mUnitIsConstant, &FindTruncUnit);
  if (unit < 0) ThrowWrongParam("2");
  if (!HoldsPackedYear(date)) return Null(0);
  switch (unit) {
    case 0:
      time.millisecond = 0;
      break;
    case 1:
      time.second = time.millisecond = 0;
      break;
    case 2:
      time.minute = time.second = time.millisecond = 0;
      break;
    case 3:
      time = TimeParts{};
      break;
    case 4:
      date.day = 1;
      time = TimeParts{};
      break;
    default:
      date.month = date.day = 1;
      time = TimeParts{};
      break;
  }
  mIsNull = false;
  return PackDateTime(date, time);
}

}  // namespace tqr
