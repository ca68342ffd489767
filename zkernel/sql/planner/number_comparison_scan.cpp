#include "zkernel/sql/planner/number_comparison_scan.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/subquery/outer_row_value.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using zsql::ColumnRuns;
using zsql::DirectColumn;
using zsql::ScanStretch;

// Records whose items are taken out of a stretch at a time: an EXISTS that
// stops at its first records converts few items it never asks for.
constexpr size_t kItemsPerBatch = 64;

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

// An operand of the comparison over one record: a column, a still value, or
// a sum, difference or product of such operands, folded from left to right
// as the operator folds its signed 64-bit form: a NULL argument makes it
// NULL without the arguments after it read, a result beyond the range fails.
struct Term {
  enum class Kind : uint8_t { kColumn, kStill, kPlus, kMinus, kMult };
  Kind mKind = Kind::kColumn;
  // kColumn: the column's place among the scan's columns.
  uint32_t mColumn = 0;
  // kStill: the node, read once where an evaluation would first read it.
  I_ENode* mStill = nullptr;
  bool mRead = false;
  bool mNull = false;
  bool mUnsigned = false;
  int64_t mValue = 0;
  std::vector<Term> mArgs;
  // Whether every argument is a column or a still value.
  bool mOverLeaves = false;

  // Whether reading it may fail: an arithmetic's result may be beyond range.
  bool MayFail() const { return !mArgs.empty(); }
};

// `value` op `next` into `value`, failing as the operator does beyond range.
[[gnu::always_inline]] inline void ApplyChecked(Term::Kind kind, int64_t& value, int64_t next) {
  bool overflow = false;
  if (kind == Term::Kind::kPlus)
    overflow = __builtin_add_overflow(value, next, &value);
  else if (kind == Term::Kind::kMinus)
    overflow = __builtin_sub_overflow(value, next, &value);
  else
    overflow = __builtin_mul_overflow(value, next, &value);
  if (overflow) ThrowArithmeticOverflow();
}

// The order of two operands' values; only a still value may be unsigned:
// columns and operators are signed.
[[gnu::always_inline]] inline int32_t OrderOf(int64_t left, bool leftUnsigned, int64_t right,
                                              bool rightUnsigned) {
  if (left >= 0 && right >= 0)
    return left < right ? kOrder_Less : (left > right ? kOrder_Greater : kOrder_Equal);
  return OrderOfIntegers(left, leftUnsigned, right, rightUnsigned);
}

template <class Node>
bool IsSignedIntegerOperator(I_ENode& node, Term::Kind kind, Term& term) {
  if (typeid(node) != typeid(Node)) return false;
  auto& oper = static_cast<Node&>(node);
  // Whole-number arguments give a whole-number result, which IsUnsigned64 tells the kind of.
  if (oper.get_ResultType() != I_ENode::kResult_INT || IsUnsigned64(oper) || oper.get_ArgCount() < 2)
    return false;
  term.mKind = kind;
  return true;
}

bool BuildTerm(I_ENode& node, I_Table const& table, std::vector<DirectColumn>& columns, Term& term) {
  if (IsStillInteger(node)) {
    term.mKind = Term::Kind::kStill;
    term.mStill = &node;
    return true;
  }
  DirectColumn column;
  if (IsStoredIntegerColumn(node, table, column)) {
    auto same = std::find_if(columns.begin(), columns.end(),
                             [&](DirectColumn const& other) { return zsql::SameColumn(other, column); });
    term.mKind = Term::Kind::kColumn;
    term.mColumn = static_cast<uint32_t>(same - columns.begin());
    if (same == columns.end()) columns.push_back(column);
    return true;
  }
  if (!IsSignedIntegerOperator<ENode_Func_Plus>(node, Term::Kind::kPlus, term) &&
      !IsSignedIntegerOperator<ENode_Func_Minus>(node, Term::Kind::kMinus, term) &&
      !IsSignedIntegerOperator<ENode_Func_Mult>(node, Term::Kind::kMult, term))
    return false;
  term.mArgs.resize(node.get_ArgCount());
  for (uint32_t i = 0; i < term.mArgs.size(); ++i) {
    I_ENode* arg = node.get_Arg(i + 1);
    if (!arg || !BuildTerm(*arg, table, columns, term.mArgs[i])) return false;
  }
  term.mOverLeaves =
      std::all_of(term.mArgs.begin(), term.mArgs.end(), [](Term const& arg) { return arg.mArgs.empty(); });
  return true;
}

