// The inner keys of an [NOT] EXISTS over one stored table correlated by one
// equality of whole numbers:
//
//   EXISTS (SELECT ... FROM q WHERE <inner key> = <outer key> [AND <local> ...])
//
// where the inner key and every other conjunct read only q's columns,
// literals, arithmetic and comparisons, and the outer key is an expression
// of the outer row alone (ENode_OuterRowValue). The keys of q's rows that
// satisfy the local conjuncts are gathered once, and every outer row is
// answered by one probe instead of a run of the query. The set serves one
// run of the statement while the table's records and the schema stay as
// they were; otherwise it is gathered again.
//
// Whole numbers compare as the comparison compares them, by get_LLong; an
// operand read as unsigned 64-bit, a select list that computes anything, and
// any other shape are left to the query. So is any row whose reading throws:
// the query, run as before, raises the error where it meets it.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {
class I_ENode;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class Node_QueryExpr;

class CorrelatedKeySet {
 public:
  CorrelatedKeySet();
  ~CorrelatedKeySet();
  // A copy is prepared again: it takes nothing.
  CorrelatedKeySet(CorrelatedKeySet const&);
  CorrelatedKeySet& operator=(CorrelatedKeySet const&) = delete;

  // Reads the prepared query's shape over `table`, the one stored table of
  // its FROM; `schema` is the stamp it was prepared on. Without the shape
  // nothing is kept and Matches never answers.
  void Prepare(Node_QueryExpr& query, Table* table, uint64_t schema);
  // Whether some inner row matches the outer row the outer references now
  // read; nothing where the query must answer (another statement run is
  // none, `execution` 0, the schema changed, a read threw).
  std::optional<bool> Matches(uint64_t execution, uint64_t schema);
  // A schema on which the query's tables still show the columns it was
  // prepared with: the keys may serve it.
  void TakeSchema(uint64_t schema) { mSchema = schema; }
  // Forgets the keys, not the shape.
  void Forget() { mExecution = 0; }
  void Clear();

 private:
  // Gathers the keys; false when a read threw.
  bool Gather_();

  smart_ptr<Table> mTable;
  smart_ptr<I_ENode> mInnerKey;
  smart_ptr<I_ENode> mOuterKey;
  std::vector<smart_ptr<I_ENode>> mLocal;
  uint64_t mSchema = 0;

  std::unordered_set<int64_t> mKeys;
  bool mHasRecords = false;
  // What the keys were gathered for: the statement run (0 for none) and
  // the table's data changes; whether gathering threw.
  uint64_t mExecution = 0;
  uint64_t mDataChanges = 0;
  bool mGatherFailed = false;
};

}  // namespace tqr::zsql
