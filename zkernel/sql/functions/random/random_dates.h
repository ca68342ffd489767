// Random dates, times and date-times between two bounds, both included.
// Every valid value between the bounds is equally likely: dates are drawn as
// day numbers and times as milliseconds, so no draw falls on a day the month
// does not have. RAND_TIME accepts 24:00:00.000 as its upper bound. Reversed
// bounds raise xMethodError ERR_METHOD_WRONG_PARAM_VALUE with the display
// name and the bounds' codes, "min, max". A NULL bound gives NULL. The nodes
// are volatile.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/datetime/enode_func_datetime.h"

namespace tqr {

class ENode_Func_Rand_Date final : public ENode_Func_DateTime {
 public:
  ENode_Func_Rand_Date();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_Date(*this); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATE; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Rand_Date(ENode_Func_Rand_Date const&) = default;
};

class ENode_Func_Rand_Time final : public ENode_Func_DateTime {
 public:
  ENode_Func_Rand_Time();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_Time(*this); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_TIME; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Rand_Time(ENode_Func_Rand_Time const&) = default;
};

class ENode_Func_Rand_DateTime final : public ENode_Func_DateTimeResult {
 public:
  ENode_Func_Rand_DateTime();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_DateTime(*this); }
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATETIME; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Rand_DateTime(ENode_Func_Rand_DateTime const&) = default;
};

// Installs the catalogue's makers of the random dates and times.
void RegisterRandomDateClasses();

}  // namespace tqr