bool HasColumn(Term const& term) {
  return term.mKind == Term::Kind::kColumn ||
         std::any_of(term.mArgs.begin(), term.mArgs.end(), [](Term const& arg) { return HasColumn(arg); });
}

// The items of one column for a batch of a stretch's records, the i-th
// record's at i.
struct BatchItems {
  int64_t mValues[kItemsPerBatch];
  bool mNull[kItemsPerBatch];
};

// A column's items or a still value once read, as one array: a still
// value's mask 0 reads its one place for every record.
struct Leaf {
  int64_t const* mValues = nullptr;
  bool const* mNull = nullptr;
  size_t mMask = 0;
};

// An operand that is a leaf or an operator of two leaves, read without the
// questions a term asks.
struct FlatOperand {
  Term::Kind mKind = Term::Kind::kColumn;
  Leaf mFirst;
  Leaf mSecond;

  [[gnu::always_inline]] bool Value(size_t i, int64_t& value) const {
    size_t const a = i & mFirst.mMask;
    if (mFirst.mNull[a]) return false;
    value = mFirst.mValues[a];
    if (mKind == Term::Kind::kColumn || mKind == Term::Kind::kStill) return true;
    size_t const b = i & mSecond.mMask;
    if (mSecond.mNull[b]) return false;
    ApplyChecked(mKind, value, mSecond.mValues[b]);
    return true;
  }

  // The same where no leaf is NULL.
  [[gnu::always_inline]] int64_t ValueOfNoNull(size_t i) const {
    int64_t value = mFirst.mValues[i & mFirst.mMask];
    if (mKind == Term::Kind::kColumn || mKind == Term::Kind::kStill) return value;
    ApplyChecked(mKind, value, mSecond.mValues[i & mSecond.mMask]);
    return value;
  }
};

// Whether the term is a leaf or an operator of two leaves.
bool IsFlat(Term const& term) {
  return term.mArgs.empty() || (term.mArgs.size() == 2 && term.mOverLeaves);
}

void CollectStills(Term& term, std::vector<Term*>& stills) {
  if (term.mKind == Term::Kind::kStill) stills.push_back(&term);
  for (Term& arg : term.mArgs) CollectStills(arg, stills);
}

template <class Op>
class Scan_Imp final : public NumberComparisonScan {
 public:
  Scan_Imp(std::vector<DirectColumn> columns, Term left, Term right)
      : mColumns(std::move(columns)),
        mLeft(std::move(left)),
        mRight(std::move(right)),
        mMayEnd(mLeft.mKind == Term::Kind::kStill ||
                (mRight.mKind == Term::Kind::kStill && !mLeft.MayFail())) {
    mRuns.reserve(mColumns.size());
    for (DirectColumn const& column : mColumns) mRuns.emplace_back(column);
    mItems.resize(mColumns.size());
    CollectStills(mLeft, mStills);
    CollectStills(mRight, mStills);
    mFlat = IsFlat(mLeft) && IsFlat(mRight);
    TryFast();
  }

  void Scan(I_RowSet const& selection, I_SetIterator& walk, I_RowSet& result, uint32_t wanted) override {
    uint32_t found = 0;
    // A set of record bits is walked a window of bits at a time; any other
    // selection lists its records.
    smart_ptr<I_Set> const set = selection.get_Set();
    if (auto const* bits = dynamic_cast<BitSet const*>(set.get())) {
      zsql::ScanRecords scan(bits->get_Bits());
      ScanAll(scan, result, wanted, found);
      return;
    }
    std::vector<uint32_t> records;
    records.reserve(zsql::kScanStretchLimit);
    bool more = true;
    while (more) {
      // A stretch of records at a time; past the first, a cancel request is
      // asked as a scan of each record asks it every thousand or so.
      if (!records.empty()) CheckCancellationInSearch();
      records.clear();
      do records.push_back(*walk);
      while ((more = walk.Next()) && records.size() < zsql::kScanStretchLimit);
      zsql::ScanRecords scan(records);
      if (ScanAll(scan, result, wanted, found)) return;
    }
  }

