// COUNT, COUNT(*), SUM, AVG and the bitwise aggregates.
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/aggregates/accumulators.h"
#include "zkernel/sql/aggregates/aggregate_functions.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/aggregates/hash_grouping.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

// How a sum reads its argument.
enum class SumKind : uint8_t { kSigned, kUnsigned, kFloat };

SumKind SumKindOf(I_ENode& argument) {
  switch (argument.get_ValueType()) {
    case kTypeUShort:
    case kTypeUMedium:
    case kTypeULong:
    case kTypeULLong:
      return SumKind::kUnsigned;
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDecimal:
    case kTypeMoney:
      return SumKind::kFloat;
    default:
      break;
  }
  const I_ENode::ResultType type = argument.get_ResultType();
  return type == I_ENode::kResult_DOUBLE || type == I_ENode::kResult_MONEY ? SumKind::kFloat
                                                                           : SumKind::kSigned;
}

// Whether a sum adds amounts of money, on their ten-thousandths.
bool SumsAmounts(I_ENode& argument) {
  return argument.get_ResultType() == I_ENode::kResult_MONEY || argument.get_ValueType() == kTypeMoney;
}

void CheckSummable(I_ENode* argument, char const* arrayText, char const* variantText) {
  if (!argument) return;
  // Bytes have no number: every row would add 0.
  if (HoldsBytesWithoutNumber(*argument)) throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  switch (argument->get_ResultType()) {
    case I_ENode::kResult_DATETIME:
    case I_ENode::kResult_DATE:
    case I_ENode::kResult_TIME:
      throw xSyntaxOrAccessSQLError(ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC);
    case I_ENode::kResult_ARRAY:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, arrayText);
    case I_ENode::kResult_VARIANT:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, variantText);
    default:
      break;
  }
}

// Feeds `add` the group's non-NULL values: the node's getters row by row,
// or the distinct values when the aggregate asks for DISTINCT.
template <class Read, class FromValue, class Add>
void ForEachNumber(JoinRows const* rows, std::vector<smart_ptr<I_Value>> const* distinct, I_ENode& argument,
                   std::span<uint32_t const> records, Read read, FromValue fromValue, Add add) {
  if (distinct) {
    for (smart_ptr<I_Value> const& value : *distinct) add(fromValue(*value));
    return;
  }
  for (uint32_t record : records) {
    auto number = read(argument, BindRow(rows, argument, record));
    if (!argument.get_IsNull()) add(number);
  }
}

}  // namespace

// ---- COUNT

ENode_AgrFunc_Count::ENode_AgrFunc_Count(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan)
    : ENode_AgrFunc_Base(std::move(argument), distinct, std::move(sourceSpan), kAggr_Count, nullptr) {
  DescribeAs("count");
  mResultType = kResult_INT;
}

void ENode_AgrFunc_Count::Calculate(AggregateGroup const& group) {
  EnsureResult(kTypeLLong);
  if (group.mWholeTable && !mJoinRows && AnswerWholeTable(*group.mWholeTable)) return;
  I_ENode* argument = get_FirstArg();
  int64_t count = 0;
  DirectColumn column;
  uint64_t distinct = 0;
  if (argument && mDistinct && GetDirectColumn(argument, group.mTable, false, column) &&
      CountDistinctNumbers(column, group.mRecords, distinct)) {
    count = static_cast<int64_t>(distinct);
  } else if (argument && mDistinct) {
    count = static_cast<int64_t>(CountDistinctValues(*argument, group.mRecords));
  } else if (argument) {
    ArgumentReader reader(*argument, mJoinRows);
    for (uint32_t record : group.mRecords)
      if (reader.Read(record)) ++count;
  }
  SetResultLLong(count);
}

