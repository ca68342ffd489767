#include "zkernel/sql/aggregates/join_rows.h"

#include "zkernel/storage/table_storage/indirect_storage.h"

namespace tqr::zsql {

JoinRows::JoinRows(smart_ptr<TableStorage_Join_Array> rows)
    : mRows(std::move(rows)), mRecords(mRows ? mRows->get_TableCount() : 0, 0) {}

JoinRows::~JoinRows() = default;

std::span<uint32_t const> JoinRows::Records(uint32_t row) const {
  const bool present = mRows && row >= 1 && row <= mRows->get_RecordCount();
  for (uint32_t i = 0; i < mRecords.size(); ++i) mRecords[i] = present ? mRows->get_RowItem(row - 1, i) : 0;
  return mRecords;
}

uint32_t JoinRows::Bind(I_ENode& node, uint32_t row) const {
  node.BindJoinRow(Records(row));
  return 0;
}

}  // namespace tqr::zsql