 private:
  // True when the scan is done: enough records, or none can satisfy.
  bool ScanAll(zsql::ScanRecords& scan, I_RowSet& result, uint32_t wanted, uint32_t& found) {
    ScanStretch stretch;
    bool first = true;
    while (scan.Next(stretch)) {
      if (!first) CheckCancellationInSearch();
      first = false;
      for (ColumnRuns& runs : mRuns) runs.Load(stretch);
      bool const noNullItem =
          std::none_of(mRuns.begin(), mRuns.end(), [](ColumnRuns const& runs) { return runs.get_AnyNull(); });
      for (size_t from = 0; from < stretch.mCount; from += kItemsPerBatch) {
        size_t const count = std::min<size_t>(kItemsPerBatch, stretch.mCount - from);
        for (size_t c = 0; c < mColumns.size(); ++c) TakeItems(c, stretch, from, count);
        // Once the still values are read, a stretch without a NULL item goes
        // without a question of NULL.
        if (noNullItem && mFast && !mStillNull) {
          for (size_t i = 0; i < count; ++i) {
            if (!HoldsFastNoNull(i)) continue;
            result.Append(stretch.Record(from + i));
            if (++found == wanted) return true;
          }
          continue;
        }
        for (size_t i = 0; i < count; ++i) {
          if (!(mFast ? HoldsFast(i) : Holds(stretch.Record(from + i), i))) {
            if (mMayEnd && Unsatisfiable()) return true;
            continue;
          }
          result.Append(stretch.Record(from + i));
          if (++found == wanted) return true;
        }
      }
    }
    return false;
  }

  void TakeItems(size_t c, ScanStretch const& stretch, size_t from, size_t count) {
    ColumnRuns const& runs = mRuns[c];
    BatchItems& items = mItems[c];
    zsql::WithColumnType(mColumns[c].mType, [&]<class T>() {
      char const* const data = runs.get_Items();
      uint32_t const first = stretch.mFirst;
      if (!stretch.mListed && !runs.get_AnyNull()) {
        for (size_t i = 0; i < count; ++i) {
          items.mValues[i] = static_cast<int64_t>(zsql::ItemAt<T>(data, from + i));
          items.mNull[i] = false;
        }
        return;
      }
      bool const anyNull = runs.get_AnyNull();
      for (size_t i = 0; i < count; ++i) {
        uint32_t const record = stretch.Record(from + i);
        items.mValues[i] = static_cast<int64_t>(zsql::ItemAt<T>(data, record - first));
        items.mNull[i] = anyNull && runs.IsNull(record);
      }
    });
  }

  // The value of a column or still term at the batch's i-th record; false
  // when NULL.
  [[gnu::always_inline]] bool LeafValue(Term& term, uint32_t record, size_t i, int64_t& value) {
    if (term.mKind == Term::Kind::kColumn) {
      BatchItems const& items = mItems[term.mColumn];
      value = items.mValues[i];
      return !items.mNull[i];
    }
    if (!term.mRead) {
      term.mValue = term.mStill->get_LLong(record);
      term.mNull = term.mStill->get_IsNull();
      term.mUnsigned = !term.mNull && IsUnsigned64(*term.mStill);
      term.mRead = true;
      TryFast();
    }
    value = term.mValue;
    return !term.mNull;
  }

  // The operator's arguments folded by `argument`, which reads one.
  template <class Argument>
  [[gnu::always_inline]] static bool Fold(Term& term, int64_t& value, Argument&& argument) {
    if (!argument(term.mArgs[0], value)) return false;
    for (size_t a = 1; a < term.mArgs.size(); ++a) {
      int64_t next = 0;
      if (!argument(term.mArgs[a], next)) return false;
      ApplyChecked(term.mKind, value, next);
    }
    return true;
  }

  // An operator over operators: each level a call.
  [[gnu::noinline]] bool NestedValue(Term& term, uint32_t record, size_t i, int64_t& value) {
    return Fold(term, value, [&](Term& arg, int64_t& argValue) {
      return arg.mArgs.empty() ? LeafValue(arg, record, i, argValue) : NestedValue(arg, record, i, argValue);
    });
  }

