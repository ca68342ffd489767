// Date arithmetic: DATEADD adds units of a date part, DATEDIFF counts the
// units between two date-times (first minus second), DATEROUND and DATETRUNC
// move a date-time to a boundary through a calendar, DATETRUNC2 clears the
// fields below a unit. Part names are the lower-case names "second",
// "minute", "hour", "day", "weekday", "dayofyear", "week", "quarter",
// "month", "year", compared exactly.
//
// DATEADD and DATEROUND/DATETRUNC compute in a Gregorian calendar of the
// default time zone, so hours added across a daylight-saving change follow
// that zone's rules. DATETRUNC's steps are one level coarser than their
// names: "second" cuts to the minute, "day" to the first of the month,
// "month" to January 1 and "year" to the first year of the century; DATEROUND
// moves one step further, also from a value on a boundary.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/datetime/enode_func_datetime.h"
#include "zkernel/text/calendar/icu_calendar.h"

namespace tqr {

class ENode_Func_DateField;

class ENode_Func_Period_Add final : public ENode_Func_DateTimeResult {
 public:
  ENode_Func_Period_Add();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Period_Add(*this)); }

  // NULL for a NULL date or delta, or a result outside the calendar's range.
  // The millisecond is the argument's.
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATETIME; }
  // Argument 2 must be a string literal naming a part, argument 3 an INT:
  // ERR_METHOD_WRONG_PARAM_VALUE with "2" or "3".
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Opens the calendar.
  void InitSelfOnPreprocess(I_Database* database) override;

 private:
  ENode_Func_Period_Add(ENode_Func_Period_Add const& other);

  UCalendarPtr mCalendar;
  UCalendarDateFields mAddField = UCAL_DATE;
  int32_t mAddFactor = 1;
};

class ENode_Func_Period_Diff final : public ENode_Func_DateTime {
 public:
  enum EDiffUnit : uint8_t {
    kDiff_Second,
    kDiff_Minute,
    kDiff_Hour,
    kDiff_Day,
    kDiff_Week,
    kDiff_Quarter,
    kDiff_Month,
    kDiff_Year
  };

  ENode_Func_Period_Diff();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Period_Diff(*this)); }

  // Minutes, hours and weeks count a started unit: 61 seconds are 2 minutes,
  // -61 seconds -2.
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_INT; }
  // Arguments 1 and 2 must give dates, argument 3 must be a string literal
  // naming a unit (ERR_METHOD_WRONG_PARAM_VALUE with "3").
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Period_Diff(ENode_Func_Period_Diff const& other);

  EDiffUnit mDiffUnit = kDiff_Day;
  smart_ptr<ENode_Func_DateField> mStartDays;
  smart_ptr<ENode_Func_DateField> mEndDays;
  smart_ptr<ENode_Func_DateField> mStartSeconds;
  smart_ptr<ENode_Func_DateField> mEndSeconds;
};

// The stored parts of a constant date argument and the flags of what is fixed.
struct DateRoundState {
  bool mArgIsConstant = false;
  bool mUnitIsConstant = false;
  bool mArgIsNull = false;
  DateParts mDate;
  TimeParts mTime;
};

// DATEROUND (round) and DATETRUNC (truncate), one class told apart by its name.
class ENode_Func_DateRound final : public ENode_Func_DateTimeResult {
 public:
  explicit ENode_Func_DateRound(bool truncate = false);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DateRound(*this)); }

  // The millisecond is 0. ERR_METHOD_WRONG_PARAM_VALUE with "2" for a NULL
  // or unknown part, at the first evaluation whose date is not NULL.
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATETIME; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitSelfOnPreprocess(I_Database* database) override;
  // The catalogue makes both through one maker: the display name
  // "DateTrunc" makes the node truncate.
  void put_Description(FuncInfo const& description) override;

  bool get_IsTrunc() const { return mIsTrunc; }

 private:
  ENode_Func_DateRound(ENode_Func_DateRound const& other);

  bool mIsTrunc;
  UCalendarPtr mCalendar;
  int32_t mRoundUnit = -1;
  DateRoundState mState;
};

class ENode_Func_DateTrunc_Simple final : public ENode_Func_DateTimeResult {
 public:
  ENode_Func_DateTrunc_Simple();
  smart_ptr<I_Node> Clone() const override {
    return smart_ptr<I_Node>(new ENode_Func_DateTrunc_Simple(*this));
  }

  // Keeps the date and clears the fields below "second", "minute", "hour",
  // "day" (the time), "month" (day 1) or "year" (January 1); any other part
  // is ERR_METHOD_WRONG_PARAM_VALUE with "2".
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATETIME; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_DateTrunc_Simple(ENode_Func_DateTrunc_Simple const& other);

  int32_t mRoundUnit = -1;
  DateRoundState mState;
};

}  // namespace tqr
