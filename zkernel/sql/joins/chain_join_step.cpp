#include "zkernel/sql/joins/chain_join_step.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/sql/joins/pair_matches.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// A chain step over large sides grows by millions of rows with no other
// check on the way.
void AppendCheckedRow(JoinRows& result, std::vector<uint32_t> const& row) {
  CheckCancellationPeriodically();
  result.mRows->AppendRow(row.data());
}

// Calls `each` with every record matching `known` that the new side's rows
// hold; answers whether there was one.
template <class Each>
bool ForEachLinked(JoinPair const& pair, PairMatches& matches, uint32_t known, Each each) {
  smart_ptr<I_RowSet> const& rows = pair.mSecond.mRecords;
  if (known == 0 || !rows) return false;
  smart_ptr<I_Set> found = matches.Of(known);
  bool any = false;
  auto admitted = [&](uint32_t s) {
    for (MatchRestriction const& restriction : pair.mRestrictions)
      if (restriction.mAlias.get() == pair.mSecond.mAlias.get() && !restriction.Admits(s)) return false;
    return true;
  };
  if (found)
    ForEachRecord(*found, [&](ID_TYPE s) {
      if (!rows->Include(s) || !admitted(s)) return;
      each(s);
      any = true;
    });
  return any;
}

JoinRows RunFilter(JoinRows const& previous, JoinPair& pair) {
  uint32_t const width = previous.mRows->get_TableCount();
  JoinRows result{smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(width)), previous.mAliases};
  uint32_t const known = previous.ColumnOf(pair.mFirst.mAlias.get());
  uint32_t const other = previous.ColumnOf(pair.mSecond.mAlias.get());
  if (known == 0 || other == 0) return result;
  PairMatches matches(pair);
  std::vector<uint32_t> row(width);
  uint32_t const count = previous.mRows->get_RecordCount();
  for (uint32_t r = 0; r < count; ++r) {
    for (uint32_t c = 0; c < width; ++c) row[c] = previous.mRows->get_RowItem(r, c);
    uint32_t const a = row[known - 1], b = row[other - 1];
    if (a == 0 || b == 0 || !previous.RowMayMatch(row.data(), pair.mRestrictions)) continue;
    smart_ptr<I_Set> found = matches.Of(a);
    if (found && found->Include(b) &&
        (!pair.mRowCondition || pair.mRowCondition(result.mAliases, row.data())))
      AppendCheckedRow(result, row);
  }
  return result;
}

}  // namespace

JoinRows RunChainJoinStep(JoinRows const& previous, JoinPair& pair, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  uint32_t const consumed = previous.mRows->get_RecordCount();
  if (pair.mType == kJoin_Filter) {
    JoinRows result = RunFilter(previous, pair);
    FinishJoinEntry(entry.get(), pair.BuildExplainString(), consumed);
    return result;
  }
  uint32_t const width = previous.mRows->get_TableCount() + 1;
  JoinRows result{smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(width)), previous.mAliases};
  result.mAliases.push_back(pair.mSecond.mAlias);
  uint32_t const known = previous.ColumnOf(pair.mFirst.mAlias.get());
  if (known == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, u"a join step whose known side is not joined yet");
  EJoinType const type = pair.mType;
  bool const keepRows = type == kJoin_LeftOuter || type == kJoin_FullOuter;
  bool const keepNew = type == kJoin_RightOuter || type == kJoin_FullOuter;
  std::vector<uint32_t> row(width, 0);
  RecordMarks matched;
  smart_ptr<I_RowSet> const& newRows = pair.mSecond.mRecords;
  std::optional<PairMatches> matches;
  if (type != kJoin_Cross) matches.emplace(pair);
  auto appendWith = [&](uint32_t s) {
    row[width - 1] = s;
    AppendCheckedRow(result, row);
  };
  auto holds = [&](uint32_t s) {
    if (!pair.mRowCondition) return true;
    row[width - 1] = s;
    return pair.mRowCondition(result.mAliases, row.data());
  };
  for (uint32_t r = 0; r < consumed; ++r) {
    for (uint32_t c = 0; c + 1 < width; ++c) row[c] = previous.mRows->get_RowItem(r, c);
    if (type == kJoin_Cross) {
      smart_ptr<I_SetIterator> walk = newRows ? newRows->MakeNewIterator() : nullptr;
      if (walk)
        for (bool more = walk->First(); more; more = walk->Next()) appendWith(**walk);
      continue;
    }
    bool any = false;
    if (previous.RowMayMatch(row.data(), pair.mRestrictions))
      ForEachLinked(pair, *matches, row[known - 1], [&](uint32_t s) {
        if (!holds(s)) return;
        appendWith(s);
        any = true;
        if (keepNew) matched.Mark(s);
      });
    if (!any && keepRows) appendWith(0);
  }
  if (keepNew) {
    std::fill(row.begin(), row.end(), 0);
    smart_ptr<I_SetIterator> walk = newRows ? newRows->MakeNewIterator() : nullptr;
    if (walk)
      for (bool more = walk->First(); more; more = walk->Next())
        if (!matched.Has(**walk)) appendWith(**walk);
    for (uint32_t s : ExcludedByRestriction(pair.mSecond)) appendWith(s);
  }
  if (IsOuterJoin(type)) {
    if (pair.mFirst.mAlias) MarkJoined(*pair.mFirst.mAlias);
    if (pair.mSecond.mAlias) MarkJoined(*pair.mSecond.mAlias);
  }
  String text = pair.BuildExplainString();
  if (type == kJoin_Inner)
    text += matches && matches->get_ByIndex() ? u"(Index Nested Loops)" : u"(Nested Loops)";
  FinishJoinEntry(entry.get(), text, consumed);
  return result;
}

