// The join of one pair of plain tables into a two-column join storage: one
// row (record of the first operand, record of the second) per match, 0
// standing for the NULL record of an outer join. The operand with fewer
// records drives the loops: the joiner may exchange the operands of the
// pair (and mirror its kind), but every row keeps the caller's column order.
//
// Two algorithms give the same rows: nested loops, which ask the link for
// the records linked to each driving record, and an index merge, which walks
// the link's two key walks side by side in key order. The merge serves links
// whose records match by equal keys of numeric types (ObjectPtr fields and
// links on values), and a binary link, whose pairs it reads in one walk
// over the left table's side of the link; every other link and a self-join
// run as nested loops. Outer rows are NULL-extended by both algorithms alike: a
// preserved record without a match in the other operand's rows, and the
// records of a preserved operand that its own restriction left out.
#pragma once

#include <atomic>
#include <cstdint>

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zkernel/sql/joins/join_rows.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class I_IndexIterator;
class Link2Ex_Imp;

// Which algorithm a pair join takes: chosen by the sizes (the default), or
// forced, for diagnosis and for checking the algorithms against each other.
// A forced merge falls back to nested loops where no merge serves the link.
enum class EJoinAlgorithm : int32_t { kChoose = 0, kNestedLoops = 1, kIndexMerge = 2 };
extern std::atomic<EJoinAlgorithm> gJoinAlgorithm;

class PairJoiner {
 public:
  explicit PairJoiner(JoinPair& pair);

  // Runs the pair; the result's aliases are the caller's two, in order.
  JoinRows Run(Node_Explain* explain);

  // 1 nested loops, 2 index merge (when a merge serves the link).
  int32_t ChooseAlgorithm();

 private:
  void Prepare();
  // Appends (left, right) as the caller's order has them.
  void Append(uint32_t left, uint32_t right);
  void NestedLoops(Node_Explain* explain);
  // False when no merge serves the pair (nothing was appended).
  bool IndexMerge(Node_Explain* explain);
  // A binary link: its left side's walk, when it may serve.
  int32_t ChooseBinaryLinkWalk(Link2Ex_Imp& link, EJoinAlgorithm forced);
  void BinaryLinkWalk(Node_Explain* explain);
  // The preserved sides' records that no row matched, NULL-extended.
  void ExtendUnmatched(RecordMarks const& leftMatched, RecordMarks const& rightMatched);
  void CrossJoin(Node_Explain* explain);
  // Every record of a side's rows with NULL on the other side.
  void EveryRecordWithNull(bool leftSide);
  // The records of a preserved side that its own restriction removed.
  void ExcludedRecords(bool leftSide);
  bool PreservesLeft() const { return mPair.mType == kJoin_LeftOuter || mPair.mType == kJoin_FullOuter; }
  bool PreservesRight() const { return mPair.mType == kJoin_RightOuter || mPair.mType == kJoin_FullOuter; }

  JoinPair& mPair;
  smart_ptr<TableStorage_Join_Array> mResult;
  bool mSwapped = false;
  smart_ptr<I_IndexIterator> mLeftKey;
  smart_ptr<I_IndexIterator> mRightKey;
  bool mBinaryWalk = false;
};

}  // namespace tqr
