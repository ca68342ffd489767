#include "zkernel/sql/expressions/constants/enode_datetime.h"

#include "zkernel/base/context/client_context.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/date/current_date.h"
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

DTFormat const& LocaleFormat() {
  static const DTFormat kFormat = MakeLocaleDTFormat();
  return kFormat;
}

// The empty text is the empty date and time: nothing to parse.
int32_t ParseDate(String const& text, DTFormat const& format) {
  DateEncoded date;
  if (!text.isEmpty()) Convert_str_date_uu_aux(text.c_str(), text.c_str() + text.length(), &format, date);
  return date.encoded;
}

uint32_t ParseTime(String const& text, DTFormat const& format) {
  TimeEncoded time;
  if (!text.isEmpty()) Convert_str_time_uu_aux(text.c_str(), text.c_str() + text.length(), &format, time);
  return time.encoded;
}

DateTimeEncoded ParseDateTime(String const& text, DTFormat const& format) {
  DateTimeEncoded dateTime;
  if (!text.isEmpty())
    Convert_str_datetime_uu_aux(text.c_str(), text.c_str() + text.length(), &format, dateTime);
  return dateTime;
}

DTFormat const* FormatOfValue(I_Value const& value) {
  if (auto* date = static_cast<I_ValueDate*>(value.QueryInterface(kIID_ValueDate)))
    return date->get_DTFormat();
  if (auto* dateTime = static_cast<I_ValueDateTime*>(value.QueryInterface(kIID_ValueDateTime)))
    return dateTime->get_DTFormat();
  if (auto* time = static_cast<I_ValueTime*>(value.QueryInterface(kIID_ValueTime)))
    return time->get_DTFormat();
  return nullptr;
}

}  // namespace

// ---- Common part

ENode_DateTime_Imp::ENode_DateTime_Imp(I_Value const& value, ResultType result, uint32_t valueType)
    : ENode_Const(kENode_IntConst),
      mText(value.get_String(-1)),
      mFormat(std::make_unique<DTFormat>(MakeLocaleDTFormat())) {
  mResultType = result;
  mValueType = valueType;
  if (DTFormat const* own = FormatOfValue(value)) *mFormat = *own;
}

ENode_DateTime_Imp::ENode_DateTime_Imp(String text, ResultType result, uint32_t valueType)
    : ENode_Const(kENode_IntConst), mText(std::move(text)) {
  mResultType = result;
  mValueType = valueType;
}

ENode_DateTime_Imp::ENode_DateTime_Imp(ENode_DateTime_Imp const& other)
    : I_Unknown(other),
      ENode_Const(other),
      mText(other.mText),
      mFormat(other.mFormat ? std::make_unique<DTFormat>(*other.mFormat) : nullptr),
      mDatabase(other.mDatabase),
      mDate(other.mDate),
      mTime(other.mTime) {}

DTFormat const* ENode_DateTime_Imp::get_DTFormat() const {
  if (mFormat) return mFormat.get();
  if (mDatabase == nullptr) mDatabase = GetCurrentDb();
  return mDatabase ? mDatabase->get_DTFormat() : nullptr;
}

DTFormat const& ENode_DateTime_Imp::Format() const {
  DTFormat const* format = get_DTFormat();
  return format ? *format : LocaleFormat();
}

String ENode_DateTime_Imp::Render() const {
  DTFormat const& format = Format();
  char16_t buffer[32];
  int length = 0;
  switch (mResultType) {
    case kResult_DATETIME:
      length = Convert_datetime_str_fast(DateTimeEncoded::Make(DateEncoded{mDate}, TimeEncoded{mTime}),
                                         format.DateFormat, format.DateSep, format.TimeSep, buffer);
      break;
    case kResult_DATE:
      length = Convert_date_str_fast(DateEncoded{mDate}, format.DateFormat, format.DateSep, buffer);
      break;
    case kResult_TIME:
      length = Convert_time_str_uu_fast(TimeEncoded{mTime}, format.TimeSep, buffer);
      break;
    default:
      break;
  }
  return String(buffer, length);
}

double ENode_DateTime_Imp::get_Double(uint32_t record) {
  return static_cast<double>(get_LLong(record));
}

char16_t* ENode_DateTime_Imp::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String text = Render();
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_DateTime_Imp::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(Render(), maxLength);
}

int32_t ENode_DateTime_Imp::CalcStringLength(uint32_t) {
  return Render().length();
}

void ENode_DateTime_Imp::ParseWith(I_Database* database) {
  mFormat.reset();
  mDatabase = database ? database : GetCurrentDb();
  Parse(mText, Format());
}