bool ENode_AgrFunc_Count::AnswerWholeTable(I_TableEx const& table) {
  if (!mDistinct) return false;
  I_ENode* argument = get_FirstArg();
  Index_Imp* index = GetValueOrderedIndex(argument, table);
  if (!index || KeysMayBeCut(*index)) return false;
  try {
    // Values are distinct as the keys are when they compare alike.
    smart_ptr<IndexIterator_Imp> keys = index->get_IndexIterator();
    const uint32_t first = keys ? keys->First() : 0;
    if (first != 0) {
      ArgumentReader reader(*argument);
      I_Value* sample = reader.Read(first);
      if (!sample || !KeysCompareAsValues(*index, *sample)) return false;
    }
    // The keys hold no NULL, and each distinct value once.
    const uint32_t distinct = index->get_DistinctValueCount();
    EnsureResult(kTypeLLong);
    SetResultLLong(distinct);
    return true;
  } catch (xException const&) {
    // The keys are a shortcut only: whatever fails in them, the records
    // still give the count.
    return false;
  }
}

std::unique_ptr<GroupedPass> ENode_AgrFunc_Count::RunGroupedPass(GroupedRecords const& records) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  // The scan hands out the items that are not NULL: those the count counts.
  if (!argument || !GetDirectColumn(argument, records.mTable, mDistinct, column)) return nullptr;
  return MakeColumnGroupedPass<int64_t>(
      records, column, [](int64_t& count, ColumnNumber const&) { ++count; },
      [this](int64_t const& count) {
        EnsureResult(kTypeLLong);
        SetResultLLong(count);
      });
}

std::unique_ptr<FusedPass> ENode_AgrFunc_Count::MakeFusedPass(I_Table const* table) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  if (!argument || !GetDirectColumn(argument, table, mDistinct, column)) return nullptr;
  return MakeColumnFusedPass<int64_t>(
      column, [](int64_t& count, ColumnNumber const&) { ++count; },
      [this](int64_t const& count) {
        EnsureResult(kTypeLLong);
        SetResultLLong(count);
      });
}

std::unique_ptr<FusedPass> ENode_AgrFunc_Count::MakeUngroupedPass(I_Table const* table) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  if (!mDistinct || !argument || !GetDirectColumn(argument, table, false, column) || !gHashGroupingAllowed)
    return MakeFusedPass(table);
  return MakeDistinctCountPass(column, [this](uint64_t count) {
    EnsureResult(kTypeLLong);
    SetResultLLong(static_cast<int64_t>(count));
  });
}

ENode_AgrFunc_CountStar::ENode_AgrFunc_CountStar(String sourceSpan)
    : ENode_AgrFunc_Base(std::move(sourceSpan), kAggr_CountStar) {
  DescribeAs("count(*)");
  mResultType = kResult_INT;
}

bool ENode_AgrFunc_CountStar::AnswerWholeTable(I_TableEx const& table) {
  EnsureResult(kTypeLLong);
  SetResultLLong(table.get_RecordCount());
  return true;
}

void ENode_AgrFunc_CountStar::Calculate(AggregateGroup const& group) {
  EnsureResult(kTypeLLong);
  SetResultLLong(static_cast<int64_t>(group.mRowCount));
}

// ---- SUM

ENode_Func_Sum::ENode_Func_Sum(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan)
    : ENode_AgrFunc_Base(std::move(argument), distinct, std::move(sourceSpan), kAggr_Sum, nullptr) {
  DescribeAs("sum");
}

smart_ptr<I_ENode> ENode_Func_Sum::Preprocess_alg(Environment* environment) {
  ENode_AgrFunc_Base::Preprocess_alg(environment);
  CheckSummable(get_FirstArg(), "Array type for sum function", "Variant type for sum function");
  return nullptr;
}

I_ENode::ResultType ENode_Func_Sum::CalcResultType() {
  I_ENode* argument = get_FirstArg();
  const ResultType type = argument ? argument->get_ResultType() : kResult_NULL;
  mResultType = type == kResult_DOUBLE || type == kResult_MONEY ? type : kResult_INT;
  return mResultType;
}

