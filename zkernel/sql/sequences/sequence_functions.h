// The sequence functions: NEXTVAL('s') advances sequence s of the current
// database and answers the value it hands out, CURRVAL('s') the value it last
// gave this connection (NULL before the first), CURRVALGLOBAL('s') the value
// it last gave anybody, SETVAL('s', n) resets its counter and answers n. A
// sequence counts in 64-bit integers; the kind shows the counter as an
// integer, as a tenth of it (the Double kind), or as the alphabet rotated by
// it (the String kind).
//
// Every one of them is volatile: a statement draws a value for each row it
// evaluates, never one value folded for all of them. A constant name is
// looked up once at preprocessing, any other name at every evaluation; a
// name no sequence has is xSequenceError ERR_SEQUENCE_NOT_FOUND.
#pragma once

#include <cstdint>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/datetime/enode_func_datetime.h"

namespace tqr {

class I_DatabaseEx;

// The lookup of the sequence argument 1 names; a copy looks it up again.
// A sequence found for a constant name is kept, and counted, until the
// database's schema changes: an expression that outlives its statement (the
// column of an open cursor) then finds the sequence by its name again, or
// none, instead of drawing from one that was dropped.
class SequenceLookup {
 public:
  SequenceLookup() = default;
  SequenceLookup(SequenceLookup const&) {}
  SequenceLookup& operator=(SequenceLookup const&) = delete;

  void Prepare(ENode_Func& node, Environment* environment);
  // The sequence for the record; throws for a name no sequence has.
  I_Sequence& Resolve(ENode_Func& node, uint32_t record);

 private:
  uint64_t SchemaStamp_() const;

  I_DatabaseEx* mDatabase = nullptr;
  smart_ptr<I_Sequence> mSequence;
  uint64_t mSequenceSchema = 0;
  bool mNameIsConstant = false;
};

enum class ESequenceOperation { kCurrVal, kCurrValGlobal, kNextVal, kSetVal };

// The node's integer as a sequence number, which is signed 64-bit: an
// unsigned number beyond them is refused (xDataSQLError
// ERR_NUMERIC_VALUE_OUT_OF_RANGE), never taken wrapped round to a negative
// one. NULL reads 0 with the node's null mark set.
int64_t SequenceNumberOf(I_ENode& node, uint32_t record);

// The integer kind.
template <ESequenceOperation Operation>
class ENode_Func_Int_Seq final : public ENode_Func_Int {
 public:
  ENode_Func_Int_Seq();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Int_Seq(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_Int_Seq(ENode_Func_Int_Seq const&) = default;
  SequenceLookup mLookup;
};

// The double kind: the counter times 0.1.
template <ESequenceOperation Operation>
class ENode_Func_Double_Seq final : public ENode_Func_Double {
 public:
  ENode_Func_Double_Seq();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Double_Seq(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  double get_Double(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_Double_Seq(ENode_Func_Double_Seq const&) = default;
  SequenceLookup mLookup;
};

// The string kind: the 26 letters from position |counter| mod 26 on, then
// the ones before it; SET takes the position of its text's first letter.
template <ESequenceOperation Operation>
class ENode_Func_String_Seq final : public ENode_Func_String {
 public:
  ENode_Func_String_Seq();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_String_Seq(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t) override { return 26; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_String_Seq(ENode_Func_String_Seq const&) = default;
  // The text for the record; the null mark is set.
  String Text(uint32_t record);
  SequenceLookup mLookup;
};

// The date kinds: a date the counter's days after 1970-01-01, a time of day
// the counter's seconds after 00:00:01, a date-time the counter's seconds
// after 1970-01-01 00:00:01; SET takes the counter back from its argument.
enum class ESequenceClock { kDate, kTime, kDateTime };

template <ESequenceOperation Operation, ESequenceClock Clock>
class ENode_Func_DateTime_Seq final : public ENode_Func_DateTimeResult {
 public:
  ENode_Func_DateTime_Seq();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_DateTime_Seq(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The packed date or time word; the date-time's time word.
  int32_t get_Long(uint32_t record) override;
  // The packed date-time word, or the date or time word widened.
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_DateTime_Seq(ENode_Func_DateTime_Seq const&) = default;
  // The packed value of the kind: date and time words in the low 32 bits,
  // a date-time in the whole 64.
  int64_t Packed(uint32_t record);
  SequenceLookup mLookup;
};

// While one stands on the thread, the sequence functions change no
// sequence: NEXTVAL answers the value the sequence hands out next and SETVAL
// its argument, and neither moves the counter. A query run only for the
// columns of its result, whose rows a later run makes again, draws nothing.
class StSequencesUntouched {
 public:
  explicit StSequencesUntouched(bool untouched);
  ~StSequencesUntouched();
  StSequencesUntouched(StSequencesUntouched const&) = delete;
  StSequencesUntouched& operator=(StSequencesUntouched const&) = delete;

 private:
  bool mUntouched;
};

// The date, the time and the date-time a counter value shows, and back.
DateParts SequenceDate(int64_t value);
TimeParts SequenceTime(int64_t value);
int64_t SequenceDays(DateParts const& date);

// The rotated alphabet of a counter value.
String SequenceLetters(int64_t value);

// Installs the catalogue's makers of the sequence functions.
void RegisterSequenceFunctionClasses();

}  // namespace tqr
