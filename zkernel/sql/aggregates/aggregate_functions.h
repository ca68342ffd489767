// The standard aggregates. Each class gives its result type and how it
// computes one group; the texts the catalogue lists come from the table of
// standard aggregates, so a node and its catalogue entry describe it alike.
// A family that differs only in its finishing rule is one class with the
// kind code choosing the rule.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/sql/aggregates/accumulators.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/aggregates/column_scan.h"

namespace tqr::zsql {

// COUNT(x) [DISTINCT]: the non-NULL values.
class ENode_AgrFunc_Count final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_Count(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_Count(*this); }

  void AddRunning(uint32_t record) override;
  std::unique_ptr<GroupedPass> RunGroupedPass(GroupedRecords const& records) override;
  std::unique_ptr<FusedPass> MakeFusedPass(I_Table const* table) override;
  std::unique_ptr<FusedPass> MakeUngroupedPass(I_Table const* table) override;
  // COUNT(DISTINCT field): the distinct keys of the field's index.
  bool AnswerWholeTable(I_TableEx const& table) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;
  bool get_RunsBackwards() const override { return true; }

 private:
  ENode_AgrFunc_Count(ENode_AgrFunc_Count const&) = default;
  int64_t mRunningCount = 0;
};

// COUNT(*): the group's rows.
class ENode_AgrFunc_CountStar final : public ENode_AgrFunc_Base {
 public:
  explicit ENode_AgrFunc_CountStar(String sourceSpan);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_CountStar(*this); }

  void AddRunning(uint32_t record) override;
  bool AnswerWholeTable(I_TableEx const& table) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;
  bool get_RunsBackwards() const override { return true; }

 private:
  ENode_AgrFunc_CountStar(ENode_AgrFunc_CountStar const&) = default;
  int64_t mRunningCount = 0;
};

// SUM: integers exactly (a sum past 64 bits fails with
// ERR_NUMERIC_VALUE_OUT_OF_RANGE), reals and money compensated.
class ENode_Func_Sum final : public ENode_AgrFunc_Base {
 public:
  ENode_Func_Sum(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Sum(*this); }
  // A date, time or date-time argument fails with
  // ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC, an array or variant one with
  // xFeatureError.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;

  void AddRunning(uint32_t record) override;
  std::unique_ptr<GroupedPass> RunGroupedPass(GroupedRecords const& records) override;
  std::unique_ptr<FusedPass> MakeFusedPass(I_Table const* table) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;

 private:
  void FinishSignedSum(SignedSumAccumulator const& sum);
  void FinishUnsignedSum(UnsignedSumAccumulator const& sum);
  void FinishFloatSum(FloatSumAccumulator const& sum);
  void FinishAmountSum(AmountSumAccumulator const& sum);
  // The column recipe both passes share, made by a GroupedPassMaker or a
  // FusedPassMaker.
  template <class Maker>
  std::unique_ptr<typename Maker::Pass> MakeColumnPass(DirectColumn const& column, Maker const& maker);
  ENode_Func_Sum(ENode_Func_Sum const&) = default;
  uint8_t mRunningKind = 0;
  SignedSumAccumulator mRunningSigned;
  UnsignedSumAccumulator mRunningUnsigned;
  FloatSumAccumulator mRunningFloat;
  // A sum of money, whose kind reads as kFloat.
  bool mRunningAmounts = false;
  AmountSumAccumulator mRunningAmount;
};

// AVG: a Double, or Money over money, computed on the amounts.
class ENode_AgrFunc_Avg final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_Avg(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_Avg(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;

  void AddRunning(uint32_t record) override;
  std::unique_ptr<GroupedPass> RunGroupedPass(GroupedRecords const& records) override;
  std::unique_ptr<FusedPass> MakeFusedPass(I_Table const* table) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;

 private:
  // Null for a signed argument, which is read through its node.
  template <class Maker>
  std::unique_ptr<typename Maker::Pass> MakeColumnPass(I_Table const* table, Maker const& maker);
  ENode_AgrFunc_Avg(ENode_AgrFunc_Avg const&) = default;
  // A MONEY result, exact on the amounts' ten-thousandths.
  void FinishAmountAverage(AmountAvgAccumulator const& avg);
  uint8_t mRunningKind = 0;
  IntAvgAccumulator mRunningInt;
  AvgAccumulator mRunningFloat;
  // An average of money, whose kind reads as kFloat.
  bool mRunningAmounts = false;
  AmountAvgAccumulator mRunningAmount;
};

// MIN and MAX (kind kAggr_Min, kAggr_Max): by the values' own comparison;
// the result has the argument's type.
class ENode_AgrFunc_MinMax_Base final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_MinMax_Base(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan, int32_t kind);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_MinMax_Base(*this); }
  ResultType CalcResultType() override;
  // An enumeration's item keeps its type: it compares with a name as the
  // column does.
  smart_ptr<I_Type> get_UserType() const override;
  // Of an array argument: its items, which the extreme holds.
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;
  // A text result is of the argument's kind and at least its declared
  // length: a column made for the result before any group is computed (a
  // query in FROM run again) holds every later extreme whole.
  void InitStringKind() override;
  int32_t get_MaxStringLength(uint32_t record) override;

  void AddRunning(uint32_t record) override;
  std::unique_ptr<GroupedPass> RunGroupedPass(GroupedRecords const& records) override;
  std::unique_ptr<FusedPass> MakeFusedPass(I_Table const* table) override;
  // The first (MIN) or last (MAX) key of the field's index.
  bool AnswerWholeTable(I_TableEx const& table) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;
  bool get_RunsBackwards() const override { return true; }

 private:
  // The extreme of a column scan: the first item that no later one beats.
  struct ColumnExtreme {
    bool mFound = false;
    ColumnNumber mExtreme;
    void Take(ColumnNumber const& number, int32_t kind);
  };
  // The result: the value of the extreme's record, read once.
  void FinishColumnExtreme(ColumnExtreme const& extreme);

  ENode_AgrFunc_MinMax_Base(ENode_AgrFunc_MinMax_Base const&) = default;
  smart_ptr<I_Value> mRunningBest;
};

