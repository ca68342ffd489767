#include "zkernel/sql/sequences/sequence_functions.h"

#include <cmath>
#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/storage/header/version_probes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr {
namespace {

using Op = ESequenceOperation;

constexpr char16_t kLetters[] = u"abcdefghijklmnopqrstuvwxyz";

constexpr char const* DisplayName(Op operation, int kind) {
  constexpr char const* kNames[6][4] = {
      {"CurrVal", "CurrValGlobal", "NextVal", "SetVal"},
      {"CurrDoubleVal", "CurrDoubleValGlobal", "NextDoubleVal", "SetDoubleVal"},
      {"CurrStringVal", "CurrStringValGlobal", "NextStringVal", "SetStringVal"},
      {"CurrDateVal", "CurrDateValGlobal", "NextDateVal", "SetDateVal"},
      {"CurrTimeVal", "CurrTimeValGlobal", "NextTimeVal", "SetTimeVal"},
      {"CurrDateTimeVal", "CurrDateTimeValGlobal", "NextDateTimeVal", "SetDateTimeVal"},
  };
  return kNames[kind][static_cast<int>(operation)];
}

char16_t const* HelpOf(Op operation) {
  switch (operation) {
    case Op::kCurrVal:
      return u"Returns the value most recently obtained by nextval for this sequence in the current client "
             u"session. Null means - it was no nextval call in this client session.";
    case Op::kCurrValGlobal:
      return u"Returns the value most recently obtained by nextval for this sequence in the current zKernel "
             u"session. Null means - it was no nextval call in this zKernel session.";
    case Op::kNextVal:
      return u"Advance the sequence object to its next value and return that value. This is done "
             u"atomically: even if multiple sessions execute nextval concurrently, each will safely receive "
             u"a "
             u"distinct sequence value.";
    default:
      return u"Reset the sequence object's counter value. ";
  }
}

constexpr uint16_t ArgCountOf(Op operation) {
  return operation == Op::kSetVal ? 2 : 1;
}

char16_t const* ParamsOf(Op operation, char16_t const* setParams) {
  return operation == Op::kSetVal ? setParams : u"sequence_name";
}

thread_local uint32_t tSequencesUntouched = 0;

// What the operation answers, before the kind shows it; false for NULL.
// `setValue` gives the counter a SET asks for, or nothing for a NULL.
template <class SetValue>
bool RunSequenceOperation(Op operation, I_Sequence& sequence, int64_t& value, SetValue&& setValue) {
  switch (operation) {
    case Op::kCurrVal:
    case Op::kCurrValGlobal: {
      SequenceLastValue const last =
          operation == Op::kCurrVal ? sequence.get_CurrVal() : sequence.get_CurrValGlobal();
      value = last.value;
      return !last.isNull;
    }
    case Op::kNextVal:
      value = tSequencesUntouched != 0 ? sequence.get_CurrentValue() : sequence.NextValue();
      return true;
    default: {
      int64_t counter = 0;
      if (!setValue(counter)) return false;
      if (tSequencesUntouched == 0) sequence.put_CurrentValue(counter);
      value = counter;
      return true;
    }
  }
}

}  // namespace

int64_t SequenceNumberOf(I_ENode& node, uint32_t record) {
  int64_t const number = node.get_LLong(record);
  if (number < 0 && !node.get_IsNull() && IsUnsigned64(node))
    throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return number;
}

StSequencesUntouched::StSequencesUntouched(bool untouched) : mUntouched(untouched) {
  if (mUntouched) ++tSequencesUntouched;
}

StSequencesUntouched::~StSequencesUntouched() {
  if (mUntouched) --tSequencesUntouched;
}

// ---- the lookup

void SequenceLookup::Prepare(ENode_Func& node, Environment* environment) {
  mDatabase = environment ? dynamic_cast<I_DatabaseEx*>(environment->get_Database()) : nullptr;
  mSequence = nullptr;
  mNameIsConstant = false;
  I_ENode* name = node.get_Arg(1);
  if (!name || name->get_Stability() != kStability_Constant) return;
  mNameIsConstant = true;
  I_Sequence& sequence = Resolve(node, 0);
  mNameIsConstant = true;
  if (auto* goods = static_cast<I_Goods*>(sequence.QueryInterface(I_Goods::kInterfaceId)))
    environment->AddGoodsUsed(goods, true);
  else
    mNameIsConstant = false;
}

