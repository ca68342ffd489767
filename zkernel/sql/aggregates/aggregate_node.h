// The base of every aggregate function node. A grouped aggregate is never
// fed row by row: the grouping executor sorts the source rows by the GROUP
// BY keys and hands each aggregate one whole group at a time through
// ComputeAggregate (an AggregateGroup: the group's records), the aggregate
// reads its argument for those records itself and keeps the group's result
// in mResult until the next group. Function nodes pass ComputeAggregate on
// to their arguments, so aggregates inside expressions (SUM(x) + 1, HAVING
// COUNT(*) > 1) are reached too. Window frames that grow a row at a time
// use the running form (StartRunning) instead.
//
// DISTINCT is per aggregate: each one removes the duplicates among its own
// values of the group, wherever they stand in the group.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/sql/aggregates/join_rows.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/queries/order_by.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
class I_TableEx;
}

namespace tqr::zsql {

// One GROUP BY column as the executor keeps it for GROUPING: the name and
// qualifier written, and whether the row being made rolls it up.
struct GroupingColumn {
  String mQualifier;
  String mName;
  bool mRolledUp = false;
};

class ENode_AgrFunc_Base;

// Every group of a grouping computed at once, in one pass over the records
// in their own order (the order each group lists them in, so that every
// group adds the same values in the same order as computed on its own),
// then handed out group by group.
class GroupedPass {
 public:
  virtual ~GroupedPass() = default;
  // Sets the aggregate's result to that of the group (0-based, in the order
  // the groups are computed).
  virtual void Finish(size_t group) = 0;
};

// What a pass reads: the records of one table and the group of each.
struct GroupedRecords {
  std::span<uint32_t const> mRecords;
  std::span<uint32_t const> mGroupOf;
  size_t mGroupCount = 0;
  I_Table const* mTable = nullptr;
};

using GroupedPasses = std::vector<std::pair<ENode_AgrFunc_Base const*, GroupedPass*>>;

struct DirectColumn;
class ColumnRuns;
struct ScanStretch;

// An aggregate's share of a grouping that reads the key and every
// aggregate's column in one pass, a stretch of records at a time, without
// listing any group's records: the groups are numbered as they are first
// seen, and Finish takes that number.
class FusedPass : public GroupedPass {
 public:
  // The column it reads.
  virtual DirectColumn const& get_Column() const = 0;
  // Makes room for groups 0 to count - 1.
  virtual void Grow(size_t count) = 0;
  // Adds the stretch loaded in `runs`: its i-th record belongs to groups[i].
  virtual void Add(ColumnRuns const& runs, ScanStretch const& stretch, uint32_t const* groups) = 0;
  // Whether the pass takes its results from `earlier`, which computes the
  // same per group from the same column; it then adds nothing itself.
  virtual bool Follow(FusedPass& earlier) {
    (void)earlier;
    return false;
  }
  virtual bool get_Follows() const { return false; }
  // False when the items it was fed leave its result undefined here (a NaN
  // among the values a distinct count tells apart): the group must then be
  // computed from its records.
  virtual bool get_Usable() const { return true; }
};

// What ComputeAggregate's first argument points to.
struct AggregateGroup {
  // The group's records in the order of the source; empty for an empty
  // group (an aggregate without GROUP BY over no rows).
  std::span<uint32_t const> mRecords;
  // The group's row count: the records' count, or the count of a whole
  // table whose records were not listed (COUNT(*) alone over a table).
  uint64_t mRowCount = 0;
  // The table whose records mRecords lists; null when they are not one
  // table's (no FROM). Column scans read only that table's columns.
  I_Table const* mTable = nullptr;
  // The GROUP BY columns with ROLLUP; null without ROLLUP.
  std::vector<GroupingColumn> const* mColumns = nullptr;
  // Over a join the records are the join's rows, read through these; null
  // when they are records of a table.
  JoinRows const* mJoinRows = nullptr;
  // The aggregates that computed every group at once, and which group this is.
  GroupedPasses const* mPasses = nullptr;
  size_t mGroupIndex = 0;
  // The groups were computed without their records: mRecords holds the
  // group's first record alone, and every aggregate but COUNT(*) has its pass.
  bool mUnlisted = false;
  // When set, each aggregate reached adds itself here and computes nothing:
  // the executor learns which aggregates a row computes.
  std::vector<ENode_AgrFunc_Base*>* mCollect = nullptr;
  // The table when the group is every record of it (one table, no WHERE, no
  // GROUP BY): an aggregate may then answer from the table's indexes.
  I_TableEx const* mWholeTable = nullptr;
  // Every aggregate of the row already holds the result (AnswerWholeTable);
  // mRecords is then empty.
  bool mAnswered = false;
};

// The aggregate kind codes.
enum AggregateKind : int32_t {
  kAggr_UserDefined = 0,
  kAggr_Count = 1,
  kAggr_CountStar = 2,
  kAggr_Avg = 3,
  kAggr_Max = 4,
  kAggr_Min = 5,
  kAggr_Sum = 6,
  kAggr_GroupConcat = 7,
  kAggr_StdDevPop = 8,
  kAggr_StdDevSamp = 9,
  kAggr_VarPop = 10,
  kAggr_VarSamp = 11,
  kAggr_Corr = 12,
  kAggr_CovarPop = 13,
  kAggr_CovarSamp = 14,
  kAggr_RegrAvgX = 15,
  kAggr_RegrAvgY = 16,
  kAggr_RegrCount = 17,
  kAggr_RegrIntercept = 18,
  kAggr_RegrR2 = 19,
  kAggr_RegrSlope = 20,
  kAggr_RegrSxx = 21,
  kAggr_RegrSxy = 22,
  kAggr_RegrSyy = 23,
  kAggr_BitAnd = 24,
  kAggr_BitOr = 25,
  kAggr_BitXor = 26,
  kAggr_First = 27,
  kAggr_Last = 28,
  kAggr_Grouping = 29,
};

// A group's values of one argument, read record by record into one value
// that is made at the first record and reused; over a join, row by row.
class ArgumentReader {
 public:
  explicit ArgumentReader(I_ENode& node, JoinRows const* rows = nullptr) : mNode(node), mRows(rows) {}
  // The value for the record; null when it is NULL.
  I_Value* Read(uint32_t record);