smart_ptr<I_ENode> ENode_DateTime_Imp::Preprocess_alg(Environment* environment) {
  // A constant that keeps its own format holds an exact value already;
  // parsing its text with another format could change or refuse it.
  if (mFormat) return nullptr;
  I_Database* statementDatabase = environment ? environment->get_Database() : nullptr;
  ParseWith(statementDatabase ? statementDatabase : mDatabase);
  return nullptr;
}

std::unique_ptr<ENode_DateTime_Imp::Source> ENode_DateTime_Imp::ReadSource(smart_ptr<I_ENode> const& node,
                                                                           bool anyFormat) {
  if (!node) {
    mIsNull = true;
    return nullptr;
  }
  auto source = std::make_unique<Source>();
  source->result = node->get_ResultType();
  source->text = node->get_String(0, -1);
  if (node->get_IsNull()) {
    mIsNull = true;
    return nullptr;
  }
  if (anyFormat || dynamic_cast<ENode_DateTime_Imp*>(node.get()) != nullptr) {
    if (DTFormat const* format = node->get_DTFormat()) source->format = std::make_unique<DTFormat>(*format);
  }
  return source;
}

DTFormat const& ENode_DateTime_Imp::FormatFor(Source const& source) const {
  if (source.format) return *source.format;
  if (mDatabase == nullptr) mDatabase = GetCurrentDb();
  DTFormat const* format = mDatabase ? mDatabase->get_DTFormat() : nullptr;
  return format ? *format : LocaleFormat();
}

void ENode_DateTime_Imp::Commit(Source& source) {
  mText = std::move(source.text);
  mFormat = std::move(source.format);
  mIsNull = false;
}

void ENode_DateTime_Imp::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, mText);
}

// ---- Date

ENode_Date::ENode_Date(I_Value const& value) : ENode_DateTime_Imp(value, kResult_DATE, kTypeDate) {
  mDate = value.get_Long();
}

ENode_Date::ENode_Date(String text, I_Database* database)
    : ENode_DateTime_Imp(std::move(text), kResult_DATE, kTypeDate) {
  if (database) ParseWith(database);
}

void ENode_Date::Parse(String const& text, DTFormat const& format) {
  mDate = ParseDate(text, format);
}

int32_t ENode_Date::get_Long(uint32_t) {
  return mDate;
}

int64_t ENode_Date::get_LLong(uint32_t) {
  return mDate;
}

void ENode_Date::Assign(smart_ptr<I_ENode> node) {
  std::unique_ptr<Source> source = ReadSource(node, false);
  if (!source) return;
  DTFormat const& format = FormatFor(*source);
  if (source->result == kResult_DATETIME)
    mDate = ParseDateTime(source->text, format).date().encoded;
  else if (source->result == kResult_TIME)
    mDate = 0;
  else
    mDate = ParseDate(source->text, format);
  Commit(*source);
}

// ---- Time

ENode_Time::ENode_Time(I_Value const& value) : ENode_DateTime_Imp(value, kResult_TIME, kTypeTime) {
  mTime = value.get_ULong();
}

ENode_Time::ENode_Time(String text, I_Database* database)
    : ENode_DateTime_Imp(std::move(text), kResult_TIME, kTypeTime) {
  if (database) ParseWith(database);
}

void ENode_Time::Parse(String const& text, DTFormat const& format) {
  mTime = ParseTime(text, format);
}

int32_t ENode_Time::get_Long(uint32_t) {
  return static_cast<int32_t>(mTime);
}

int64_t ENode_Time::get_LLong(uint32_t) {
  return mTime;
}

void ENode_Time::Assign(smart_ptr<I_ENode> node) {
  std::unique_ptr<Source> source = ReadSource(node, false);
  if (!source) return;
  DTFormat const& format = FormatFor(*source);
  if (source->result == kResult_DATETIME)
    mTime = ParseDateTime(source->text, format).time().encoded;
  else if (source->result == kResult_DATE)
    mTime = 0;
  else
    mTime = ParseTime(source->text, format);
  Commit(*source);
}

// ---- Date-time

ENode_DateTime::ENode_DateTime(I_Value const& value)
    : ENode_DateTime_Imp(value, kResult_DATETIME, kTypeDateTime) {
  DateTimeEncoded packed{value.get_LLong()};
  mDate = packed.date().encoded;
  mTime = packed.time().encoded;
}

