#include "zkernel/sql/functions/datetime/enode_func_datetime.h"

#include <algorithm>
#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zkernel/text/patterns/date_time_text.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/calendar.h"
#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_text.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/datetime_text.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/time/i_value_time.h"
#include "zshared/values/time/time_text.h"

namespace tqr {

namespace {

constexpr int32_t kMaxDateTimeText = kLongestDateTimeText;

DTFormat const& LocaleFormat() {
  static DTFormat const kFormat = MakeLocaleDTFormat();
  return kFormat;
}

// The argument form a result type gives; `current` for the others.
uint8_t FormOfResult(I_ENode::ResultType type, uint8_t current) {
  switch (type) {
    case I_ENode::kResult_STRING:
      return ENode_Func_DateTime::kArgForm_Text;
    case I_ENode::kResult_DATE:
      return ENode_Func_DateTime::kArgForm_Date;
    case I_ENode::kResult_TIME:
      return ENode_Func_DateTime::kArgForm_Time;
    case I_ENode::kResult_DATETIME:
      return ENode_Func_DateTime::kArgForm_DateTime;
    default:
      return current;
  }
}

bool IsCalendarResult(I_ENode::ResultType type) {
  return type == I_ENode::kResult_DATE || type == I_ENode::kResult_TIME || type == I_ENode::kResult_DATETIME;
}

// The form an argument's node gives; `current` for the nodes that give none.
uint8_t FormOfArgument(I_ENode& argument, uint8_t current) {
  switch (argument.get_NodeType()) {
    case kENode_Function: {
      // A field pointed at through a link answers as the field it reaches.
      auto* const pointed =
          dynamic_cast<ENode_Func*>(&argument) ? nullptr : dynamic_cast<ENode_Pointed_Field*>(&argument);
      I_ENode* const target = pointed ? pointed->get_TargetNode() : nullptr;
      return FormOfResult((target ? *target : argument).get_ResultType(), current);
    }
    case kENode_FieldRef:
      if (I_Field* const field = argument.get_Field()) {
        switch (field->get_Type()) {
          case kTypeDate:
            return ENode_Func_DateTime::kArgForm_Date;
          case kTypeTime:
            return ENode_Func_DateTime::kArgForm_Time;
          case kTypeDateTime:
            return ENode_Func_DateTime::kArgForm_DateTime;
          default:
            break;
        }
      }
      return current;
    case kENode_IntConst:
      return FormOfResult(argument.get_ResultType(), current);
    default:
      // Any other node that answers with a packed date or time (a qualified
      // field, a variable) is read as one: its text may be in another format.
      return IsCalendarResult(argument.get_ResultType()) ? FormOfResult(argument.get_ResultType(), current)
                                                         : current;
  }
}

// Whether a date read from a text is the empty one or a day the calendar
// has, and a time one the clock has: the day and time checks a CAST of the
// text makes, so that an impossible one is unreadable here as it is refused
// there. A year beyond the packed dates' is still one to count days in.
bool IsPossible(DateParts const& date) {
  return (date.year == 0 && date.month == 0 && date.day == 0) ||
         IsCalendarDay(date.year, date.month, date.day);
}
bool IsPossible(TimeParts const& time) {
  return time.hour <= 24 && time.minute <= 59 && time.second <= 59 && time.millisecond <= 999;
}

// A date of year 0 stands for no date: the functions read it as 1900-01-01.
void CompleteYear(DateParts& date) {
  if (date.year == 0) date = DateParts{1900, 1, 1};
}

DateParts SplitDate(int32_t packed) {
  DateEncoded const date{packed};
  DateParts parts{date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day())};
  CompleteYear(parts);
  return parts;
}

TimeParts SplitTime(uint32_t packed) {
  TimeEncoded const time{packed};
  return TimeParts{static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                   static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond())};
}