 private:
  I_ENode& mNode;
  JoinRows const* mRows;
  smart_ptr<I_Value> mValue;
};

class ENode_AgrFunc_Base : public ENode_Func, public AmountNode {
 public:
  // The tree parser's constructors: no argument (COUNT(*), GROUPING), one or two.
  ENode_AgrFunc_Base(String sourceSpan, int32_t kind);
  ENode_AgrFunc_Base(smart_ptr<I_ENode> argument, bool distinct, String sourceSpan, int32_t kind,
                     smart_ptr<OrderByList> orderBy);
  ENode_AgrFunc_Base(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, String sourceSpan, int32_t kind);

  bool get_HasAggregate() const override { return true; }
  // Varies with every group.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  // Computes the group; it is not passed on: an argument holds no aggregate.
  void ComputeAggregate(void* group, void* unused) override;

  // Before the first group a getter fails with ERR_AGGR_FUNC_IMPROPER_USAGE.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A money result's ten-thousandths as it holds them.
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // An array result (MIN or MAX of an array column), NULL for another.
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  int32_t get_MaxStringLength(uint32_t record) override;
  int32_t CalcStringLength(uint32_t record) override;
  // Of MIN, MAX, FIRST and LAST over bytes: the group's bytes, never null
  // (the is-NULL flag tells), so that comparisons, copies and the byte
  // functions take them as they take the argument's. Null for the others.
  uint8_t const* get_Bytes(uint32_t record) override;
  // Of those over bytes: the argument's type and length, which their
  // results never exceed.
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  uint32_t get_ValueType() const override;
  // A copy of the group's result.
  smart_ptr<I_Value> get_Value() override;

  // The base's preparation, then: an argument that holds an aggregate fails
  // with ERR_AGGR_FUNC_WITH_AGGR_PARAM; the ORDER BY keys are prepared.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The function's line, then "Distinct" or "All".
  void PrintJoinIndex(I_OStream& stream) override;

  bool get_Distinct() const { return mDistinct; }
  int32_t get_Kind() const { return mKind; }
  // Whether the call ordered its rows (ORDER BY inside the parentheses).
  bool get_HasOrderBy() const { return mOrderBy && mOrderBy->get_Count() > 0; }
  String const& get_SourceSpan() const { return mSourceSpan; }
  // The group's result; null before the first group.
  I_Value* get_Result() const { return mResult.get(); }

