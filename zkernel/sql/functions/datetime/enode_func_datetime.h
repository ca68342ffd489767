// The base of the date and time functions: the database whose date-time
// format reads argument texts and prints results, the reading of a date or
// time argument into its parts by the form the first argument has, and the
// text and value forms of DATE, TIME and DATETIME results.
//
// A DATE or TIME result is its packed 32-bit word through get_Long; a
// DATETIME result the packed 64-bit word through get_LLong (date in the high
// word). A NULL result is the number 0 or the empty text, with the null mark.
//
// The argument readers clear the null mark first and set it for a NULL or
// unreadable text argument; for a date, time or date-time argument they leave
// it clear, and the caller takes the argument's own null mark afterwards
// (the Read* helpers do both). A date whose year is 0 reads as 1900-01-01.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/functions/base/enode_func.h"
#include "zshared/foundation/enums/dt_format.h"
#include "zshared/values/datetime/datetime_text.h"

namespace tqr {

class I_Database;

// The parts of a date and of a time of day, as the readers give them.
struct DateParts {
  int32_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
};
struct TimeParts {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
};

// The packed words of parts (fields masked to their widths).
int32_t PackDate(DateParts const& date);
// Whether the packed date holds the year; a year beyond it (one a text may
// give) would be packed as another.
bool HoldsPackedYear(DateParts const& date);
uint32_t PackTime(TimeParts const& time);
int64_t PackDateTime(DateParts const& date, TimeParts const& time);

// The current value of a date or time node in the text of the format (the
// locale's when null), by the node's result type: a date-time, a date, a
// time, else the integer in decimal. At most `capacity` units and a zero
// unit; answers the end of the text, or null for NULL.
char16_t* FormatResultChars(I_ENode& node, DTFormat const* format, uint32_t record, char16_t* buffer,
                            int32_t capacity);
// The same as a string, empty for NULL; cut to maxLength when it is 0 or more.
String FormatResultString(I_ENode& node, DTFormat const* format, uint32_t record, int32_t maxLength);
// CopyString of a node whose natural getter is get_String: its text in at
// most `capacity` units and a zero unit; answers the end, or null for NULL.
char16_t* CopyStringResult(I_ENode& node, uint32_t record, char16_t* buffer, int32_t capacity);

class ENode_Func_DateTime : public ENode_Func {
 public:
  // How an argument's value is read, chosen by the first argument at preprocessing.
  enum EArgForm : uint8_t { kArgForm_Text = 0, kArgForm_Date = 1, kArgForm_Time = 2, kArgForm_DateTime = 3 };

  // The format of the statement's database; before preprocessing, of the
  // thread's current database. Null without a database.
  DTFormat const* get_DTFormat() const override;

  // get_Long with its sign; DATETIME classes replace it.
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // Fixed, at most 24 characters (a date-time with a negative year).
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  // The class's own type where it fixes one, else the arguments' promotion.
  ResultType CalcResultType() override;
  // kResult_NULL: the result type follows the arguments.
  virtual ResultType FixedResultType() const { return kResult_NULL; }
  int32_t CalcStringLength(uint32_t record) override;
  // A date or time value bound to the database's format; others as the base.
  smart_ptr<I_Value> get_Value() override;

  // The base's preprocessing, then InitSelfOnPreprocess with the
  // environment's database, else the thread's current one. Never replaced.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // Keeps the database, fixes the result type and chooses the argument form.
  // Overrides call it first, then prepare calendars and inner nodes.
  virtual void InitSelfOnPreprocess(I_Database* database);

  uint8_t get_ArgForm() const { return mArgForm; }
  I_Database* get_FormatDatabase() const { return mFormatDatabase; }

 protected:
  ENode_Func_DateTime();
  explicit ENode_Func_DateTime(smart_ptr<I_ENode> arg1);
  ENode_Func_DateTime(ENode_Func_DateTime const& other);

  // xMethodError ERR_METHOD_WRONG_PARAM_VALUE (display name, position) when
  // the argument cannot give a date or time. Nothing is evaluated.
  void CheckDateTimeArg(uint32_t position) const;
  // Preprocess_alg of a function whose arguments 1 to `last` must give a
  // date or time: the base's preprocessing, then CheckDateTimeArg of each.
  smart_ptr<I_ENode> PreprocessOverDateArg(Environment* environment, uint32_t last = 1);
  // ERR_METHOD_WRONG_PARAM_VALUE with the display name and `what`.
  [[noreturn]] void ThrowWrongParam(char const* what) const;

  void GetDateArg(uint32_t record, uint32_t position, DTFormat const* format, DateParts& date);
  void GetTimeArg(uint32_t record, uint32_t position, DTFormat const* format, TimeParts& time);
  void GetDateTimeArg(uint32_t record, uint32_t position, DTFormat const* format, DateParts& date,
                      TimeParts& time);

  // The readers with the node's format followed by the argument's own null
  // mark: false (with the null mark) when the value is NULL.
  bool ReadDate(uint32_t record, uint32_t position, DateParts& date);
  bool ReadTime(uint32_t record, uint32_t position, TimeParts& time);
  // The date and the time of one reading of the argument, so that a value
  // that changes between readings (the clock) cannot give the date of one
  // and the time of another. A text must hold a date; its time is optional.
  bool ReadDateAndTime(uint32_t record, uint32_t position, DateParts& date, TimeParts& time);

  uint8_t mArgForm = kArgForm_Text;
  // The forms of the arguments after the first, each chosen by its own node
  // as the first's is: a function over two dates (RAND_DATE) may be given a
  // date and a date-time, which one form would misread.
  std::vector<uint8_t> mLaterArgForms;
  // Borrowed: the database outlives its statements.
  I_Database* mFormatDatabase = nullptr;

 private:
  // The argument at `position` with the null mark cleared; null, with the
  // mark set, when there is none.
  I_ENode* ArgToRead(uint32_t position);
  // The argument's text, at most 24 units, and the format that parses it
  // (`format`, else the locale's); false, with the null mark, for NULL.
  bool ReadArgText(uint32_t record, uint32_t position, DTFormat const* format,
                   char16_t (&text)[kLongestDateTimeText + 1], DTFormat const*& used);
  // After a reader: takes the argument's own null mark; false for NULL.
  bool TakeArgNull(uint32_t position);
  // The form argument `position` is read in.
  uint8_t FormAt(uint32_t position) const;
};

// A DATETIME result: get_LLong is the natural getter; get_Long gives the
// time word, as the date-time constants do.
class ENode_Func_DateTimeResult : public ENode_Func_DateTime {
 public:
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override = 0;

 protected:
  ENode_Func_DateTimeResult() = default;
  ENode_Func_DateTimeResult(ENode_Func_DateTimeResult const& other) = default;
};

}  // namespace tqr
