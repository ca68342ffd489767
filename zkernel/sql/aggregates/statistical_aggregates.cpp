// The dispersion, covariance, correlation and regression aggregates.
#include "zkernel/sql/aggregates/accumulators.h"
#include "zkernel/sql/aggregates/aggregate_functions.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"

namespace tqr::zsql {
namespace {

char const* PopSampName(int32_t kind) {
  switch (kind) {
    case kAggr_StdDevPop:
      return "stddev_pop";
    case kAggr_StdDevSamp:
      return "stddev_samp";
    case kAggr_VarPop:
      return "var_pop";
    default:
      return "var_samp";
  }
}

struct PairedKind {
  int32_t mKind;
  char const* mName;
  bool (*mFinish)(PairAccumulator const&, double&);
};

constexpr PairedKind kPairedKinds[] = {
    {kAggr_Corr, "corr", &FinishCorr},
    {kAggr_CovarPop, "covar_pop", &FinishCovarPop},
    {kAggr_CovarSamp, "covar_samp", &FinishCovarSamp},
    {kAggr_RegrAvgX, "regr_avgx", &FinishRegrAvgX},
    {kAggr_RegrAvgY, "regr_avgy", &FinishRegrAvgY},
    {kAggr_RegrCount, "regr_count", nullptr},
    {kAggr_RegrIntercept, "regr_intercept", &FinishRegrIntercept},
    {kAggr_RegrR2, "regr_r2", &FinishRegrR2},
    {kAggr_RegrSlope, "regr_slope", &FinishRegrSlope},
    {kAggr_RegrSxx, "regr_sxx", &FinishRegrSxx},
    {kAggr_RegrSxy, "regr_sxy", &FinishRegrSxy},
    {kAggr_RegrSyy, "regr_syy", &FinishRegrSyy},
};

PairedKind const& PairedKindOf(int32_t kind) {
  for (PairedKind const& entry : kPairedKinds)
    if (entry.mKind == kind) return entry;
  return kPairedKinds[0];
}

}  // namespace

// ---- VAR_POP, VAR_SAMP, STDDEV_POP, STDDEV_SAMP

ENode_AgrFunc_PopSamp_Base::ENode_AgrFunc_PopSamp_Base(smart_ptr<I_ENode> argument, bool distinct,
                                                       String sourceSpan, int32_t kind)
    : ENode_AgrFunc_Base(std::move(argument), distinct, std::move(sourceSpan), kind, nullptr) {
  DescribeAs(PopSampName(kind));
}

smart_ptr<I_ENode> ENode_AgrFunc_PopSamp_Base::Preprocess_alg(Environment* environment) {
  ENode_AgrFunc_Base::Preprocess_alg(environment);
  RefuseArgumentsOfBytes(*this);
  return nullptr;
}

I_ENode::ResultType ENode_AgrFunc_PopSamp_Base::CalcResultType() {
  I_ENode* argument = get_FirstArg();
  mResultType = argument && argument->get_ResultType() == kResult_MONEY ? kResult_MONEY : kResult_DOUBLE;
  return mResultType;
}

void ENode_AgrFunc_PopSamp_Base::Calculate(AggregateGroup const& group) {
  EnsureResult(kTypeDouble);
  I_ENode* argument = get_FirstArg();
  PopSampAccumulator accumulator;
  DirectColumn column;
  if (GetDirectColumn(argument, group.mTable, mDistinct, column)) {
    // A value that is not finite makes the result NULL: the rest are not added.
    ScanColumnWith(column, group.mRecords, [&](ColumnNumber const& number) {
      if (!accumulator.mNonFinite) accumulator.AddValue(number.mDouble);
    });
  } else if (argument && mDistinct) {
    for (smart_ptr<I_Value> const& value : CollectValues(*argument, group.mRecords))
      if (!accumulator.AddValue(value->get_Double())) break;
  } else if (argument) {
    for (uint32_t record : group.mRecords) {
      const double value = argument->get_Double(At(*argument, record));
      if (argument->get_IsNull()) continue;
      if (!accumulator.AddValue(value)) break;
    }
  }
  double result = 0;
  bool found = false;
  switch (mKind) {
    case kAggr_StdDevPop:
      found = FinishStdDevPop(accumulator, result);
      break;
    case kAggr_StdDevSamp:
      found = FinishStdDevSamp(accumulator, result);
      break;
    case kAggr_VarPop:
      found = FinishVarPop(accumulator, result);
      break;
    default:
      found = FinishVarSamp(accumulator, result);
      break;
  }
  if (found)
    SetResultDouble(result);
  else
    SetResultNull();
}

// ---- the pairs

ENode_AgrFunc_Paired_Base::ENode_AgrFunc_Paired_Base(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second,
                                                     String sourceSpan, int32_t kind)
    : ENode_AgrFunc_Base(std::move(first), std::move(second), std::move(sourceSpan), kind) {
  DescribeAs(PairedKindOf(kind).mName);
  if (kind == kAggr_RegrCount) mResultType = kResult_INT;
}

smart_ptr<I_ENode> ENode_AgrFunc_Paired_Base::Preprocess_alg(Environment* environment) {
  ENode_AgrFunc_Base::Preprocess_alg(environment);
  // A count of pairs reads no number of them.
  if (mKind != kAggr_RegrCount) RefuseArgumentsOfBytes(*this);
  return nullptr;
}

I_ENode::ResultType ENode_AgrFunc_Paired_Base::CalcResultType() {
  if (mKind == kAggr_RegrCount) return mResultType = kResult_INT;
  mResultType = kResult_DOUBLE;
  if (mKind == kAggr_Corr || mKind == kAggr_CovarPop || mKind == kAggr_CovarSamp)
    for (uint32_t i = 1; i <= 2; ++i)
      if (I_ENode* argument = get_Arg(i); argument && argument->get_ResultType() == kResult_MONEY)
        mResultType = kResult_MONEY;
  return mResultType;
}

void ENode_AgrFunc_Paired_Base::Calculate(AggregateGroup const& group) {
  const bool count = mKind == kAggr_RegrCount;
  EnsureResult(count ? kTypeLLong : kTypeDouble);
  I_ENode* y = get_Arg(1);
  I_ENode* x = get_Arg(2);
  PairAccumulator accumulator;
  if (x && y)
    for (uint32_t record : group.mRecords) {
      const double second = x->get_Double(At(*x, record));
      if (x->get_IsNull()) continue;
      const double first = y->get_Double(At(*y, record));
      if (y->get_IsNull()) continue;
      accumulator.Add(first, second);
    }
  if (count) {
    SetResultLLong(static_cast<int64_t>(accumulator.mCount));
    return;
  }
  double result = 0;
  if (PairedKindOf(mKind).mFinish(accumulator, result))
    SetResultDouble(result);
  else
    SetResultNull();
}

}  // namespace tqr::zsql

