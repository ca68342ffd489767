// What the join steps hand each other: the rows so far (one record id per
// joined alias, 0 for the NULL record of an outer join) and the aliases
// their columns hold, in column order; and the small helpers the steps share.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

struct JoinOperand;
struct MatchRestriction;

struct JoinRows {
  smart_ptr<TableStorage_Join_Array> mRows;
  std::vector<smart_ptr<TableOrAlias>> mAliases;

  // The column (from 1) that holds the alias, by identity; 0 when none does.
  uint32_t ColumnOf(TableOrAlias const* alias) const;
  // Whether the row (one record per column) passes every restriction on
  // the aliases these rows hold.
  bool RowMayMatch(uint32_t const* row, std::vector<MatchRestriction> const& restrictions) const;
};

// Record ids seen, by id.
class RecordMarks {
 public:
  void Mark(uint32_t record) {
    if (record >= mMarks.size()) mMarks.resize(record + 1u + record / 2u, 0);
    mMarks[record] = 1;
  }
  bool Has(uint32_t record) const { return record < mMarks.size() && mMarks[record] != 0; }

 private:
  std::vector<uint8_t> mMarks;
};

// The records of the operand's table that its rows lack, in order, when the
// operand's alias has a restriction of its own and no outer step has joined
// it yet: a preserved side keeps them, NULL-extended. Absent rows count as
// empty. Empty otherwise.
std::vector<uint32_t> ExcludedByRestriction(JoinOperand const& operand);

// Closes a step's EXPLAIN entry (null: nothing).
void FinishJoinEntry(Node_Explain* entry, String const& text, uint32_t rows);

}  // namespace tqr