void ENode_Func_Sum::Calculate(AggregateGroup const& group) {
  I_ENode* argument = get_FirstArg();
  if (!argument) {
    EnsureResult(kTypeLLong);
    SetResultNull();
    return;
  }
  const SumKind kind = SumKindOf(*argument);
  const bool money = SumsAmounts(*argument);
  DirectColumn column;
  const bool scan = GetDirectColumn(argument, group.mTable, mDistinct, column);
  std::vector<smart_ptr<I_Value>> values;
  if (mDistinct) values = CollectValues(*argument, group.mRecords);
  auto const* distinct = mDistinct ? &values : nullptr;
  switch (kind) {
    case SumKind::kSigned: {
      EnsureResult(kTypeLLong);
      SignedSumAccumulator sum;
      if (scan)
        ScanColumnWith(column, group.mRecords, [&](ColumnNumber const& number) { sum.Add(number.mInteger); });
      else
        ForEachNumber(
            mJoinRows, distinct, *argument, group.mRecords,
            [](I_ENode& node, uint32_t record) { return node.get_LLong(record); },
            [](I_Value const& value) { return value.get_LLong(); }, [&](int64_t value) { sum.Add(value); });
      FinishSignedSum(sum);
      return;
    }
    case SumKind::kUnsigned: {
      EnsureResult(kTypeULLong);
      UnsignedSumAccumulator sum;
      if (scan)
        ScanColumnWith(column, group.mRecords,
                       [&](ColumnNumber const& number) { sum.Add(static_cast<uint64_t>(number.mInteger)); });
      else
        ForEachNumber(
            mJoinRows, distinct, *argument, group.mRecords,
            [](I_ENode& node, uint32_t record) { return static_cast<uint64_t>(node.get_LLong(record)); },
            [](I_Value const& value) { return value.get_ULLong(); }, [&](uint64_t value) { sum.Add(value); });
      FinishUnsignedSum(sum);
      return;
    }
    case SumKind::kFloat: {
      if (money) {
        EnsureResult(kTypeMoney);
        AmountSumAccumulator sum;
        ForEachNumber(mJoinRows, distinct, *argument, group.mRecords, AmountOf, AmountOfNumber,
                      [&](int64_t amount) { sum.Add(amount); });
        FinishAmountSum(sum);
        return;
      }
      EnsureResult(kTypeDouble);
      FloatSumAccumulator sum;
      if (scan)
        ScanColumnWith(column, group.mRecords, [&](ColumnNumber const& number) { sum.Add(number.mDouble); });
      else
        ForEachNumber(
            mJoinRows, distinct, *argument, group.mRecords,
            [](I_ENode& node, uint32_t record) { return node.get_Double(record); },
            [](I_Value const& value) { return value.get_Double(); }, [&](double value) { sum.Add(value); });
      FinishFloatSum(sum);
      return;
    }
  }
}

void ENode_Func_Sum::FinishSignedSum(SignedSumAccumulator const& sum) {
  EnsureResult(kTypeLLong);
  if (sum.Overflows()) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  if (sum.mHasValue)
    SetResultLLong(static_cast<int64_t>(sum.mSum));
  else
    SetResultNull();
}

void ENode_Func_Sum::FinishUnsignedSum(UnsignedSumAccumulator const& sum) {
  EnsureResult(kTypeULLong);
  if (sum.mOverflow) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  if (!sum.mHasValue) {
    SetResultNull();
    return;
  }
  mResult->put_ULLong(sum.mSum);
  mResult->put_IsNull(false);
  mIsNull = false;
}

void ENode_Func_Sum::FinishFloatSum(FloatSumAccumulator const& sum) {
  if (sum.mHasValue)
    SetResultDouble(sum.mSum.mSum);
  else
    SetResultNull();
}