I_Sequence& SequenceLookup::Resolve(ENode_Func& node, uint32_t record) {
  if (mNameIsConstant && mSequence && mSequenceSchema == SchemaStamp_()) return *mSequence;
  I_ENode* argument = node.get_Arg(1);
  String name = argument ? argument->get_String(record, -1) : String();
  bool const isNull = !argument || argument->get_IsNull();
  if (isNull) name = String();
  mSequence = nullptr;
  // A closed database keeps no sequences: its file is named, as for every
  // other statement over its objects, rather than the name given.
  if (mDatabase && !mDatabase->get_IsOpen())
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, GetDatabaseName(smart_ptr<I_Database>(mDatabase)).c_str());
  if (!isNull && mDatabase) mSequence = mDatabase->get_Sequence(name);
  // An empty name has no buffer, which the error would read as no name at all.
  if (!mSequence) throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, name.isEmpty() ? u"" : name.c_str());
  mSequenceSchema = SchemaStamp_();
  return *mSequence;
}

uint64_t SequenceLookup::SchemaStamp_() const {
  return mDatabase ? mDatabase->get_SchemaChangesCounter(true) : 0;
}

// ---- the integer kind

template <Op Operation>
ENode_Func_Int_Seq<Operation>::ENode_Func_Int_Seq() {
  Describe(DisplayName(Operation, 0), kFuncCat_Numeric, ArgCountOf(Operation), ArgCountOf(Operation),
           ParamsOf(Operation, u"sequence_name, new_value"), HelpOf(Operation));
}

template <Op Operation>
smart_ptr<I_ENode> ENode_Func_Int_Seq<Operation>::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mLookup.Prepare(*this, environment);
  return nullptr;
}

template <Op Operation>
int64_t ENode_Func_Int_Seq<Operation>::get_LLong(uint32_t record) {
  I_Sequence& sequence = mLookup.Resolve(*this, record);
  int64_t value = 0;
  bool const present = RunSequenceOperation(Operation, sequence, value, [&](int64_t& counter) {
    counter = SequenceNumberOf(*get_Arg(2), record);
    return !get_Arg(2)->get_IsNull();
  });
  mIsNull = !present;
  return present ? value : 0;
}

// ---- the double kind

template <Op Operation>
ENode_Func_Double_Seq<Operation>::ENode_Func_Double_Seq() {
  Describe(DisplayName(Operation, 1), kFuncCat_Numeric, ArgCountOf(Operation), ArgCountOf(Operation),
           ParamsOf(Operation, u"sequence_name, new_double_value"), HelpOf(Operation));
}

template <Op Operation>
smart_ptr<I_ENode> ENode_Func_Double_Seq<Operation>::Preprocess_alg(Environment* environment) {
  ENode_Func_Double::Preprocess_alg(environment);
  mLookup.Prepare(*this, environment);
  return nullptr;
}

template <Op Operation>
double ENode_Func_Double_Seq<Operation>::get_Double(uint32_t record) {
  I_Sequence& sequence = mLookup.Resolve(*this, record);
  int64_t value = 0;
  double given = 0;
  bool const present = RunSequenceOperation(Operation, sequence, value, [&](int64_t& counter) {
    given = get_Arg(2)->get_Double(record);
    if (get_Arg(2)->get_IsNull()) return false;
    double const steps = std::ceil(given / 0.1);
    if (!(std::fabs(steps) < 9.2e18)) {
      String shown;
      shown.setDouble(given);
      throw xSequenceError(ERR_SEQUENCE_BAD_VALUE, sequence.get_Name().c_str(), shown.c_str());
    }
    counter = static_cast<int64_t>(steps);
    return true;
  });
  mIsNull = !present;
  if (!present) return 0.0;
  return Operation == Op::kSetVal ? given : static_cast<double>(value) * 0.1;
}

// ---- the string kind

