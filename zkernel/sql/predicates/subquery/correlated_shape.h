// The shape of a correlated query whose owner may answer every outer row
// from the inner rows gathered once per run of the statement:
//
//   SELECT ... FROM t WHERE <inner> op <outer> [AND <local> ...]
//
// over one stored table t, where <inner> and every <local> conjunct read only
// t's columns, literals, arithmetic, comparisons and the connectives (no
// query, no variable, nothing of the outer row), <outer> is an expression of
// the outer row alone (ENode_OuterRowValue), and op compares two signed
// whole numbers as the integer comparison does, by get_LLong. No grouping,
// window, pivot or OFFSET; an aggregate only as the whole select list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {
class I_ENode;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class Node_QueryExpr;

struct CorrelatedShape {
  smart_ptr<I_ENode> mInner;
  smart_ptr<I_ENode> mOuter;
  // <inner> mComparison <outer>: kPred_Less to kPred_Greater but kPred_NotEqual, or kPred_Equal.
  PredicateKind mComparison = kPred_None;
  std::vector<smart_ptr<I_ENode>> mLocal;
  // The one element of the select list, or the aggregate's argument, when
  // it is an expression that reads the table alone and gives a signed
  // whole number; else null.
  smart_ptr<I_ENode> mListed;
  // The aggregate the select list is (kAggr_Count and the like); 0 for none.
  int32_t mAggregate = 0;
};

// What the owner reads of the select list.
enum class CorrelatedList : uint8_t {
  // Nothing but whether there is a row (EXISTS): stars, columns and
  // literals, a LIMIT above 0.
  kPresence,
  // The one element, no LIMIT.
  kListed,
  // One COUNT(*), or COUNT, SUM, MIN or MAX of an element as kListed reads
  // it, without DISTINCT or ORDER BY; no LIMIT.
  kAggregate,
};

// The shape of the prepared query over `table`; nothing for any other.
std::optional<CorrelatedShape> ReadCorrelatedShape(Node_QueryExpr& query, Table* table, CorrelatedList list);

// What an answer over a shape keeps: the shape, and the rows it gathered
// for one run of the statement while the table's records and the schema
// stay as they were. A read that throws leaves the answer to the query,
// which meets the error where it reads the row.
class CorrelatedRows {
 public:
  // A schema on which the query's tables still show the columns it was
  // prepared with: the rows may serve it.
  void TakeSchema(uint64_t schema) { mSchema = schema; }
  // Forgets the rows, not the shape.
  void Forget() { mExecution = 0; }
  // Forgets the shape too: nothing is answered.
  void Clear() { KeepShape(std::nullopt, nullptr, 0); }

 protected:
  CorrelatedRows();
  virtual ~CorrelatedRows();
  // A copy is prepared again: it takes nothing.
  CorrelatedRows(CorrelatedRows const&);
  CorrelatedRows& operator=(CorrelatedRows const&) = delete;

  // Keeps the shape read over `table` on the schema `schema`; none clears it.
  void KeepShape(std::optional<CorrelatedShape> shape, Table* table, uint64_t schema);
  // Whether the rows serve the run, gathered again for a run or records of
  // the table other than theirs; false where the query must answer.
  bool Ready(uint64_t execution, uint64_t schema);
  // The outer key of the outer row; nothing when its read threw.
  std::optional<int64_t> ReadOuterKey(bool& isNull);
  // Gathering: the rows are forgotten, then every record that passes the
  // local conditions is taken.
  virtual void ForgetRows() = 0;
  virtual void TakeRecord(uint32_t record) = 0;

  smart_ptr<Table> mTable;
  CorrelatedShape mShape;
  // Whether the table held a record when the rows were gathered.
  bool mHasRecords = false;

 private:
  uint64_t mSchema = 0;
  // The run (0 for none) and the table's data changes the rows were
  // gathered for, and whether gathering threw.
  uint64_t mExecution = 0;
  uint64_t mDataChanges = 0;
  bool mGatherFailed = false;
};

}  // namespace tqr::zsql
