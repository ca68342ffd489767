#include "zkernel/functions/datetime/enode_func_now.h"

#include <algorithm>

#include "zkernel/context/client_context.h"
#include "zkernel/expressions/environment/environment.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/date/current_date.h"
#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/datetime/datetime_text.h"

namespace tqr {

namespace {

// The longest text of a date-time: 23 units, 24 with a negative year.
constexpr int32_t kDateTimeTextLength = 24;

DTFormat const& LocaleFormat() {
  static DTFormat const kFormat = MakeLocaleDTFormat();
  return kFormat;
}

}  // namespace

ENode_Func_Now::ENode_Func_Now() {
  Describe("Now", kFuncCat_DateTime, 0, 0, u"", u"Returns the current date and time.");
  mResultType = kResult_DATETIME;
  mStringKind = kStringKind_Fixed;
  mStringLength = kDateTimeTextLength;
}

ENode_Func_Now::ENode_Func_Now(ENode_Func_Now const& other)
    : I_Unknown(other), ENode_Func(other), mDatabase(other.mDatabase) {}

I_ENode::ResultType ENode_Func_Now::CalcResultType() {
  mResultType = kResult_DATETIME;
  return mResultType;
}

int64_t ENode_Func_Now::get_LLong(uint32_t) {
  mIsNull = false;
  return GetCurrentDateTime();
}

int32_t ENode_Func_Now::get_Long(uint32_t record) {
  return static_cast<int32_t>(static_cast<uint32_t>(get_LLong(record)));
}

double ENode_Func_Now::get_Double(uint32_t record) {
  return static_cast<double>(get_LLong(record));
}

DTFormat const* ENode_Func_Now::get_DTFormat() const {
  I_Database* const database = mDatabase ? mDatabase : GetCurrentDb();
  return database ? database->get_DTFormat() : nullptr;
}

String ENode_Func_Now::Render(int64_t packed) const {
  DTFormat const* own = get_DTFormat();
  DTFormat const& format = own ? *own : LocaleFormat();
  char16_t buffer[32];
  int const length = Convert_datetime_str_fast(DateTimeEncoded{packed}, format.DateFormat, format.DateSep,
                                               format.TimeSep, buffer);
  return String(buffer, length);
}

String ENode_Func_Now::get_String(uint32_t record, int32_t maxLength) {
  String const text = Render(get_LLong(record));
  if (maxLength < 0 || maxLength >= text.length()) return text;
  return String(text.c_str(), maxLength);
}

char16_t* ENode_Func_Now::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 0) return nullptr;
  String const text = get_String(record, capacity);
  std::copy_n(text.c_str(), text.length(), buffer);
  buffer[text.length()] = 0;
  return buffer + text.length();
}

smart_ptr<I_ENode> ENode_Func_Now::Preprocess_alg(Environment* environment) {
  ENode_Func::Preprocess_alg(environment);
  if (environment && environment->get_Database()) mDatabase = environment->get_Database();
  return nullptr;
}

}  // namespace tqr
