// NOW(): the local date and time with milliseconds, read from the clock on
// every evaluation; a statement gets no fixed value. CURRENT_TIMESTAMP holds
// one through the node makers.
#pragma once

#include <cstdint>

#include "zkernel/functions/base/enode_func.h"

namespace tqr {

class I_Database;

class ENode_Func_Now final : public ENode_Func {
 public:
  ENode_Func_Now();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Now(*this)); }

  // Volatile: never folded into a constant.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  ResultType CalcResultType() override;

  // The packed date-time, date in the high word. Never NULL.
  int64_t get_LLong(uint32_t record) override;
  // The time word, as date-time constants give it.
  int32_t get_Long(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // In the date-time format of the statement's database (the thread's current
  // one before preprocessing), else the locale's.
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  DTFormat const* get_DTFormat() const override;

  // Keeps the statement's database for the text form.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Now(ENode_Func_Now const& other);

  String Render(int64_t packed) const;

  // Borrowed: the database outlives its statements.
  I_Database* mDatabase = nullptr;
};

}  // namespace tqr