String SequenceLetters(int64_t value) {
  // The low 32 bits as a signed number; its magnitude without overflow.
  auto const low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
  uint32_t const magnitude = low < 0 ? 0u - static_cast<uint32_t>(low) : static_cast<uint32_t>(low);
  size_t const start = magnitude % 26u;
  std::u16string text(kLetters + start, kLetters + 26);
  text.append(kLetters, kLetters + start);
  return String(text.c_str());
}

template <Op Operation>
ENode_Func_String_Seq<Operation>::ENode_Func_String_Seq() {
  Describe(DisplayName(Operation, 2), kFuncCat_String, ArgCountOf(Operation), ArgCountOf(Operation),
           ParamsOf(Operation, u"sequence_name, new_string_value"), HelpOf(Operation));
}

template <Op Operation>
smart_ptr<I_ENode> ENode_Func_String_Seq<Operation>::Preprocess_alg(Environment* environment) {
  ENode_Func_String::Preprocess_alg(environment);
  mLookup.Prepare(*this, environment);
  return nullptr;
}

template <Op Operation>
String ENode_Func_String_Seq<Operation>::Text(uint32_t record) {
  I_Sequence& sequence = mLookup.Resolve(*this, record);
  int64_t value = 0;
  String given;
  bool const present = RunSequenceOperation(Operation, sequence, value, [&](int64_t& counter) {
    given = get_Arg(2)->get_String(record, -1);
    if (get_Arg(2)->get_IsNull()) return false;
    if (given.isEmpty()) {
      counter = 0;
      return true;
    }
    char16_t const first = given.c_str()[0];
    // Any other first character changes nothing.
    if (first < u'a' || first > u'z') return false;
    counter = first - u'a';
    return true;
  });
  mIsNull = !present;
  if (!present) return String();
  return Operation == Op::kSetVal ? given : SequenceLetters(value);
}

template <Op Operation>
String ENode_Func_String_Seq<Operation>::get_String(uint32_t record, int32_t maxLength) {
  String text = Text(record);
  if (maxLength >= 0 && text.length() > maxLength) text = text.left(maxLength);
  return text;
}

template <Op Operation>
char16_t* ENode_Func_String_Seq<Operation>::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = Text(record);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(text.view(), buffer, capacity);
}

// ---- the date kinds

DateParts SequenceDate(int64_t value) {
  // Days from the civil calendar's epoch, in the proleptic Gregorian calendar.
  int64_t const days = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))) + 719468;
  int64_t const era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t const dayOfEra = days - era * 146097;
  int64_t const yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t const dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t const shifted = (5 * dayOfYear + 2) / 153;
  DateParts date;
  date.day = static_cast<uint16_t>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  date.month = static_cast<uint16_t>(shifted < 10 ? shifted + 3 : shifted - 9);
  date.year = static_cast<int32_t>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

int64_t SequenceDays(DateParts const& date) {
  int64_t const year = date.year - (date.month <= 2 ? 1 : 0);
  int64_t const era = (year >= 0 ? year : year - 399) / 400;
  int64_t const yearOfEra = year - era * 400;
  int64_t const month = date.month;
  int64_t const dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.day - 1;
  int64_t const dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

TimeParts SequenceTime(int64_t value) {
  int64_t const seconds = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))) + 1;
  int64_t const ofDay = ((seconds % 86400) + 86400) % 86400;
  TimeParts time;
  time.hour = static_cast<uint16_t>(ofDay / 3600);
  time.minute = static_cast<uint16_t>(ofDay / 60 % 60);
  time.second = static_cast<uint16_t>(ofDay % 60);
  return time;
}

template <Op Operation, ESequenceClock Clock>
ENode_Func_DateTime_Seq<Operation, Clock>::ENode_Func_DateTime_Seq() {
  int const kind = Clock == ESequenceClock::kDate ? 3 : Clock == ESequenceClock::kTime ? 4 : 5;
  char16_t const* setParams = Clock == ESequenceClock::kDate   ? u"sequence_name, new_date_value"
                              : Clock == ESequenceClock::kTime ? u"sequence_name, new_time_value"
                                                               : u"sequence_name, new_datetime_value";
  Describe(DisplayName(Operation, kind), kFuncCat_DateTime, ArgCountOf(Operation), ArgCountOf(Operation),
           ParamsOf(Operation, setParams), HelpOf(Operation));
}

