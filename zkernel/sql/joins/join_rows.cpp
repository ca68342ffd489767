#include "zkernel/sql/joins/join_rows.h"

#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/joins/join_pair.h"

namespace tqr {

uint32_t JoinRows::ColumnOf(TableOrAlias const* alias) const {
  for (size_t i = 0; i < mAliases.size(); ++i)
    if (mAliases[i].get() == alias) return static_cast<uint32_t>(i + 1);
  return 0;
}

bool JoinRows::RowMayMatch(uint32_t const* row, std::vector<MatchRestriction> const& restrictions) const {
  for (MatchRestriction const& restriction : restrictions)
    if (uint32_t const column = ColumnOf(restriction.mAlias.get()))
      if (!restriction.Admits(row[column - 1])) return false;
  return true;
}

std::vector<uint32_t> ExcludedByRestriction(JoinOperand const& operand) {
  std::vector<uint32_t> excluded;
  if (!operand.mAlias || IsMarkedJoined(*operand.mAlias) || !HasRestriction(*operand.mAlias)) return excluded;
  auto* table = dynamic_cast<I_TableEx*>(operand.mTable.get());
  smart_ptr<I_RowSet> all = table ? table->SelectAllRecords() : nullptr;
  smart_ptr<I_SetIterator> walk = all ? all->MakeNewIterator() : nullptr;
  if (!walk) return excluded;
  for (bool more = walk->First(); more; more = walk->Next())
    if (!operand.mRecords || !operand.mRecords->Include(**walk)) excluded.push_back(**walk);
  return excluded;
}

void FinishJoinEntry(Node_Explain* entry, String const& text, uint32_t rows) {
  if (!entry) return;
  entry->mRows = rows;
  entry->mHasRows = true;
  entry->Finish(text);
}

}  // namespace tqr