ENode_DateTime::ENode_DateTime(String text, I_Database* database)
    : ENode_DateTime_Imp(std::move(text), kResult_DATETIME, kTypeDateTime) {
  if (database) ParseWith(database);
}

void ENode_DateTime::Parse(String const& text, DTFormat const& format) {
  DateTimeEncoded packed = ParseDateTime(text, format);
  mDate = packed.date().encoded;
  mTime = packed.time().encoded;
}

int32_t ENode_DateTime::get_Long(uint32_t) {
  return static_cast<int32_t>(mTime);
}

int64_t ENode_DateTime::get_LLong(uint32_t) {
  return DateTimeEncoded::Make(DateEncoded{mDate}, TimeEncoded{mTime}).encoded;
}

void ENode_DateTime::Assign(smart_ptr<I_ENode> node) {
  std::unique_ptr<Source> source = ReadSource(node, true);
  if (!source) return;
  DTFormat const& format = FormatFor(*source);
  int32_t date = 0;
  uint32_t time = 0;
  if (source->result == kResult_DATE) {
    date = ParseDate(source->text, format);
  } else if (source->result == kResult_TIME) {
    time = ParseTime(source->text, format);
  } else {
    DateTimeEncoded packed = ParseDateTime(source->text, format);
    date = packed.date().encoded;
    time = packed.time().encoded;
  }
  mDate = date;
  mTime = time;
  Commit(*source);
}

// ---- Values

namespace {

// A value that reads its database's format when the constant does, else one
// with a format record of its own: a record the node keeps cannot be lent to
// a value that may outlive the node.
smart_ptr<I_Value> CalendarValue(uint32_t type, bool ownFormat, I_Database* database) {
  return smart_ptr<I_Value>(
      internal::CreateValue(type, internal::kValueNullable, ownFormat ? nullptr : database));
}

}  // namespace

smart_ptr<I_Value> ENode_Date::get_Value() {
  get_DTFormat();
  smart_ptr<I_Value> value = CalendarValue(kTypeDate, mFormat != nullptr, mDatabase);
  if (mIsNull) {
    value->put_IsNull(true);
    return value;
  }
  DateEncoded date{mDate};
  auto* face = static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate));
  face->put_Date(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
  return value;
}

smart_ptr<I_Value> ENode_Time::get_Value() {
  get_DTFormat();
  smart_ptr<I_Value> value = CalendarValue(kTypeTime, mFormat != nullptr, mDatabase);
  if (mIsNull) {
    value->put_IsNull(true);
    return value;
  }
  TimeEncoded time{mTime};
  auto* face = static_cast<I_ValueTime*>(value->QueryInterface(kIID_ValueTime));
  face->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                 static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
  return value;
}

smart_ptr<I_Value> ENode_DateTime::get_Value() {
  get_DTFormat();
  smart_ptr<I_Value> value = CalendarValue(kTypeDateTime, mFormat != nullptr, mDatabase);
  if (mIsNull) {
    value->put_IsNull(true);
    return value;
  }
  DateEncoded date{mDate};
  TimeEncoded time{mTime};
  auto* face = static_cast<I_ValueDateTime*>(value->QueryInterface(kIID_ValueDateTime));
  face->put_DateTime(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()),
                     static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                     static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
  return value;
}

// ---- CURRENT_TIMESTAMP

namespace {

// The NOW node, when the kernel has its class.
smart_ptr<I_ENode> MakeNowNode() {
  ENodeMaker const maker = FindENodeMaker("ENode_Func_Now");
  if (!maker) return nullptr;
  ENodeMakeRequest request;
  return maker(request);
}

}  // namespace

ENode_Current_TimeStamp::ENode_Current_TimeStamp() : ENode_Current_TimeStamp(MakeNowNode()) {}

ENode_Current_TimeStamp::ENode_Current_TimeStamp(smart_ptr<I_ENode> now)
    : ENode_Const(kENode_Plain), mNow(std::move(now)) {
  mStability = kStability_PerEvaluation;
}

smart_ptr<I_Node> ENode_Current_TimeStamp::Clone() const {
  auto* copy = new ENode_Current_TimeStamp(*this);
  smart_ptr<I_Node> result(copy);
  // A NOW node reached twice in one tree is cloned once.
  GetNodeCloneRegistries().CloneNode(copy->mNow, mNow.get());
  return result;
}

int64_t ENode_Current_TimeStamp::get_LLong(uint32_t) {
  return GetCurrentDateTime();
}

void ENode_Current_TimeStamp::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "Current_Date");
}

}  // namespace tqr