// The text of the node's current value into `text` (kMaxDateTimeText + 1
// units at least); its length, or -1 for NULL.
int32_t RenderResult(I_ENode& node, DTFormat const& format, uint32_t record, char16_t* text) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_DATETIME: {
      int64_t const packed = node.get_LLong(record);
      if (node.get_IsNull()) return -1;
      return Convert_datetime_str_fast(DateTimeEncoded{packed}, format.DateFormat, format.DateSep,
                                       format.TimeSep, text);
    }
    case I_ENode::kResult_DATE: {
      int32_t const packed = node.get_Long(record);
      if (node.get_IsNull()) return -1;
      return Convert_date_str_fast(DateEncoded{packed}, format.DateFormat, format.DateSep, text);
    }
    case I_ENode::kResult_TIME: {
      uint32_t const packed = static_cast<uint32_t>(node.get_Long(record));
      if (node.get_IsNull()) return -1;
      return Convert_time_str_uu_fast(TimeEncoded{packed}, format.TimeSep, text);
    }
    default: {
      int64_t const number = node.get_LLong(record);
      if (node.get_IsNull()) return -1;
      return static_cast<int32_t>(u_lltou(number, text) - text);
    }
  }
}

}  // namespace

int32_t PackDate(DateParts const& date) {
  return DateEncoded::Make(date.year, date.month, date.day).encoded;
}

bool HoldsPackedYear(DateParts const& date) {
  return date.year >= kLowestPackedYear && date.year <= kHighestPackedYear;
}

uint32_t PackTime(TimeParts const& time) {
  return TimeEncoded::Make(time.hour, time.minute, time.second, time.millisecond).encoded;
}

int64_t PackDateTime(DateParts const& date, TimeParts const& time) {
  return DateTimeEncoded::Make(DateEncoded{PackDate(date)}, TimeEncoded{PackTime(time)}).encoded;
}

char16_t* FormatResultChars(I_ENode& node, DTFormat const* format, uint32_t record, char16_t* buffer,
                            int32_t capacity) {
  if (buffer == nullptr || capacity < 0) return nullptr;
  char16_t text[kMaxDateTimeText + 8] = {};
  int32_t const length = RenderResult(node, format ? *format : LocaleFormat(), record, text);
  if (length < 0) {
    buffer[0] = 0;
    return nullptr;
  }
  int32_t const kept = std::min(length, capacity);
  std::copy_n(text, kept, buffer);
  buffer[kept] = 0;
  return buffer + kept;
}

String FormatResultString(I_ENode& node, DTFormat const* format, uint32_t record, int32_t maxLength) {
  char16_t text[kMaxDateTimeText + 8] = {};
  int32_t const length = RenderResult(node, format ? *format : LocaleFormat(), record, text);
  if (length < 0) return String();
  return String(text, maxLength >= 0 ? std::min(length, maxLength) : length);
}

char16_t* CopyStringResult(I_ENode& node, uint32_t record, char16_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 0) return nullptr;
  String const text = node.get_String(record, capacity);
  if (node.get_IsNull()) {
    buffer[0] = 0;
    return nullptr;
  }
  std::copy_n(text.c_str(), text.length(), buffer);
  buffer[text.length()] = 0;
  return buffer + text.length();
}

// ---- ENode_Func_DateTime

ENode_Func_DateTime::ENode_Func_DateTime() {
  mCategory = kFuncCat_DateTime;
  mStringKind = kStringKind_Fixed;
  mStringLength = kMaxDateTimeText;
}

ENode_Func_DateTime::ENode_Func_DateTime(smart_ptr<I_ENode> arg1) : ENode_Func(std::move(arg1)) {
  mCategory = kFuncCat_DateTime;
  mStringKind = kStringKind_Fixed;
  mStringLength = kMaxDateTimeText;
}

ENode_Func_DateTime::ENode_Func_DateTime(ENode_Func_DateTime const& other)
    : I_Unknown(other),
      ENode_Func(other),
      mArgForm(other.mArgForm),
      mLaterArgForms(other.mLaterArgForms),
      mFormatDatabase(other.mFormatDatabase) {
  mStringKind = kStringKind_Fixed;
  mStringLength = kMaxDateTimeText;
}