template <Op Operation, ESequenceClock Clock>
I_ENode::ResultType ENode_Func_DateTime_Seq<Operation, Clock>::FixedResultType() const {
  if constexpr (Clock == ESequenceClock::kDate) return kResult_DATE;
  if constexpr (Clock == ESequenceClock::kTime) return kResult_TIME;
  return kResult_DATETIME;
}

template <Op Operation, ESequenceClock Clock>
smart_ptr<I_ENode> ENode_Func_DateTime_Seq<Operation, Clock>::Preprocess_alg(Environment* environment) {
  ENode_Func_DateTime::Preprocess_alg(environment);
  mLookup.Prepare(*this, environment);
  if (Operation == Op::kSetVal) CheckDateTimeArg(2);
  return nullptr;
}

template <Op Operation, ESequenceClock Clock>
int64_t ENode_Func_DateTime_Seq<Operation, Clock>::Packed(uint32_t record) {
  I_Sequence& sequence = mLookup.Resolve(*this, record);
  int64_t value = 0;
  DateParts date;
  TimeParts time;
  bool const present = RunSequenceOperation(Operation, sequence, value, [&](int64_t& counter) {
    if constexpr (Clock == ESequenceClock::kDate) {
      if (!ReadDate(record, 2, date)) return false;
      counter = SequenceDays(date);
    } else if constexpr (Clock == ESequenceClock::kTime) {
      if (!ReadTime(record, 2, time)) return false;
      counter = (static_cast<int64_t>(time.hour) * 60 + time.minute) * 60 + time.second - 1;
    } else {
      if (!ReadDateAndTime(record, 2, date, time)) return false;
      counter = ((SequenceDays(date) * 24 + time.hour) * 60 + time.minute) * 60 + time.second - 1;
    }
    return true;
  });
  mIsNull = !present;
  if (!present) return 0;
  if (Operation != Op::kSetVal) {
    if constexpr (Clock == ESequenceClock::kDate) {
      date = SequenceDate(value);
    } else if constexpr (Clock == ESequenceClock::kTime) {
      time = SequenceTime(value);
    } else {
      // Seconds after 1970-01-01 00:00:01, the day and the time of day.
      int64_t const seconds = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))) + 1;
      int64_t const days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
      date = SequenceDate(days);
      time = SequenceTime(seconds - days * 86400 - 1);
    }
  }
  // SET answers its argument as it was given, milliseconds dropped as the counter drops them.
  time.millisecond = 0;
  if constexpr (Clock == ESequenceClock::kDate) return PackDate(date);
  if constexpr (Clock == ESequenceClock::kTime) return static_cast<int32_t>(PackTime(time));
  return PackDateTime(date, time);
}

template <Op Operation, ESequenceClock Clock>
int32_t ENode_Func_DateTime_Seq<Operation, Clock>::get_Long(uint32_t record) {
  int64_t const packed = Packed(record);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(packed)));
}

template <Op Operation, ESequenceClock Clock>
int64_t ENode_Func_DateTime_Seq<Operation, Clock>::get_LLong(uint32_t record) {
  return Packed(record);
}

template class ENode_Func_Int_Seq<Op::kCurrVal>;
template class ENode_Func_Int_Seq<Op::kCurrValGlobal>;
template class ENode_Func_Int_Seq<Op::kNextVal>;
template class ENode_Func_Int_Seq<Op::kSetVal>;
template class ENode_Func_Double_Seq<Op::kCurrVal>;
template class ENode_Func_Double_Seq<Op::kCurrValGlobal>;
template class ENode_Func_Double_Seq<Op::kNextVal>;
template class ENode_Func_Double_Seq<Op::kSetVal>;
template class ENode_Func_String_Seq<Op::kCurrVal>;
template class ENode_Func_String_Seq<Op::kCurrValGlobal>;
template class ENode_Func_String_Seq<Op::kNextVal>;
template class ENode_Func_String_Seq<Op::kSetVal>;