void ENode_Func_Sum::FinishAmountSum(AmountSumAccumulator const& sum) {
  EnsureResult(kTypeMoney);
  if (!sum.mHasValue) {
    SetResultNull();
    return;
  }
  if (sum.mSum < INT64_MIN || sum.mSum > INT64_MAX) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  PutAmount(*mResult, static_cast<int64_t>(sum.mSum));
  mResult->put_IsNull(false);
  mIsNull = false;
}

template <class Maker>
std::unique_ptr<typename Maker::Pass> ENode_Func_Sum::MakeColumnPass(DirectColumn const& column,
                                                                     Maker const& maker) {
  I_ENode& argument = *get_FirstArg();
  switch (SumKindOf(argument)) {
    case SumKind::kSigned:
      return maker.template Make<SignedSumAccumulator>(
          column, [](SignedSumAccumulator& sum, ColumnNumber const& number) { sum.Add(number.mInteger); },
          [this](SignedSumAccumulator const& sum) { FinishSignedSum(sum); });
    case SumKind::kUnsigned:
      return maker.template Make<UnsignedSumAccumulator>(
          column,
          [](UnsignedSumAccumulator& sum, ColumnNumber const& number) {
            sum.Add(static_cast<uint64_t>(number.mInteger));
          },
          [this](UnsignedSumAccumulator const& sum) { FinishUnsignedSum(sum); });
    case SumKind::kFloat: {
      const bool money = argument.get_ResultType() == kResult_MONEY || argument.get_ValueType() == kTypeMoney;
      // The average's accumulator, fed alike: an AVG of the same column in
      // a fused grouping then keeps the one sum for both.
      return maker.template Make<AvgAccumulator>(column, AddToAverage{},
                                                 [this, money](AvgAccumulator const& sum) {
                                                   EnsureResult(money ? kTypeMoney : kTypeDouble);
                                                   if (sum.mCount != 0)
                                                     SetResultDouble(sum.mSum.mSum);
                                                   else
                                                     SetResultNull();
                                                 });
    }
  }
  return nullptr;
}

std::unique_ptr<GroupedPass> ENode_Func_Sum::RunGroupedPass(GroupedRecords const& records) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  if (!argument || !GetDirectColumn(argument, records.mTable, mDistinct, column)) return nullptr;
  return MakeColumnPass(column, GroupedPassMaker{records});
}

std::unique_ptr<FusedPass> ENode_Func_Sum::MakeFusedPass(I_Table const* table) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  if (!argument || !GetDirectColumn(argument, table, mDistinct, column)) return nullptr;
  return MakeColumnPass(column, FusedPassMaker{});
}

// ---- AVG

ENode_AgrFunc_Avg::ENode_AgrFunc_Avg(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan)
    : ENode_AgrFunc_Base(std::move(argument), distinct, std::move(sourceSpan), kAggr_Avg, nullptr) {
  DescribeAs("avg");
}

smart_ptr<I_ENode> ENode_AgrFunc_Avg::Preprocess_alg(Environment* environment) {
  ENode_AgrFunc_Base::Preprocess_alg(environment);
  CheckSummable(get_FirstArg(), "Array type for avg function", "Variant type for avg function");
  return nullptr;
}

I_ENode::ResultType ENode_AgrFunc_Avg::CalcResultType() {
  I_ENode* argument = get_FirstArg();
  mResultType = argument && argument->get_ResultType() == kResult_MONEY ? kResult_MONEY : kResult_DOUBLE;
  return mResultType;
}

