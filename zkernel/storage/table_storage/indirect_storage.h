// Storages of tables that only show records of other tables: a selection of
// one base table (an ordered list of record ids, or a bit set of them) and
// the rows of a join. They keep everything in memory; only their index files
// are made, in memory too.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/storage/table_storage/table_host.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class TableStorage_Indirect : public UnknownImpl<I_Storage> {
 public:
  static constexpr uint32_t kInterfaceId = 2053;

  explicit TableStorage_Indirect(I_TableStorageHost* host) : mHost(host) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // That of the base table's database.
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) override;
  void Create() override {}
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override {}

  virtual uint32_t get_RecordCount() const = 0;
  uint32_t get_PhysicalRecordCount() const { return get_RecordCount(); }
  // In memory for index files (kinds 5 and 6), none for the others.
  virtual smart_ptr<I_File> MakeFile(uint16_t kind) const;
  bool Diagnose() const { return true; }
  uint32_t FindFreeRecordID() const { return 0; }
  uint32_t ScanFreeRecordID() const { return 0; }

  // A set of kind 1 goes to put_SelectionBits, of kind 2 to
  // put_SelectionArray; others change nothing.
  void put_Selection(smart_ptr<I_Set> set);
  virtual void put_SelectionBits(smart_ptr<BitSet> bits) = 0;
  virtual void put_SelectionArray(smart_ptr<ArraySet> items) = 0;

 protected:
  I_TableStorageHost* mHost;
};

// A record of this table is a position 1..count in the list; its record id
// in the base table is the item there.
class TableStorage_ArraySet final : public TableStorage_Indirect {
 public:
  using TableStorage_Indirect::TableStorage_Indirect;

  bool get_Exists() const override;
  bool get_IsOpen() const override { return get_Exists(); }
  uint64_t get_Size() const override;

  uint32_t get_RecordCount() const override { return mItems ? mItems->get_Count() : 0; }
  void put_PhysicalRecordCount(uint32_t count);
  void AddRecordID(uint32_t record);
  // Removes the item at a position; answers the position now current.
  uint32_t DeleteRecordID(uint32_t position);
  // A query's first row is asked for as its cursor opens and again by its
  // reader: read from the list's items, without its virtual calls.
  uint32_t FirstRecordID() {
    if (!mItems || mItems->begin() == mItems->end()) return mPosition = 0;
    mPosition = 1;
    return *mItems->begin();
  }
  uint32_t LastRecordID();
  uint32_t NextRecordID();
  uint32_t PrevRecordID();
  uint32_t GoToRecordID(uint32_t position);
  bool get_RecordExists(uint32_t record) const;
  void KeepRange(uint32_t from, uint32_t to);
  // The list itself, shared: changing it changes the table.
  smart_ptr<ArraySet> get_Records() const { return mItems; }
  // The same list for a look that takes no hold of it, as every filter of a
  // kept query asks: no count to raise and drop.
  ArraySet const* PeekRecords() const { return mItems.get(); }
  void put_SelectionBits(smart_ptr<BitSet> bits) override;
  void put_SelectionArray(smart_ptr<ArraySet> items) override;
  uint32_t get_RecIDAt(uint32_t position) const;
  uint32_t get_Position() const { return mPosition; }

 private:
  uint32_t At(uint32_t position) const { return (*mItems)(position); }

  smart_ptr<ArraySet> mItems;
  uint32_t mPosition = 0;
};

// A record of this table is a record id of the base table whose bit is set;
// the table has no cursor of its own.
class TableStorage_BitSet final : public TableStorage_Indirect {
 public:
  using TableStorage_Indirect::TableStorage_Indirect;

  bool get_Exists() const override { return static_cast<bool>(mBits); }
  bool get_IsOpen() const override { return get_Exists(); }
  uint64_t get_Size() const override;

  uint32_t get_RecordCount() const override { return mBits ? mBits->get_Count() : 0; }
  void put_PhysicalRecordCount(uint32_t count);
  void AddRecordID(uint32_t record);
  uint32_t DeleteRecordID(uint32_t record);
  // Its records are visited through get_Records.
  uint32_t FirstRecordID() const { return 0; }
  uint32_t LastRecordID() const { return 0; }
  uint32_t NextRecordID() const { return 0; }
  uint32_t PrevRecordID() const { return 0; }
  uint32_t GoToRecordID(uint32_t) const { return 0; }
  bool get_RecordExists(uint32_t record) const;
  // A copy of the bits.
  smart_ptr<BitSet> get_Records() const;
  void put_SelectionBits(smart_ptr<BitSet> bits) override { mBits = std::move(bits); }
  // A list cannot become a bit set's selection: the bit set stays.
  void put_SelectionArray(smart_ptr<ArraySet>) override {}