  // The term's value at the batch's i-th record; false when NULL. A leaf and
  // an operator over leaves, what most conditions hold, go without a call.
  [[gnu::always_inline]] bool ValueOf(Term& term, uint32_t record, size_t i, int64_t& value) {
    if (term.mArgs.empty()) return LeafValue(term, record, i, value);
    if (!term.mOverLeaves) return NestedValue(term, record, i, value);
    return Fold(term, value,
                [&](Term& arg, int64_t& argValue) { return LeafValue(arg, record, i, argValue); });
  }

  // Whether the comparison holds for the batch's i-th record, both operands
  // read in the comparison's order.
  bool Holds(uint32_t record, size_t i) {
    int64_t left = 0;
    int64_t right = 0;
    if (!ValueOf(mLeft, record, i, left) || !ValueOf(mRight, record, i, right)) return false;
    return Op::Decide(OrderOf(left, mLeft.mUnsigned, right, mRight.mUnsigned));
  }

  // Holds once every still value is read, when both operands are flat.
  [[gnu::always_inline]] bool HoldsFast(size_t i) const {
    int64_t left = 0;
    int64_t right = 0;
    if (!mFastLeft.Value(i, left) || !mFastRight.Value(i, right)) return false;
    return Op::Decide(OrderOf(left, mLeft.mUnsigned, right, mRight.mUnsigned));
  }

  [[gnu::always_inline]] bool HoldsFastNoNull(size_t i) const {
    return Op::Decide(
        OrderOf(mFastLeft.ValueOfNoNull(i), mLeft.mUnsigned, mFastRight.ValueOfNoNull(i), mRight.mUnsigned));
  }

  // Takes the flat operands once the last still value is read: from then on
  // no read of a record has an effect to keep in order.
  void TryFast() {
    if (!mFlat ||
        !std::all_of(mStills.begin(), mStills.end(), [](Term const* still) { return still->mRead; }))
      return;
    mFastLeft = FlatOf(mLeft);
    mFastRight = FlatOf(mRight);
    mStillNull = std::any_of(mStills.begin(), mStills.end(), [](Term const* still) { return still->mNull; });
    mFast = true;
  }

  FlatOperand FlatOf(Term const& term) const {
    FlatOperand flat;
    flat.mKind = term.mKind;
    flat.mFirst = LeafOf(term.mArgs.empty() ? term : term.mArgs[0]);
    if (!term.mArgs.empty()) flat.mSecond = LeafOf(term.mArgs[1]);
    return flat;
  }

  Leaf LeafOf(Term const& term) const {
    if (term.mKind == Term::Kind::kStill) return {&term.mValue, &term.mNull, 0};
    BatchItems const& items = mItems[term.mColumn];
    return {items.mValues, items.mNull, ~size_t{0}};
  }

  // A still operand read as NULL leaves every record unknown; past it, a
  // record can still fail only on its left operand.
  bool Unsatisfiable() const {
    if (mLeft.mKind == Term::Kind::kStill && mLeft.mRead && mLeft.mNull) return true;
    return mRight.mKind == Term::Kind::kStill && mRight.mRead && mRight.mNull && !mLeft.MayFail();
  }

  std::vector<DirectColumn> const mColumns;
  std::vector<ColumnRuns> mRuns;
  std::vector<BatchItems> mItems;
  Term mLeft;
  Term mRight;
  // Whether a still operand read as NULL may end the scan (Unsatisfiable).
  bool const mMayEnd;
  std::vector<Term*> mStills;
  bool mFlat = false;
  bool mFast = false;
  // Whether a still value read as NULL.
  bool mStillNull = false;
  FlatOperand mFastLeft;
  FlatOperand mFastRight;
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
  std::vector<DirectColumn> columns;
  Term leftTerm;
  Term rightTerm;
  if (!BuildTerm(*left, table, columns, leftTerm) || !BuildTerm(*right, table, columns, rightTerm) ||
      (!HasColumn(leftTerm) && !HasColumn(rightTerm)))
    return nullptr;
  return std::make_unique<Scan_Imp<Op>>(std::move(columns), std::move(leftTerm), std::move(rightTerm));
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