JoinRows MergeJoinRows(JoinRows const& left, JoinRows const& right, JoinPair& pair, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  uint32_t const leftWidth = left.mRows->get_TableCount(), rightWidth = right.mRows->get_TableCount();
  uint32_t const width = leftWidth + rightWidth;
  JoinRows result{smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(width)), left.mAliases};
  result.mAliases.insert(result.mAliases.end(), right.mAliases.begin(), right.mAliases.end());
  uint32_t const known = left.ColumnOf(pair.mFirst.mAlias.get());
  uint32_t const other = right.ColumnOf(pair.mSecond.mAlias.get());
  if (known == 0 || other == 0)
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, u"a join of two row sets that do not hold the pair's operands");
  EJoinType const type = pair.mType;
  bool const keepLeft = type == kJoin_LeftOuter || type == kJoin_FullOuter;
  bool const keepRight = type == kJoin_RightOuter || type == kJoin_FullOuter;
  uint32_t const leftCount = left.mRows->get_RecordCount(), rightCount = right.mRows->get_RecordCount();
  std::vector<uint32_t> row(width, 0);
  std::vector<uint8_t> rightMatched(rightCount, 0);
  auto copyRight = [&](uint32_t r) {
    for (uint32_t c = 0; c < rightWidth; ++c) row[leftWidth + c] = right.mRows->get_RowItem(r, c);
  };
  // The right rows that may match, by the record of the pair's second
  // operand they hold.
  std::unordered_map<uint32_t, std::vector<uint32_t>> rightRowsOf;
  if (type != kJoin_Cross)
    for (uint32_t r = 0; r < rightCount; ++r)
      if (uint32_t const record = right.mRows->get_RowItem(r, other - 1)) {
        copyRight(r);
        if (right.RowMayMatch(row.data() + leftWidth, pair.mRestrictions)) rightRowsOf[record].push_back(r);
      }
  std::optional<PairMatches> matches;
  if (type != kJoin_Cross) matches.emplace(pair);
  for (uint32_t l = 0; l < leftCount; ++l) {
    for (uint32_t c = 0; c < leftWidth; ++c) row[c] = left.mRows->get_RowItem(l, c);
    bool any = false;
    if (type == kJoin_Cross) {
      for (uint32_t r = 0; r < rightCount; ++r) {
        copyRight(r);
        AppendCheckedRow(result, row);
      }
      continue;
    }
    smart_ptr<I_Set> found =
        left.RowMayMatch(row.data(), pair.mRestrictions) ? matches->Of(row[known - 1]) : nullptr;
    if (found)
      ForEachRecord(*found, [&](ID_TYPE s) {
        auto it = rightRowsOf.find(s);
        if (it == rightRowsOf.end()) return;
        for (uint32_t r : it->second) {
          copyRight(r);
          if (pair.mRowCondition && !pair.mRowCondition(result.mAliases, row.data())) continue;
          AppendCheckedRow(result, row);
          rightMatched[r] = 1;
          any = true;
        }
      });
    if (!any && keepLeft) {
      std::fill(row.begin() + leftWidth, row.end(), 0);
      AppendCheckedRow(result, row);
    }
  }
  if (keepRight) {
    std::fill(row.begin(), row.begin() + leftWidth, 0);
    for (uint32_t r = 0; r < rightCount; ++r) {
      if (rightMatched[r]) continue;
      copyRight(r);
      AppendCheckedRow(result, row);
    }
  }
  if (IsOuterJoin(type)) {
    if (pair.mFirst.mAlias) MarkJoined(*pair.mFirst.mAlias);
    if (pair.mSecond.mAlias) MarkJoined(*pair.mSecond.mAlias);
  }
  FinishJoinEntry(entry.get(), pair.BuildExplainString() + String(u"(Nested Loops)"), leftCount);
  return result;
}

}  // namespace tqr