// BIT_AND_AGG, BIT_OR_AGG, BIT_XOR_AGG over 64-bit patterns; without values
// -1, 0 and 0.
class ENode_AgrFunc_Bit_Base final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_Bit_Base(smart_ptr<I_ENode> argument, String sourceSpan, int32_t kind);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_Bit_Base(*this); }
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED), which every row
  // would read as 0.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  void AddRunning(uint32_t record) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;
  bool get_RunsBackwards() const override { return true; }

 private:
  ENode_AgrFunc_Bit_Base(ENode_AgrFunc_Bit_Base const&) = default;
  uint64_t mRunningBits = 0;
};

// FIRST and LAST: the value of the first or last row of the group, in the
// ORDER BY inside the call or else in the source's order; NULL stays NULL.
class ENode_AgrFunc_FirstLast_Base final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_FirstLast_Base(smart_ptr<I_ENode> argument, smart_ptr<OrderByList> orderBy, String sourceSpan,
                               int32_t kind);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_FirstLast_Base(*this); }
  ResultType CalcResultType() override;
  // An enumeration's item keeps its type: it compares with a name as the
  // column does.
  smart_ptr<I_Type> get_UserType() const override;
  // Of an array argument: its items, which the row's value holds.
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;

  void AddRunning(uint32_t record) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;
  bool get_RunsBackwards() const override { return true; }

 private:
  ENode_AgrFunc_FirstLast_Base(ENode_AgrFunc_FirstLast_Base const&) = default;
  uint32_t mRunningCount = 0;
  uint32_t mRunningFirst = 0;
  uint32_t mRunningLast = 0;
};

// GROUP_CONCAT: the non-NULL texts joined by the separator, at most
// `maxLength` characters when that is not 0.
class ENode_AgrFunc_Group_Concat final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_Group_Concat(smart_ptr<I_ENode> argument, bool distinct, String separator,
                             smart_ptr<OrderByList> orderBy, uint32_t maxLength, String sourceSpan);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_Group_Concat(*this); }

  String const& get_Separator() const { return mSeparator; }
  uint32_t get_MaxLength() const { return mMaxLength; }

 protected:
  void Calculate(AggregateGroup const& group) override;
  // The joined text, cut to MAX_LENGTH, as the result.
  void PutJoined(String joined);

 private:
  ENode_AgrFunc_Group_Concat(ENode_AgrFunc_Group_Concat const&) = default;

  String mSeparator;
  uint32_t mMaxLength;
};

// VAR_POP, VAR_SAMP, STDDEV_POP, STDDEV_SAMP.
class ENode_AgrFunc_PopSamp_Base final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_PopSamp_Base(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan, int32_t kind);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_PopSamp_Base(*this); }
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED), which every row
  // would read as 0.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;

  void AddRunning(uint32_t record) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;

 private:
  ENode_AgrFunc_PopSamp_Base(ENode_AgrFunc_PopSamp_Base const&) = default;
  PopSampAccumulator mRunningRecord;
};

// COVAR_POP, COVAR_SAMP, CORR and the REGR_ aggregates over (y, x) pairs in
// which neither value is NULL.
class ENode_AgrFunc_Paired_Base final : public ENode_AgrFunc_Base {
 public:
  ENode_AgrFunc_Paired_Base(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, String sourceSpan,
                            int32_t kind);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_Paired_Base(*this); }
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED), which every row
  // would read as 0.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;

  void AddRunning(uint32_t record) override;

 protected:
  void Calculate(AggregateGroup const& group) override;
  bool DoStartRunning() override;
  void DoFinishRunning() override;

 private:
  ENode_AgrFunc_Paired_Base(ENode_AgrFunc_Paired_Base const&) = default;
  PairAccumulator mRunningRecord;
};

// GROUPING(c1, ...): in a ROLLUP row, the mask of the named GROUP BY
// columns rolled up there (the first argument the highest bit); 0 in every
// other row and without ROLLUP. The columns are kept as written and matched
// against the GROUP BY columns by name and qualifier at the first ROLLUP
// group: another name fails with ERR_AGGR_FUNC_GROUPING_IMPROPER_USAGE.
class ENode_AgrFunc_Grouping final : public ENode_AgrFunc_Base {
 public:
  static constexpr uint32_t kMaxColumns = 32;
  // More than kMaxColumns columns fail with xFeatureError.
  ENode_AgrFunc_Grouping(smart_ptr<ArrayOfENodes> columns, String sourceSpan);
  smart_ptr<I_Node> Clone() const override { return new ENode_AgrFunc_Grouping(*this); }

 protected:
  void Calculate(AggregateGroup const& group) override;

 private:
  ENode_AgrFunc_Grouping(ENode_AgrFunc_Grouping const& other);
  void BindColumns(std::vector<GroupingColumn> const& columns);

  smart_ptr<ArrayOfENodes> mColumns;
  std::vector<uint32_t> mColumnIndexes;
  bool mBound = false;
};

}  // namespace tqr::zsql