  // The running form, for a window frame that only grows at its end: after
  // StartRunning (false when the aggregate has none: DISTINCT, an ORDER BY
  // inside the call, or a kind without one) each AddRunning feeds the next
  // record and FinishRunning sets the result that Calculate gives over the
  // records fed so far, from the same accumulator fed in the same order.
  // Backwards the records come last first, for a frame that grows at its
  // start; only the aggregates whose result does not hang on the order of
  // their values (counts, bits, MIN, MAX, FIRST, LAST) take that form.
  bool StartRunning(JoinRows const* rows, bool backwards = false);
  // The pass that computes every group of the records at once; null when
  // the aggregate computes group by group.
  virtual std::unique_ptr<GroupedPass> RunGroupedPass(GroupedRecords const& records) {
    (void)records;
    return nullptr;
  }
  // The aggregate's share of a fused grouping of records of `table`; null
  // when it cannot take part (it then needs each group's records).
  virtual std::unique_ptr<FusedPass> MakeFusedPass(I_Table const* table) {
    (void)table;
    return nullptr;
  }
  // The aggregate's pass over records of `table` taken as one group (no
  // GROUP BY), read without listing them; null when it needs them listed.
  virtual std::unique_ptr<FusedPass> MakeUngroupedPass(I_Table const* table) { return MakeFusedPass(table); }
  virtual void AddRunning(uint32_t) {}
  void FinishRunning();
  // Computes the result over every record of the table without the records
  // being listed (from an index, or the table's count); false when it
  // cannot, and the result then is as it was.
  virtual bool AnswerWholeTable(I_TableEx const& table) {
    (void)table;
    return false;
  }

 protected:
  // Copies the description, arguments, DISTINCT, kind, span and ORDER BY;
  // the result starts empty.
  ENode_AgrFunc_Base(ENode_AgrFunc_Base const& other);

  // The group's result into mResult, with the null flag following it.
  virtual void Calculate(AggregateGroup const& group) = 0;
  // The running form's steps: clear the running record (false: none), and
  // set mResult from it.
  virtual bool DoStartRunning() { return false; }
  // Whether the running form takes its records backwards.
  virtual bool get_RunsBackwards() const { return false; }
  virtual void DoFinishRunning() {}
  // The argument's value at a record for the running form, in one value
  // reused from record to record; null when it is NULL.
  I_Value* ReadRunning(I_ENode& argument, uint32_t record);

  // The argument's non-NULL values over the records in their order; with
  // DISTINCT each distinct value once, at its first place.
  std::vector<smart_ptr<I_Value>> CollectValues(I_ENode& argument, std::span<uint32_t const> records);
  // The number of distinct non-NULL values of the argument over the
  // records, without a copy of any.
  uint64_t CountDistinctValues(I_ENode& argument, std::span<uint32_t const> records);
  // The records in the order of the ORDER BY inside the call (stable); the
  // records as given when there is none.
  std::vector<uint32_t> OrderRecords(std::span<uint32_t const> records);

  // The description of the standard aggregate registered under the name.
  void DescribeAs(char const* registeredName);
  // The first argument; null when there is none.
  I_ENode* get_FirstArg() const { return get_Arg(1); }
  // The record at which a node reads a record of the group being computed.
  uint32_t At(I_ENode& node, uint32_t record) const { return BindRow(mJoinRows, node, record); }

  // mResult of the value type, made once.
  I_Value& EnsureResult(uint32_t valueType);
  void SetResultNull();
  void SetResultDouble(double value);
  void SetResultLLong(int64_t value);
  // A copy of `value` (NULL for null), the result growing for text first.
  void SetResultValue(I_Value const* value);

  bool mDistinct = false;
  int32_t mKind = 0;
  String mSourceSpan;
  smart_ptr<OrderByList> mOrderBy;
  smart_ptr<I_Value> mResult;
  // The join rows of the group being computed; null over a table.
  JoinRows const* mJoinRows = nullptr;
  smart_ptr<I_Value> mRunningValue;
  bool mRunningBackwards = false;

 private:
  I_Value& CheckedResult();
  // The result as it reads: of a variant, the value it holds.
  I_Value& ReadableResult();

  smart_ptr<I_Value> mHeldResult;
};

// The value type of a node's result kind; `otherwise` for a kind with none.
uint32_t ValueTypeOfResultType(I_ENode::ResultType type, uint32_t otherwise);

}  // namespace tqr::zsql
