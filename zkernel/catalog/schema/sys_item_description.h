// The accessor of the system table "sysItemDescription": one record per row
// of the description catalogue, found by the row's ID ("Kind"), never by
// position, because rows added to an older database are appended after its
// existing records.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "zkernel/catalog/schema/sys_table.h"

namespace tqr {

class SysItemDescription {
 public:
  enum Column : uint32_t { kKind = 0, kColumnName = 1, kColumnType = 2, kParentPtr = 3 };
  static std::span<SysColumn const> Columns();

  // Sets the table's storage encoding and locale and defines its columns.
  explicit SysItemDescription(I_SysTable& table);
  SysItemDescription(SysItemDescription const&) = delete;
  SysItemDescription& operator=(SysItemDescription const&) = delete;

  I_SysTable& get_Table() const { return mTable; }

  // Creates the table and fills it with the whole catalogue in row order.
  void Create();
  // Open and close the table; what FindRecID answered before is forgotten.
  void Open();
  void Close();
  // `parent` is stored as given: in a table filled in row order it is the
  // RecID of the kind record.
  uint32_t AddRow(int32_t id, uint32_t parent, char const* name, uint32_t columnType);
  // 0 when no record has the ID. A record found is remembered while the
  // table stays open and unchanged (it changes only as it is made or
  // opened): every attribute write asks for one.
  uint32_t FindRecID(int32_t id) const;
  // Appends the catalogue rows a table written by an older build lacks and
  // points their "ParentPtr" at the kind record's real RecID. A table that
  // fails its check gets nothing. Answers the number of rows added.
  uint32_t CompleteCatalogue();

 private:
  I_SysTable& mTable;
  mutable std::unordered_map<int32_t, uint32_t> mFound;
  // The table's count of changes when mFound was begun.
  mutable uint64_t mFoundAt = 0;
};

}  // namespace tqr