void ENode_AgrFunc_Avg::Calculate(AggregateGroup const& group) {
  I_ENode* argument = get_FirstArg();
  EnsureResult(get_ResultType() == kResult_MONEY ? kTypeMoney : kTypeDouble);
  if (!argument) {
    SetResultNull();
    return;
  }
  DirectColumn column;
  const bool scan = GetDirectColumn(argument, group.mTable, mDistinct, column);
  std::vector<smart_ptr<I_Value>> values;
  if (mDistinct) values = CollectValues(*argument, group.mRecords);
  auto const* distinct = mDistinct ? &values : nullptr;
  if (get_ResultType() == kResult_MONEY) {
    AmountAvgAccumulator avg;
    ForEachNumber(mJoinRows, distinct, *argument, group.mRecords, AmountOf, AmountOfNumber,
                  [&](int64_t amount) { avg.Add(amount); });
    FinishAmountAverage(avg);
    return;
  }
  double average = 0;
  bool found = false;
  switch (SumKindOf(*argument)) {
    case SumKind::kSigned: {
      IntAvgAccumulator avg;
      ForEachNumber(
          mJoinRows, distinct, *argument, group.mRecords,
          [](I_ENode& node, uint32_t record) { return node.get_LLong(record); },
          [](I_Value const& value) { return value.get_LLong(); }, [&](int64_t value) { avg.Add(value); });
      found = avg.Finish(average);
      break;
    }
    case SumKind::kUnsigned: {
      IntAvgAccumulator avg;
      if (scan)
        ScanColumnWith(column, group.mRecords, [&](ColumnNumber const& number) {
          avg.AddUnsigned(static_cast<uint64_t>(number.mInteger));
        });
      else
        ForEachNumber(
            mJoinRows, distinct, *argument, group.mRecords,
            [](I_ENode& node, uint32_t record) { return static_cast<uint64_t>(node.get_LLong(record)); },
            [](I_Value const& value) { return value.get_ULLong(); },
            [&](uint64_t value) { avg.AddUnsigned(value); });
      found = avg.Finish(average);
      break;
    }
    case SumKind::kFloat: {
      AvgAccumulator avg;
      if (scan)
        ScanColumnWith(column, group.mRecords, [&](ColumnNumber const& number) { avg.Add(number.mDouble); });
      else
        ForEachNumber(
            mJoinRows, distinct, *argument, group.mRecords,
            [](I_ENode& node, uint32_t record) { return node.get_Double(record); },
            [](I_Value const& value) { return value.get_Double(); }, [&](double value) { avg.Add(value); });
      found = avg.Finish(average);
      break;
    }
  }
  if (found)
    SetResultDouble(average);
  else
    SetResultNull();
}

void ENode_AgrFunc_Avg::FinishAmountAverage(AmountAvgAccumulator const& avg) {
  EnsureResult(kTypeMoney);
  int64_t average = 0;
  if (!avg.Finish(average)) {
    SetResultNull();
    return;
  }
  PutAmount(*mResult, average);
  mResult->put_IsNull(false);
  mIsNull = false;
}

template <class Maker>
std::unique_ptr<typename Maker::Pass> ENode_AgrFunc_Avg::MakeColumnPass(I_Table const* table,
                                                                        Maker const& maker) {
  I_ENode* argument = get_FirstArg();
  DirectColumn column;
  // A signed argument is read through its node, as Calculate reads it.
  if (!argument || SumKindOf(*argument) == SumKind::kSigned ||
      !GetDirectColumn(argument, table, mDistinct, column))
    return nullptr;
  const uint32_t resultType = get_ResultType() == kResult_MONEY ? kTypeMoney : kTypeDouble;
  auto finish = [this, resultType](auto const& avg) {
    EnsureResult(resultType);
    double average = 0;
    if (avg.Finish(average))
      SetResultDouble(average);
    else
      SetResultNull();
  };
  if (SumKindOf(*argument) == SumKind::kUnsigned)
    return maker.template Make<IntAvgAccumulator>(
        column,
        [](IntAvgAccumulator& avg, ColumnNumber const& number) {
          avg.AddUnsigned(static_cast<uint64_t>(number.mInteger));
        },
        finish);
  return maker.template Make<AvgAccumulator>(column, AddToAverage{}, finish);
}

std::unique_ptr<GroupedPass> ENode_AgrFunc_Avg::RunGroupedPass(GroupedRecords const& records) {
  return MakeColumnPass(records.mTable, GroupedPassMaker{records});
}

