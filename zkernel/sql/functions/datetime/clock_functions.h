// The clock's date and time (CURDATE, CURTIME; NOW has a file of its own),
// the date or the time of a date-time (GETDATE, GETTIME), and date-times as
// seconds since 1970-01-01 00:00:00 and back (UNIX_TIMESTAMP,
// FROM_UNIX_TIMESTAMP). The seconds count the date-time as it is written:
// no time zone is applied, and milliseconds are dropped both ways.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/datetime/enode_func_datetime.h"

namespace tqr {

// CURDATE(): the date of the local clock at every evaluation.
class ENode_Func_CurrDate final : public ENode_Func_DateTime {
 public:
  ENode_Func_CurrDate();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_CurrDate(*this)); }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATE; }

 private:
  ENode_Func_CurrDate(ENode_Func_CurrDate const& other) = default;
};

// CURTIME(): the time of day of the local clock, with milliseconds.
class ENode_Func_CurrTime final : public ENode_Func_DateTime {
 public:
  ENode_Func_CurrTime();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_CurrTime(*this)); }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_TIME; }

 private:
  ENode_Func_CurrTime(ENode_Func_CurrTime const& other) = default;
};

// GETDATE([date]): the date of the argument; without one, of NOW(), which
// preprocessing adds as the argument.
class ENode_Func_GetDate final : public ENode_Func_DateTime {
 public:
  ENode_Func_GetDate();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_GetDate(*this)); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATE; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_GetDate(ENode_Func_GetDate const& other) = default;
};

// GETTIME(date): the time of the argument, with its millisecond.
class ENode_Func_GetTime final : public ENode_Func_DateTime {
 public:
  ENode_Func_GetTime();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_GetTime(*this)); }
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_TIME; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_GetTime(ENode_Func_GetTime const& other) = default;
};

// UNIX_TIMESTAMP(date-time): seconds since 1970-01-01 00:00:00, negative
// before; get_Long cuts it to 32 bits.
class ENode_Func_UnixTimeStamp final : public ENode_Func_DateTime {
 public:
  ENode_Func_UnixTimeStamp();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_UnixTimeStamp(*this)); }
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Long(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_INT; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_UnixTimeStamp(ENode_Func_UnixTimeStamp const& other) = default;
};

// FROM_UNIX_TIMESTAMP(seconds): the date-time, millisecond 0. NULL for a
// count whose date lies outside the packed years or before the first Julian
// day.
class ENode_Func_FromUnixTimeStamp final : public ENode_Func_DateTimeResult {
 public:
  ENode_Func_FromUnixTimeStamp();
  smart_ptr<I_Node> Clone() const override {
    return smart_ptr<I_Node>(new ENode_Func_FromUnixTimeStamp(*this));
  }
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATETIME; }

 private:
  ENode_Func_FromUnixTimeStamp(ENode_Func_FromUnixTimeStamp const& other) = default;
};

// The packed date-time of a count of seconds since 1970-01-01 00:00:00;
// false when its year is beyond the packed dates'.
bool DateTimeFromUnixSeconds(int64_t seconds, int64_t& packed);

}  // namespace tqr