// ---- the running forms

namespace tqr::zsql {

bool ENode_AgrFunc_PopSamp_Base::DoStartRunning() {
  mRunningRecord = {};
  return true;
}

void ENode_AgrFunc_PopSamp_Base::AddRunning(uint32_t record) {
  I_ENode* argument = get_FirstArg();
  if (!argument || mRunningRecord.mNonFinite) return;
  const double value = argument->get_Double(At(*argument, record));
  if (!argument->get_IsNull()) mRunningRecord.AddValue(value);
}

void ENode_AgrFunc_PopSamp_Base::DoFinishRunning() {
  EnsureResult(kTypeDouble);
  double result = 0;
  bool found = false;
  switch (mKind) {
    case kAggr_StdDevPop:
      found = FinishStdDevPop(mRunningRecord, result);
      break;
    case kAggr_StdDevSamp:
      found = FinishStdDevSamp(mRunningRecord, result);
      break;
    case kAggr_VarPop:
      found = FinishVarPop(mRunningRecord, result);
      break;
    default:
      found = FinishVarSamp(mRunningRecord, result);
      break;
  }
  if (found)
    SetResultDouble(result);
  else
    SetResultNull();
}

bool ENode_AgrFunc_Paired_Base::DoStartRunning() {
  mRunningRecord = {};
  return true;
}

void ENode_AgrFunc_Paired_Base::AddRunning(uint32_t record) {
  I_ENode* y = get_Arg(1);
  I_ENode* x = get_Arg(2);
  if (!x || !y) return;
  const double second = x->get_Double(At(*x, record));
  if (x->get_IsNull()) return;
  const double first = y->get_Double(At(*y, record));
  if (y->get_IsNull()) return;
  mRunningRecord.Add(first, second);
}

void ENode_AgrFunc_Paired_Base::DoFinishRunning() {
  const bool count = mKind == kAggr_RegrCount;
  EnsureResult(count ? kTypeLLong : kTypeDouble);
  if (count) {
    SetResultLLong(static_cast<int64_t>(mRunningRecord.mCount));
    return;
  }
  double result = 0;
  if (PairedKindOf(mKind).mFinish(mRunningRecord, result))
    SetResultDouble(result);
  else
    SetResultNull();
}

}  // namespace tqr::zsql