std::unique_ptr<FusedPass> ENode_AgrFunc_Avg::MakeFusedPass(I_Table const* table) {
  return MakeColumnPass(table, FusedPassMaker{});
}

// ---- BIT_AND_AGG, BIT_OR_AGG, BIT_XOR_AGG

ENode_AgrFunc_Bit_Base::ENode_AgrFunc_Bit_Base(smart_ptr<I_ENode> argument, String sourceSpan, int32_t kind)
    : ENode_AgrFunc_Base(std::move(argument), false, std::move(sourceSpan), kind, nullptr) {
  DescribeAs(kind == kAggr_BitAnd ? "bit_and_agg" : kind == kAggr_BitOr ? "bit_or_agg" : "bit_xor_agg");
  mResultType = kResult_INT;
}

smart_ptr<I_ENode> ENode_AgrFunc_Bit_Base::Preprocess_alg(Environment* environment) {
  ENode_AgrFunc_Base::Preprocess_alg(environment);
  RefuseArgumentsOfBytes(*this);
  return nullptr;
}

void ENode_AgrFunc_Bit_Base::Calculate(AggregateGroup const& group) {
  EnsureResult(kTypeLLong);
  uint64_t bits = mKind == kAggr_BitAnd ? ~uint64_t{0} : 0;
  if (I_ENode* argument = get_FirstArg())
    for (uint32_t record : group.mRecords) {
      const auto value = static_cast<uint64_t>(argument->get_LLong(At(*argument, record)));
      if (argument->get_IsNull()) continue;
      if (mKind == kAggr_BitAnd)
        bits &= value;
      else if (mKind == kAggr_BitOr)
        bits |= value;
      else
        bits ^= value;
    }
  SetResultLLong(static_cast<int64_t>(bits));
}

}  // namespace tqr::zsql

// ---- the running forms