DTFormat const* ENode_Func_DateTime::get_DTFormat() const {
  I_Database* const database = mFormatDatabase ? mFormatDatabase : GetCurrentDb();
  return database ? database->get_DTFormat() : nullptr;
}

int64_t ENode_Func_DateTime::get_LLong(uint32_t record) {
  return get_Long(record);
}

double ENode_Func_DateTime::get_Double(uint32_t record) {
  return static_cast<double>(get_LLong(record));
}

char16_t* ENode_Func_DateTime::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return FormatResultChars(*this, get_DTFormat(), record, buffer, capacity);
}

String ENode_Func_DateTime::get_String(uint32_t record, int32_t maxLength) {
  return FormatResultString(*this, get_DTFormat(), record, maxLength);
}

int32_t ENode_Func_DateTime::CalcStringLength(uint32_t) {
  mStringLength = kMaxDateTimeText;
  return mStringLength;
}

smart_ptr<I_Value> ENode_Func_DateTime::get_Value() {
  ResultType const type = get_ResultType();
  if (!IsCalendarResult(type)) return ENode_Func::get_Value();
  uint32_t const valueType =
      type == kResult_DATETIME ? kTypeDateTime : (type == kResult_DATE ? kTypeDate : kTypeTime);
  int64_t const packed = type == kResult_DATETIME ? get_LLong(0) : get_Long(0);
  bool const isNull = mIsNull;
  smart_ptr<I_Value> value(internal::CreateValue(valueType, internal::kValueNullable, mFormatDatabase));
  if (isNull) {
    value->put_IsNull(true);
    return value;
  }
  if (type == kResult_DATETIME) {
    DateEncoded const date = DateTimeEncoded{packed}.date();
    TimeEncoded const time = DateTimeEncoded{packed}.time();
    auto* face = static_cast<I_ValueDateTime*>(value->QueryInterface(kIID_ValueDateTime));
    face->put_DateTime(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()),
                       static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                       static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
  } else if (type == kResult_DATE) {
    DateEncoded const date{static_cast<int32_t>(packed)};
    auto* face = static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate));
    face->put_Date(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
  } else {
    TimeEncoded const time{static_cast<uint32_t>(packed)};
    auto* face = static_cast<I_ValueTime*>(value->QueryInterface(kIID_ValueTime));
    face->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                   static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
  }
  value->put_IsNull(false);
  return value;
}

I_ENode::ResultType ENode_Func_DateTime::CalcResultType() {
  ResultType const fixed = FixedResultType();
  if (fixed == kResult_NULL) return ENode_Func::CalcResultType();
  mResultType = fixed;
  return mResultType;
}

smart_ptr<I_ENode> ENode_Func_DateTime::Preprocess_alg(Environment* environment) {
  ENode_Func::Preprocess_alg(environment);
  I_Database* database = environment ? environment->get_Database() : nullptr;
  if (database == nullptr) database = GetCurrentDb();
  InitSelfOnPreprocess(database);
  return nullptr;
}

smart_ptr<I_ENode> ENode_Func_DateTime::PreprocessOverDateArg(Environment* environment, uint32_t last) {
  ENode_Func_DateTime::Preprocess_alg(environment);
  for (uint32_t position = 1; position <= last; ++position) CheckDateTimeArg(position);
  return nullptr;
}

void ENode_Func_DateTime::InitSelfOnPreprocess(I_Database* database) {
  mFormatDatabase = database;
  CalcResultType();
  mLaterArgForms.clear();
  I_ENode* const first = get_Arg(1);
  if (first == nullptr) return;
  if (first->get_NodeType() == kENode_Function && dynamic_cast<ENode_Func*>(first) == nullptr &&
      dynamic_cast<ENode_Pointed_Field*>(first) == nullptr)
    throw xMethodError(ERR_METHOD_BAD_EXPRESSION, get_Name().getBufferUtf8());
  mArgForm = FormOfArgument(*first, mArgForm);
  for (uint32_t position = 2; position <= get_ArgCount(); ++position) {
    I_ENode* const argument = get_Arg(position);
    mLaterArgForms.push_back(argument ? FormOfArgument(*argument, kArgForm_Text) : uint8_t{kArgForm_Text});
  }
}

