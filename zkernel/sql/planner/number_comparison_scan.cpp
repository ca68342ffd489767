#include "zkernel/sql/planner/number_comparison_scan.h"

#include <typeinfo>
#include <vector>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/subquery/outer_row_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace {

using zsql::ColumnRuns;
using zsql::DirectColumn;
using zsql::ScanStretch;

// An integer that stays the same for every record of one scan.
bool IsStillInteger(I_ENode& node) {
  if (node.get_ResultType() != I_ENode::kResult_INT || node.get_ValueType() == kTypeVariant) return false;
  if (typeid(node) == typeid(zsql::ENode_OuterRowValue)) return true;
  return node.get_NodeType() == kENode_IntConst && node.get_Stability() == kStability_Constant;
}

// A column whose every item a signed 64-bit integer holds, read from storage
// as a load of the record reads it.
bool IsStoredIntegerColumn(I_ENode& node, I_Table const& table, DirectColumn& column) {
  // The node's type first: a cast that fails costs more than the rest.
  if (node.get_NodeType() != kENode_FieldRef) return false;
  auto* field = dynamic_cast<ENode_Field*>(&node);
  if (!field || field->get_Referencing() != kTriggerReferencing_None || field->get_ReadsStoredValue() ||
      node.get_ResultType() != I_ENode::kResult_INT)
    return false;
  if (!zsql::GetDirectColumn(&node, &table, false, column)) return false;
  return column.mType != kTypeULLong && column.mType != kTypeFloat && column.mType != kTypeDouble;
}

template <class Op>
class Scan_Imp final : public NumberComparisonScan {
 public:
  Scan_Imp(DirectColumn const& column, I_ENode& still, bool stillLeft)
      : mColumn(column), mStill(still), mStillLeft(stillLeft) {}

  void Scan(I_SetIterator& walk, I_RowSet& result, uint32_t wanted) override {
    std::vector<uint32_t> records;
    records.reserve(zsql::kScanStretchLimit);
    uint32_t found = 0;
    bool more = true;
    if (mStillLeft && !ReadStill(*walk)) return;
    while (more) {
      // A stretch of records at a time; past the first, a cancel request is
      // asked as a scan of each record asks it every thousand or so.
      if (!records.empty()) CheckCancellationInSearch();
      records.clear();
      do records.push_back(*walk);
      while ((more = walk.Next()) && records.size() < zsql::kScanStretchLimit);
      if (ScanListed(records, result, wanted, found)) return;
    }
  }

 private:
  // The still value, read as the comparison reads it; false when it is NULL
  // and no record can satisfy.
  bool ReadStill(uint32_t record) {
    mValue = mStill.get_LLong(record);
    mRead = true;
    mNull = mStill.get_IsNull();
    mUnsigned = IsUnsigned64(mStill);
    return !mNull;
  }

  int32_t OrderOfItem(int64_t item) const {
    int64_t const left = mStillLeft ? mValue : item;
    int64_t const right = mStillLeft ? item : mValue;
    if (!mUnsigned) return left < right ? kOrder_Less : (left > right ? kOrder_Greater : kOrder_Equal);
    // The column's items are signed: only the still value may be unsigned.
    return OrderOfIntegers(left, mStillLeft && mUnsigned, right, !mStillLeft && mUnsigned);
  }

  // True when the scan is done: enough records, or a NULL still value.
  bool ScanListed(std::vector<uint32_t> const& records, I_RowSet& result, uint32_t wanted, uint32_t& found) {
    zsql::ScanRecords scan(records);
    ColumnRuns runs(mColumn);
    ScanStretch stretch;
    bool done = false;
    while (!done && scan.Next(stretch)) {
      runs.Load(stretch);
      zsql::WithColumnType(mColumn.mType, [&]<class T>() {
        char const* const items = runs.get_Items();
        bool const anyNull = runs.get_AnyNull();
        for (size_t i = 0; i < stretch.mCount && !done; ++i) {
          uint32_t const record = stretch.Record(i);
          if (anyNull && runs.IsNull(record)) continue;
          if (!mRead && !ReadStill(record)) {
            done = true;
            break;
          }
          int64_t const item = static_cast<int64_t>(zsql::ItemAt<T>(items, record - stretch.mFirst));
          if (!Op::Decide(OrderOfItem(item))) continue;
          result.Append(record);
          done = ++found == wanted;
        }
      });
    }
    return done || (mRead && mNull);
  }

  DirectColumn const mColumn;
  I_ENode& mStill;
  bool const mStillLeft;
  bool mRead = false;
  bool mNull = false;
  bool mUnsigned = false;
  int64_t mValue = 0;
};

template <class Op>
std::unique_ptr<NumberComparisonScan> ScanOf(I_ENode& condition, I_Table const& table) {
  // The classes are final: their exact type is asked, which costs far less
  // than a cast that fails, at every run of a subquery.
  if (typeid(condition) != typeid(ENode_Pred_Typed<Op, CmpInt>) || condition.get_ArgCount() != 2)
    return nullptr;
  I_ENode* left = condition.get_Arg(1);
  I_ENode* right = condition.get_Arg(2);
  if (!left || !right) return nullptr;
  DirectColumn column;
  if (IsStillInteger(*right) && IsStoredIntegerColumn(*left, table, column))
    return std::make_unique<Scan_Imp<Op>>(column, *right, false);
  if (IsStillInteger(*left) && IsStoredIntegerColumn(*right, table, column))
    return std::make_unique<Scan_Imp<Op>>(column, *left, true);
  return nullptr;
}

}  // namespace

std::unique_ptr<NumberComparisonScan> NumberComparisonScan::Of(I_ENode& condition, I_Table const& table) {
  std::unique_ptr<NumberComparisonScan> scan = ScanOf<ENode_Pred_Less>(condition, table);
  if (!scan) scan = ScanOf<ENode_Pred_LessEqual>(condition, table);
  if (!scan) scan = ScanOf<ENode_Pred_Greater>(condition, table);
  if (!scan) scan = ScanOf<ENode_Pred_GreaterEqual>(condition, table);
  if (!scan) scan = ScanOf<ENode_Pred_Equal>(condition, table);
  if (!scan) scan = ScanOf<ENode_Pred_NotEqual>(condition, table);
  return scan;
}

}  // namespace tqr
