// The functions that take one part out of a date or a time (SECOND, MINUTE,
// HOUR, DAY, WEEKDAY, DAYOFYEAR, WEEK, MONTH, QUARTER, YEAR), convert between
// times and seconds (TIME_TO_SEC, SEC_TO_TIME) and between dates and day
// numbers (TO_DAYS, FROM_DAYS), name weekdays and months in English (DAYNAME,
// MONTHNAME), and pick one of these by a part name (DATENAME, DATEPART).
//
// WEEKDAY, DAYOFYEAR and WEEK ask a Gregorian calendar of their own, opened
// at preprocessing in the default time zone, with weeks starting on Monday
// when the database's format says so, else on Sunday. WEEKDAY counts 1 for
// Sunday to 7 for Saturday whatever day starts the week.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/datetime/enode_func_datetime.h"
#include "zkernel/text/calendar/icu_calendar.h"

namespace tqr {

// A Gregorian calendar in the default time zone for the system locale, the
// first week of a year holding at least one day, weeks from Monday when the
// format's week-start flag is set, else from Sunday. xInternalError
// ERR_INTERNAL_ERROR naming `where` when ICU cannot open one.
UCalendarPtr OpenDateFunctionCalendar(DTFormat const* format, char const* where);

// Whether the format's weeks start on Monday (its week-start word is not 0).
bool WeeksStartOnMonday(DTFormat const* format);

// The date of a day number as TO_DAYS counts them, in any year.
DateParts DateFromDayNumber(int64_t dayNumber);

// An INT part of argument 1, read as a date or (`readsTime`) as a time.
class ENode_Func_DateField : public ENode_Func_DateTime {
 public:
  // NULL for a NULL or unreadable argument.
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_INT; }
  // The base's, then argument 1 must give a date or time.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // Argument 1 read as a date (with its null mark): what DATEDIFF asks of
  // its day-number nodes for the years and months.
  bool ReadArgumentDate(uint32_t record, DateParts& date) { return ReadDate(record, 1, date); }

 protected:
  explicit ENode_Func_DateField(bool readsTime) : mReadsTime(readsTime) {}
  ENode_Func_DateField(bool readsTime, smart_ptr<I_ENode> arg1)
      : ENode_Func_DateTime(std::move(arg1)), mReadsTime(readsTime) {}
  ENode_Func_DateField(ENode_Func_DateField const& other) = default;

  // The part; `isNull` set makes the result NULL.
  virtual int32_t Compute(DateParts const& date, TimeParts const& time, bool& isNull) = 0;

 private:
  bool mReadsTime;
};

#define ZQ_DATE_FIELD_CLASS(Class)                                                           \
  class Class final : public ENode_Func_DateField {                                          \
   public:                                                                                   \
    Class();                                                                                 \
    explicit Class(smart_ptr<I_ENode> arg1);                                                 \
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Class(*this)); } \
                                                                                             \
   protected:                                                                                \
    int32_t Compute(DateParts const& date, TimeParts const& time, bool& isNull) override;    \
                                                                                             \
   private:                                                                                  \
    Class(Class const& other) = default;                                                     \
    void Init();                                                                             \
  };

ZQ_DATE_FIELD_CLASS(ENode_Func_Second)
ZQ_DATE_FIELD_CLASS(ENode_Func_Minute)
ZQ_DATE_FIELD_CLASS(ENode_Func_Hour)
// Hours, minutes and seconds in seconds; the millisecond is ignored.
ZQ_DATE_FIELD_CLASS(ENode_Func_Time_To_Sek)
ZQ_DATE_FIELD_CLASS(ENode_Func_DayOfMonth)
ZQ_DATE_FIELD_CLASS(ENode_Func_Month)
ZQ_DATE_FIELD_CLASS(ENode_Func_Quarter)
ZQ_DATE_FIELD_CLASS(ENode_Func_Year)
// GetDayNumber of the date.
ZQ_DATE_FIELD_CLASS(ENode_Func_To_Days)

#undef ZQ_DATE_FIELD_CLASS

// A field of the calendar set to the date of argument 1; NULL when ICU fails.
class ENode_Func_CalendarField : public ENode_Func_DateField {
 public:
  // Opens the calendar (again: a copy or a second preprocessing gets its own).
  void InitSelfOnPreprocess(I_Database* database) override;

 protected:
  ENode_Func_CalendarField(UCalendarDateFields field, char const* where)
      : ENode_Func_DateField(false), mField(field), mWhere(where) {}
  ENode_Func_CalendarField(UCalendarDateFields field, char const* where, smart_ptr<I_ENode> arg1)
      : ENode_Func_DateField(false, std::move(arg1)), mField(field), mWhere(where) {}
  // The copy opens its calendar when it is preprocessed.
  ENode_Func_CalendarField(ENode_Func_CalendarField const& other)
      : I_Unknown(other), ENode_Func_DateField(other), mField(other.mField), mWhere(other.mWhere) {}

  int32_t Compute(DateParts const& date, TimeParts const& time, bool& isNull) override;

  UCalendarPtr mCalendar;

 private:
  UCalendarDateFields mField;
  char const* mWhere;
};

class ENode_Func_WeekDay final : public ENode_Func_CalendarField {
 public:
  ENode_Func_WeekDay();
  explicit ENode_Func_WeekDay(smart_ptr<I_ENode> arg1);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_WeekDay(*this)); }

 private:
  ENode_Func_WeekDay(ENode_Func_WeekDay const& other) = default;
};