#define SEQUENCE_CLOCK_CLASSES(Clock)                                \
  template class ENode_Func_DateTime_Seq<Op::kCurrVal, Clock>;       \
  template class ENode_Func_DateTime_Seq<Op::kCurrValGlobal, Clock>; \
  template class ENode_Func_DateTime_Seq<Op::kNextVal, Clock>;       \
  template class ENode_Func_DateTime_Seq<Op::kSetVal, Clock>;
SEQUENCE_CLOCK_CLASSES(ESequenceClock::kDate)
SEQUENCE_CLOCK_CLASSES(ESequenceClock::kTime)
SEQUENCE_CLOCK_CLASSES(ESequenceClock::kDateTime)
#undef SEQUENCE_CLOCK_CLASSES

namespace {

template <ESequenceClock Clock>
void RegisterClockClasses(char const* kind) {
  std::string const prefix = std::string("ENode_Func_") + kind + "_Seq_";
  SetFuncClassMaker(prefix + "CurrVal", &MakeForCatalogue<ENode_Func_DateTime_Seq<Op::kCurrVal, Clock>>);
  SetFuncClassMaker(prefix + "CurrValGlobal",
                    &MakeForCatalogue<ENode_Func_DateTime_Seq<Op::kCurrValGlobal, Clock>>);
  SetFuncClassMaker(prefix + "NextVal", &MakeForCatalogue<ENode_Func_DateTime_Seq<Op::kNextVal, Clock>>);
  SetFuncClassMaker(prefix + "SetVal", &MakeForCatalogue<ENode_Func_DateTime_Seq<Op::kSetVal, Clock>>);
}

}  // namespace

void RegisterSequenceFunctionClasses() {
  RegisterClockClasses<ESequenceClock::kDate>("Date");
  RegisterClockClasses<ESequenceClock::kTime>("Time");
  RegisterClockClasses<ESequenceClock::kDateTime>("DateTime");
  SetFuncClassMaker("ENode_Func_Int_Seq_CurrVal", &MakeForCatalogue<ENode_Func_Int_Seq<Op::kCurrVal>>);
  SetFuncClassMaker("ENode_Func_Int_Seq_CurrValGlobal",
                    &MakeForCatalogue<ENode_Func_Int_Seq<Op::kCurrValGlobal>>);
  SetFuncClassMaker("ENode_Func_Int_Seq_NextVal", &MakeForCatalogue<ENode_Func_Int_Seq<Op::kNextVal>>);
  SetFuncClassMaker("ENode_Func_Int_Seq_SetVal", &MakeForCatalogue<ENode_Func_Int_Seq<Op::kSetVal>>);
  SetFuncClassMaker("ENode_Func_Double_Seq_CurrVal", &MakeForCatalogue<ENode_Func_Double_Seq<Op::kCurrVal>>);
  SetFuncClassMaker("ENode_Func_Double_Seq_CurrValGlobal",
                    &MakeForCatalogue<ENode_Func_Double_Seq<Op::kCurrValGlobal>>);
  SetFuncClassMaker("ENode_Func_Double_Seq_NextVal", &MakeForCatalogue<ENode_Func_Double_Seq<Op::kNextVal>>);
  SetFuncClassMaker("ENode_Func_Double_Seq_SetVal", &MakeForCatalogue<ENode_Func_Double_Seq<Op::kSetVal>>);
  SetFuncClassMaker("ENode_Func_String_Seq_CurrVal", &MakeForCatalogue<ENode_Func_String_Seq<Op::kCurrVal>>);
  SetFuncClassMaker("ENode_Func_String_Seq_CurrValGlobal",
                    &MakeForCatalogue<ENode_Func_String_Seq<Op::kCurrValGlobal>>);
  SetFuncClassMaker("ENode_Func_String_Seq_NextVal", &MakeForCatalogue<ENode_Func_String_Seq<Op::kNextVal>>);
  SetFuncClassMaker("ENode_Func_String_Seq_SetVal", &MakeForCatalogue<ENode_Func_String_Seq<Op::kSetVal>>);
}

}  // namespace tqr
