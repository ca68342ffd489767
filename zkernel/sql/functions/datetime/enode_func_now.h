// NOW(): the local date and time with milliseconds, read from the clock on
// every evaluation; a statement gets no fixed value. CURRENT_TIMESTAMP holds
// one through the node makers.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/datetime/enode_func_datetime.h"

namespace tqr {

class ENode_Func_Now final : public ENode_Func_DateTimeResult {
 public:
  ENode_Func_Now();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Now(*this)); }

  // Volatile: never folded into a constant.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  ResultType FixedResultType() const override { return kResult_DATETIME; }

  // The packed date-time, date in the high word. Never NULL. Its text is in
  // the date-time format of the statement's database (the thread's current
  // one before preprocessing), else the locale's.
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_Now(ENode_Func_Now const& other) = default;
};

}  // namespace tqr