uint8_t ENode_Func_DateTime::FormAt(uint32_t position) const {
  return position >= 2 && position - 2 < mLaterArgForms.size() ? mLaterArgForms[position - 2] : mArgForm;
}

void ENode_Func_DateTime::ThrowWrongParam(char const* what) const {
  throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mName, what);
}

void ENode_Func_DateTime::CheckDateTimeArg(uint32_t position) const {
  I_ENode* const argument = get_Arg(position);
  bool accepted = false;
  if (argument != nullptr) {
    int32_t const kind = argument->get_NodeType();
    if (kind == kENode_FieldRef) {
      if (I_Field* const field = argument->get_Field()) {
        uint32_t const type = field->get_Type();
        accepted = type == kTypeDate || type == kTypeTime || type == kTypeDateTime || type == kTypeString;
      }
    } else if (kind >= 0 && kind <= 9) {
      ResultType const type = argument->get_ResultType();
      accepted = type == kResult_STRING || IsCalendarResult(type);
    }
  }
  if (!accepted) ThrowWrongParam(std::to_string(position).c_str());
}

I_ENode* ENode_Func_DateTime::ArgToRead(uint32_t position) {
  I_ENode* const argument = get_Arg(position);
  mIsNull = argument == nullptr;
  return argument;
}

bool ENode_Func_DateTime::ReadArgText(uint32_t record, uint32_t position, DTFormat const* format,
                                      char16_t (&text)[kLongestDateTimeText + 1], DTFormat const*& used) {
  std::fill(std::begin(text), std::end(text), u'\0');
  used = format ? format : &LocaleFormat();
  I_ENode* const argument = get_Arg(position);
  if (argument != nullptr) {
    argument->CopyString(record, text, kMaxDateTimeText);
    text[kMaxDateTimeText] = 0;
  }
  mIsNull = argument == nullptr || argument->get_IsNull();
  return !mIsNull;
}

bool ENode_Func_DateTime::TakeArgNull(uint32_t position) {
  if (!mIsNull) mIsNull = get_Arg(position)->get_IsNull();
  return !mIsNull;
}

void ENode_Func_DateTime::GetDateArg(uint32_t record, uint32_t position, DTFormat const* format,
                                     DateParts& date) {
  date = DateParts{};
  I_ENode* const argument = ArgToRead(position);
  if (argument == nullptr) return;
  switch (FormAt(position)) {
    case kArgForm_Text: {
      char16_t text[kLongestDateTimeText + 1];
      DTFormat const* used = nullptr;
      if (!ReadArgText(record, position, format, text, used)) return;
      TimeParts time;
      bool const impossibleTime =
          !ParseTimeText(text, used, time.hour, time.minute, time.second, time.millisecond) &&
          !IsPossible(time);
      if (impossibleTime || ParseDateText(text, used, date.year, date.month, date.day) || !IsPossible(date)) {
        mIsNull = true;
        return;
      }
      CompleteYear(date);
      return;
    }
    case kArgForm_Date:
      date = SplitDate(static_cast<int32_t>(static_cast<uint32_t>(argument->get_LLong(record))));
      return;
    case kArgForm_Time:
      argument->get_LLong(record);
      date = DateParts{1900, 1, 1};
      return;
    default:
      date = SplitDate(static_cast<int32_t>(argument->get_LLong(record) >> 32));
      return;
  }
}