namespace tqr::zsql {

bool ENode_AgrFunc_Count::DoStartRunning() {
  mRunningCount = 0;
  return true;
}

void ENode_AgrFunc_Count::AddRunning(uint32_t record) {
  if (I_ENode* argument = get_FirstArg(); argument && ReadRunning(*argument, record)) ++mRunningCount;
}

void ENode_AgrFunc_Count::DoFinishRunning() {
  EnsureResult(kTypeLLong);
  SetResultLLong(mRunningCount);
}

bool ENode_AgrFunc_CountStar::DoStartRunning() {
  mRunningCount = 0;
  return true;
}

void ENode_AgrFunc_CountStar::AddRunning(uint32_t) {
  ++mRunningCount;
}

void ENode_AgrFunc_CountStar::DoFinishRunning() {
  EnsureResult(kTypeLLong);
  SetResultLLong(mRunningCount);
}

bool ENode_Func_Sum::DoStartRunning() {
  I_ENode* argument = get_FirstArg();
  if (!argument) return false;
  mRunningKind = static_cast<uint8_t>(SumKindOf(*argument));
  mRunningAmounts = SumsAmounts(*argument);
  mRunningSigned = {};
  mRunningUnsigned = {};
  mRunningFloat = {};
  mRunningAmount = {};
  return true;
}

void ENode_Func_Sum::AddRunning(uint32_t record) {
  I_ENode& argument = *get_FirstArg();
  const uint32_t at = At(argument, record);
  switch (static_cast<SumKind>(mRunningKind)) {
    case SumKind::kSigned:
      if (const int64_t value = argument.get_LLong(at); !argument.get_IsNull()) mRunningSigned.Add(value);
      return;
    case SumKind::kUnsigned:
      if (const auto value = static_cast<uint64_t>(argument.get_LLong(at)); !argument.get_IsNull())
        mRunningUnsigned.Add(value);
      return;
    case SumKind::kFloat:
      if (mRunningAmounts) {
        if (const int64_t amount = AmountOf(argument, at); !argument.get_IsNull()) mRunningAmount.Add(amount);
        return;
      }
      if (const double value = argument.get_Double(at); !argument.get_IsNull()) mRunningFloat.Add(value);
      return;
  }
}

void ENode_Func_Sum::DoFinishRunning() {
  switch (static_cast<SumKind>(mRunningKind)) {
    case SumKind::kSigned:
      EnsureResult(kTypeLLong);
      if (mRunningSigned.Overflows()) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
      if (mRunningSigned.mHasValue)
        SetResultLLong(static_cast<int64_t>(mRunningSigned.mSum));
      else
        SetResultNull();
      return;
    case SumKind::kUnsigned:
      EnsureResult(kTypeULLong);
      if (mRunningUnsigned.mOverflow) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
      if (!mRunningUnsigned.mHasValue) {
        SetResultNull();
        return;
      }
      mResult->put_ULLong(mRunningUnsigned.mSum);
      mResult->put_IsNull(false);
      return;
    case SumKind::kFloat: {
      if (mRunningAmounts) {
        FinishAmountSum(mRunningAmount);
        return;
      }
      EnsureResult(kTypeDouble);
      if (mRunningFloat.mHasValue)
        SetResultDouble(mRunningFloat.mSum.mSum);
      else
        SetResultNull();
      return;
    }
  }
}

bool ENode_AgrFunc_Avg::DoStartRunning() {
  I_ENode* argument = get_FirstArg();
  if (!argument) return false;
  mRunningKind = static_cast<uint8_t>(SumKindOf(*argument));
  mRunningAmounts = get_ResultType() == kResult_MONEY;
  mRunningInt = {};
  mRunningFloat = {};
  mRunningAmount = {};
  return true;
}

void ENode_AgrFunc_Avg::AddRunning(uint32_t record) {
  I_ENode& argument = *get_FirstArg();
  const uint32_t at = At(argument, record);
  if (mRunningAmounts) {
    if (const int64_t amount = AmountOf(argument, at); !argument.get_IsNull()) mRunningAmount.Add(amount);
    return;
  }
  switch (static_cast<SumKind>(mRunningKind)) {
    case SumKind::kSigned:
      if (const int64_t value = argument.get_LLong(at); !argument.get_IsNull()) mRunningInt.Add(value);
      return;
    case SumKind::kUnsigned:
      if (const auto value = static_cast<uint64_t>(argument.get_LLong(at)); !argument.get_IsNull())
        mRunningInt.AddUnsigned(value);
      return;
    case SumKind::kFloat:
      if (const double value = argument.get_Double(at); !argument.get_IsNull()) mRunningFloat.Add(value);
      return;
  }
}

void ENode_AgrFunc_Avg::DoFinishRunning() {
  if (mRunningAmounts) {
    FinishAmountAverage(mRunningAmount);
    return;
  }
  EnsureResult(kTypeDouble);
  double average = 0;
  const bool found = static_cast<SumKind>(mRunningKind) == SumKind::kFloat ? mRunningFloat.Finish(average)
                                                                           : mRunningInt.Finish(average);
  if (found)
    SetResultDouble(average);
  else
    SetResultNull();
}

bool ENode_AgrFunc_Bit_Base::DoStartRunning() {
  mRunningBits = mKind == kAggr_BitAnd ? ~uint64_t{0} : 0;
  return true;
}

void ENode_AgrFunc_Bit_Base::AddRunning(uint32_t record) {
  I_ENode* argument = get_FirstArg();
  if (!argument) return;
  const auto value = static_cast<uint64_t>(argument->get_LLong(At(*argument, record)));
  if (argument->get_IsNull()) return;
  if (mKind == kAggr_BitAnd)
    mRunningBits &= value;
  else if (mKind == kAggr_BitOr)
    mRunningBits |= value;
  else
    mRunningBits ^= value;
}

void ENode_AgrFunc_Bit_Base::DoFinishRunning() {
  EnsureResult(kTypeLLong);
  SetResultLLong(static_cast<int64_t>(mRunningBits));
}

}  // namespace tqr::zsql