  // The members in ascending order, for a table that walks them with a
  // position of its own: the member at a position from 1 (0 outside), the
  // position of a member (0 for another id), and the members next to an id
  // (0 past either end).
  uint32_t get_RecIDAt(uint32_t position) const;
  uint32_t get_PositionOf(uint32_t record) const;
  uint32_t get_NextRecID(uint32_t record) const;
  uint32_t get_PrevRecID(uint32_t record) const;
  // A new list of the members, ascending; empty without a bit set.
  smart_ptr<ArraySet> get_RecIDs() const;

 private:
  smart_ptr<BitSet> mBits;
};

// The rows of a join over N tables, in one flat list of N record ids per
// row: row k (from 1) is the items (k - 1) * N + 1 .. k * N, item j of a row
// the record id in the j-th joined table. A record of this table is a row.
class TableStorage_Join_Array final : public UnknownImpl<I_Storage> {
 public:
  static constexpr uint32_t kInterfaceId = 2054;

  explicit TableStorage_Join_Array(uint32_t tableCount);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // True only while there is no list of rows.
  bool get_Exists() const override { return !mRows; }
  bool get_IsOpen() const override { return get_Exists(); }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool readOnly) override;
  uint64_t get_Size() const override { return uint64_t{Items()} * 4; }
  void Create() override {}
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override {}

  void AddTable(I_JoinedTable const* table) { mTables.push_back(table); }
  uint32_t get_TableCount() const { return mTableCount; }
  // From 1; 0 when the table does not take part.
  uint32_t get_TablePosition(I_JoinedTable const* table) const;
  // The joined table at a position from 1; null outside.
  I_JoinedTable const* get_Table(uint32_t position) const {
    return position >= 1 && position <= mTables.size() ? mTables[position - 1] : nullptr;
  }
  uint8_t get_JoinFlag() const { return mFlag; }
  void put_JoinFlag(uint8_t flag) { mFlag = flag; }
  std::vector<uint32_t>& get_CurrentRecIDs();

  uint32_t get_RecordCount() const { return mTableCount == 0 ? 0 : Items() / mTableCount; }
  void put_PhysicalRecordCount(uint32_t count);
  smart_ptr<I_File> MakeFile(uint16_t kind) const;
  // One item; N calls make a row.
  void AddRecordID(uint32_t record);
  uint32_t DeleteRecordID(uint32_t row);
  uint32_t FirstRecordID();
  uint32_t LastRecordID();
  uint32_t NextRecordID();
  uint32_t PrevRecordID();
  uint32_t GoToRecordID(uint32_t row);
  bool get_RecordExists(uint32_t row) const { return row <= get_RecordCount(); }
  void KeepRange(uint32_t from, uint32_t to);
  // Every row, as a set of row numbers.
  smart_ptr<BitSet> get_Records() const;
  // Keeps the rows whose numbers are set, in row order.
  void put_SelectionBits(smart_ptr<BitSet> rows);
  // The rows listed, in the list's order.
  void put_SelectionArray(smart_ptr<ArraySet> rows);
  void AppendPair(uint32_t left, uint32_t right);
  void AppendRow(uint32_t const* ids);
  // An empty storage takes over the rows of `other`, of as many tables, in
  // their order, instead of copying them; `other` is left without rows.
  void TakeRows(TableStorage_Join_Array& other);
  void ReadRow(uint32_t* ids) const;
  void put_Row(uint32_t row, uint32_t const* ids);
  // Both from 0.
  uint32_t get_RowItem(uint32_t row, uint32_t column) const {
    return (*mRows)(row * mTableCount + column + 1);
  }
  // The rows in the order of the row numbers `order` yields.
  void SortRows(I_Set const& order);
  // The record ids of joined table j (from 1) in every row, as a set of
  // that table's kind; null without rows.
  smart_ptr<I_Set> get_TableRecords(uint32_t table) const;
  // The same for the rows listed.
  smart_ptr<I_Set> MapRowsToTable(uint32_t table, I_Set const& rows) const;
  // The ids in column `column` (from 1) of the rows listed, in their order.
  smart_ptr<ArraySet> ColumnOfRows(uint32_t column, I_Set const& rows) const;

 private:
  uint32_t Items() const { return mRows ? mRows->get_Count() : 0; }
  void CopyRow(ArraySet& target, uint32_t row) const;

  uint32_t mTableCount;
  std::vector<I_JoinedTable const*> mTables;
  std::vector<uint32_t> mCurrent;
  uint8_t mFlag = 0;
  smart_ptr<ArraySet> mRows;
  uint32_t mRow = 0;
};

}  // namespace tqr