void ENode_Func_DateTime::GetTimeArg(uint32_t record, uint32_t position, DTFormat const* format,
                                     TimeParts& time) {
  time = TimeParts{};
  I_ENode* const argument = ArgToRead(position);
  if (argument == nullptr) return;
  switch (FormAt(position)) {
    case kArgForm_Text: {
      char16_t text[kLongestDateTimeText + 1];
      DTFormat const* used = nullptr;
      if (!ReadArgText(record, position, format, text, used)) return;
      DateParts date;
      bool const impossibleDate =
          !ParseDateText(text, used, date.year, date.month, date.day) && !IsPossible(date);
      if (impossibleDate ||
          ParseTimeText(text, used, time.hour, time.minute, time.second, time.millisecond) ||
          !IsPossible(time))
        mIsNull = true;
      return;
    }
    case kArgForm_Date:
      argument->get_LLong(record);
      return;
    case kArgForm_Time:
      time = SplitTime(static_cast<uint32_t>(argument->get_Long(record)));
      return;
    default:
      time = SplitTime(static_cast<uint32_t>(argument->get_LLong(record)));
      return;
  }
}

void ENode_Func_DateTime::GetDateTimeArg(uint32_t record, uint32_t position, DTFormat const* format,
                                         DateParts& date, TimeParts& time) {
  date = DateParts{};
  time = TimeParts{};
  I_ENode* const argument = ArgToRead(position);
  if (argument == nullptr) return;
  switch (FormAt(position)) {
    case kArgForm_Text: {
      char16_t text[kLongestDateTimeText + 1];
      DTFormat const* used = nullptr;
      if (!ReadArgText(record, position, format, text, used)) return;
      bool const noDate = ParseDateText(text, used, date.year, date.month, date.day);
      bool const noTime = ParseTimeText(text, used, time.hour, time.minute, time.second, time.millisecond);
      if ((noDate && noTime) || (!noDate && !IsPossible(date)) || (!noTime && !IsPossible(time))) {
        mIsNull = true;
        return;
      }
      CompleteYear(date);
      return;
    }
    case kArgForm_Date:
      date = SplitDate(static_cast<int32_t>(static_cast<uint32_t>(argument->get_LLong(record))));
      return;
    case kArgForm_Time:
      date = DateParts{1900, 1, 1};
      time = SplitTime(static_cast<uint32_t>(argument->get_Long(record)));
      return;
    default: {
      int64_t const packed = argument->get_LLong(record);
      date = SplitDate(static_cast<int32_t>(packed >> 32));
      time = SplitTime(static_cast<uint32_t>(packed));
      return;
    }
  }
}

bool ENode_Func_DateTime::ReadDate(uint32_t record, uint32_t position, DateParts& date) {
  GetDateArg(record, position, get_DTFormat(), date);
  return TakeArgNull(position);
}

bool ENode_Func_DateTime::ReadTime(uint32_t record, uint32_t position, TimeParts& time) {
  GetTimeArg(record, position, get_DTFormat(), time);
  return TakeArgNull(position);
}

bool ENode_Func_DateTime::ReadDateAndTime(uint32_t record, uint32_t position, DateParts& date,
                                          TimeParts& time) {
  if (FormAt(position) != kArgForm_Text) {
    // One reading gives both parts.
    GetDateTimeArg(record, position, get_DTFormat(), date, time);
    return TakeArgNull(position);
  }
  date = DateParts{};
  time = TimeParts{};
  char16_t text[kLongestDateTimeText + 1];
  DTFormat const* used = nullptr;
  if (!ReadArgText(record, position, get_DTFormat(), text, used)) return false;
  if (ParseDateText(text, used, date.year, date.month, date.day) || !IsPossible(date))
    return !(mIsNull = true);
  CompleteYear(date);
  if (ParseTimeText(text, used, time.hour, time.minute, time.second, time.millisecond) || !IsPossible(time))
    return !(mIsNull = true);
  return true;
}

// ---- ENode_Func_DateTimeResult

int32_t ENode_Func_DateTimeResult::get_Long(uint32_t record) {
  return static_cast<int32_t>(static_cast<uint32_t>(get_LLong(record)));
}

}  // namespace tqr