class ENode_Func_DayOfYear final : public ENode_Func_CalendarField {
 public:
  ENode_Func_DayOfYear();
  explicit ENode_Func_DayOfYear(smart_ptr<I_ENode> arg1);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DayOfYear(*this)); }

 private:
  ENode_Func_DayOfYear(ENode_Func_DayOfYear const& other) = default;
};

// WEEK(date [, first weekday 0 Sunday .. 6 Saturday [, minimal days in the
// first week]]): the optional arguments are read once, at preprocessing, and
// override the database's week start for the node's life.
class ENode_Func_Week final : public ENode_Func_CalendarField {
 public:
  ENode_Func_Week();
  explicit ENode_Func_Week(smart_ptr<I_ENode> arg1);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Week(*this)); }

  // ERR_METHOD_WRONG_PARAM_VALUE ("Week", the value) for a first weekday
  // outside 0 to 6.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Week(ENode_Func_Week const& other) = default;
};

// SEC_TO_TIME(seconds): the time of day; NULL outside 0 to 86399.
class ENode_Func_Sec_To_Time final : public ENode_Func_DateTime {
 public:
  ENode_Func_Sec_To_Time();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Sec_To_Time(*this)); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_TIME; }
  // Argument 1 must be an INT: ERR_METHOD_WRONG_PARAM_VALUE with "1".
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Sec_To_Time(ENode_Func_Sec_To_Time const& other) = default;
};

// FROM_DAYS(day number): the date; NULL outside 366 to 3652499.
class ENode_Func_From_Days final : public ENode_Func_DateTime {
 public:
  ENode_Func_From_Days();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_From_Days(*this)); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATE; }
  // Argument 1 must be an INT: ERR_METHOD_WRONG_PARAM_VALUE with "1".
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_From_Days(ENode_Func_From_Days const& other) = default;
};

// A STRING result computed by an inner date node over the same argument: the
// text of the inner node's number, or the name it stands for.
class ENode_Func_DateText : public ENode_Func_DateTime {
 public:
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // The number the text starts with (a name reads as 0).
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_STRING; }
  ENode_Func_DateTime* get_InnerNode() const { return mInner.get(); }
  // Argument 1 must give a date or time.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Makes the inner node over argument 1 where the function has a fixed one.
  void InitSelfOnPreprocess(I_Database* database) override;

 protected:
  ENode_Func_DateText() = default;
  explicit ENode_Func_DateText(smart_ptr<I_ENode> arg1) : ENode_Func_DateTime(std::move(arg1)) {}
  // The inner node is cloned with the tree, so the copy owns one of its own.
  ENode_Func_DateText(ENode_Func_DateText const& other);

  // The text of the inner node's value `number`.
  virtual String Name(int32_t number) const;
  // The fixed inner node over `argument`; null where the function chooses
  // its inner node while preprocessing.
  virtual smart_ptr<ENode_Func_DateTime> MakeInner(smart_ptr<I_ENode> /*argument*/) const { return nullptr; }

  smart_ptr<ENode_Func_DateTime> mInner;
};

class ENode_Func_DayName final : public ENode_Func_DateText {
 public:
  ENode_Func_DayName();
  explicit ENode_Func_DayName(smart_ptr<I_ENode> arg1);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DayName(*this)); }

 protected:
  String Name(int32_t number) const override;
  // Its WEEKDAY node over argument 1.
  smart_ptr<ENode_Func_DateTime> MakeInner(smart_ptr<I_ENode> argument) const override;

 private:
  ENode_Func_DayName(ENode_Func_DayName const& other) = default;
};

class ENode_Func_MonthName final : public ENode_Func_DateText {
 public:
  ENode_Func_MonthName();
  explicit ENode_Func_MonthName(smart_ptr<I_ENode> arg1);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_MonthName(*this)); }

 protected:
  String Name(int32_t number) const override;
  // Its MONTH node over argument 1.
  smart_ptr<ENode_Func_DateTime> MakeInner(smart_ptr<I_ENode> argument) const override;

 private:
  ENode_Func_MonthName(ENode_Func_MonthName const& other) = default;
};

// DATENAME(date, 'part'): the name of the part where it has one (weekday,
// month), else its number as text. The part is a string literal, read once.
class ENode_Func_DateName final : public ENode_Func_DateText {
 public:
  ENode_Func_DateName();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DateName(*this)); }
  // ERR_METHOD_WRONG_PARAM_VALUE with "2" for a part that is not a literal
  // naming a part.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The inner node's text: a name, or a number in decimal.
  String get_String(uint32_t record, int32_t maxLength) override;

 private:
  ENode_Func_DateName(ENode_Func_DateName const& other) = default;
};

// DATEPART(date, 'part'): the number of the part.
class ENode_Func_DatePart final : public ENode_Func_DateTime {
 public:
  ENode_Func_DatePart();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DatePart(*this)); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_INT; }
  // ERR_METHOD_WRONG_PARAM_VALUE with "2" for a part that is not a literal
  // naming a part.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ENode_Func_DateTime* get_InnerNode() const { return mInner.get(); }

 private:
  ENode_Func_DatePart(ENode_Func_DatePart const& other);

  smart_ptr<ENode_Func_DateTime> mInner;
};

// The node of a part name over the argument (shared): mode 0 prefers names
// (DATENAME: DayName for "weekday", MonthName for "month"), mode 1 numbers
// (DATEPART). Names are lower case and compared exactly; null for any other.
smart_ptr<ENode_Func_DateTime> MakeDatePartNode(int32_t mode, smart_ptr<I_ENode> argument,
                                                String const& part);

}  // namespace tqr
