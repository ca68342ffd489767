// One further pair of a join chain: it extends the rows so far by the
// column of the pair's second operand (the new side), following the pair's
// link from the record of its first operand (the known side, a column of
// the rows already). A filter pair, whose both operands are columns
// already, only drops the rows whose two records are not linked. Outer
// rows are NULL-extended as the pair joiner does it.
#pragma once

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zkernel/sql/joins/join_rows.h"

namespace tqr {

JoinRows RunChainJoinStep(JoinRows const& previous, JoinPair& pair, Node_Explain* explain);

// A pair whose two operands stand in two different joined row sets, as a
// join in parentheses on both sides of a JOIN makes them: each row of
// `left` (which holds the pair's first operand) is combined with each row
// of `right` (which holds its second) whose records the pair's link
// matches. An outer pair keeps the preserved side's rows without a match,
// with every column of the other side NULL.
JoinRows MergeJoinRows(JoinRows const& left, JoinRows const& right, JoinPair& pair, Node_Explain* explain);

}  // namespace tqr
