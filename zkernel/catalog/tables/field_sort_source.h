// The sorters' face of a stored field and its paged index: the field's
// values, its NULL records, its index walked in key order, the index's change
// stamp and the sort map the index keeps as its companion. A field whose
// index is not a paged one sorts by its values only (no walk, no rank map).
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/access/sorting/table_sorter.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class ZBlob;

class Field_Imp;
class Index_Imp;
class IndexIterator_Imp;
class Table;
class TableStorage_Imp;

// An index walked in key order through the kind's own iterator. The walk
// holds the index; an index whose build has not completed is refused
// (ERR_INDEX_BUILD) rather than walked, since it misses records.
class IndexKeyWalk final : public UnknownImpl<I_KeyWalk> {
 public:
  explicit IndexKeyWalk(Index_Imp& index);
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  uint32_t First() override;
  uint32_t Next(bool* keyChanged) override;
  uint32_t BulkRead(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count, BitSet const* filter) override;

 private:
  smart_ptr<I_Unknown> mIndex;
  smart_ptr<IndexIterator_Imp> mIterator;
};

class FieldSortSource final : public UnknownImpl<I_SortSource> {
 public:
  explicit FieldSortSource(smart_ptr<Field_Imp> field);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_Value> get_ValueModel() const override;
  bool get_EncodedKeysMayBeCut() const override;
  bool get_Nullable() const override;
  uint32_t get_PhysicalRecordCount() const override;
  void ReadRecordValue(uint32_t recID, I_Value& value) override;
  bool GetStoredNumbers(StoredNumbers& column) override;
  bool GetStoredTexts(StoredTexts& column) override;
  smart_ptr<BitSet> FindNulls() override;
  bool get_Indexed() const override;
  bool EnsureIndex() override;
  void Reindex() override;
  smart_ptr<I_KeyWalk> MakeKeyWalk() override;
  // 0 without a paged index: no rank map is made then.
  uint64_t get_IndexChangeStamp() const override;
  smart_ptr<I_SM> get_SortMap() const override;
  void put_SortMap(smart_ptr<I_SM> map) override;
  // 1 for a table whose files live in the database's volumes on disk.
  int32_t get_StorageMode() const override;
  bool get_IsTemporary() const override;
  bool get_IsReadOnly() const override;
  // None: field maps read the values through the field, whatever its column
  // layout.
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return nullptr; }
  // The rank-map file of the field's index, named by the field's id (every
  // field index has the same id), under the field's cipher; none for a
  // read-only storage, whose volume takes no new file, or without an index.
  // The field storage throws the file out with the index.
  smart_ptr<I_LogicalFile> MakeSortMapFile() override;

  // The field's paged index, made when `create` and missing; null when the
  // field has none.
  Index_Imp* PagedIndex(bool create) const;

 private:
  TableStorage_Imp* TableStorage() const;

  smart_ptr<Field_Imp> mField;
  // The field as a BLOB-like column, whose records sort by their data; null
  // for any other field.
  ZBlob* mBlob;
};

// The number under which the rank map of a compound index is kept among the
// sort-map files of its table: the low 15 bits of the index's identifier
// with the top bit set, so that it is no field's number in practice (fields
// take numbers from 1 up, and field maps are named by them). 0 when a field
// or another compound index of the table has that number: the map then gets
// no file.
uint16_t CompoundSortMapNumber(Table& table, Index_Imp const& index);
// The index's rank map goes with the index: its companion is dropped, and a
// file that an earlier session left under the index's number is thrown out.
// Called while the index is still listed by the table.
void ThrowOutCompoundSortMap(Table& table, Index_Imp& index);

// A compound index with its table, standing for a run of sort items: the
// records' compound keys (one sub-value per field, read through the fields),
// the index walked in key order, its change stamp and its companion map.
// A record whose key the index does not hold ranks below every key.
class CompoundIndexSortSource final : public UnknownImpl<I_SortSource> {
 public:
  CompoundIndexSortSource(smart_ptr<I_TableEx> table, smart_ptr<Index_Imp> index,
                          std::vector<I_Field*> fields);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_Value> get_ValueModel() const override;
  bool get_Nullable() const override { return false; }
  uint32_t get_PhysicalRecordCount() const override;
  void ReadRecordValue(uint32_t recID, I_Value& value) override;
  smart_ptr<BitSet> FindNulls() override { return nullptr; }
  bool get_Indexed() const override { return true; }
  bool EnsureIndex() override { return true; }
  // Fills the index again from the table's records in use.
  void Reindex() override;
  smart_ptr<I_KeyWalk> MakeKeyWalk() override;
  uint64_t get_IndexChangeStamp() const override;
  smart_ptr<I_SM> get_SortMap() const override;
  void put_SortMap(smart_ptr<I_SM> map) override;
  // 1 for a table whose files live in the database's volumes on disk.
  int32_t get_StorageMode() const override;
  bool get_IsTemporary() const override;
  bool get_IsReadOnly() const override;
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return nullptr; }
  // The rank-map file of the index, beside it in the index volume under the
  // table's file cipher (and an encrypted field's cipher): named by the
  // file number of CompoundSortMapNumber. None for a read-only storage, or
  // when that number is taken (the map then lives in memory).
  smart_ptr<I_LogicalFile> MakeSortMapFile() override;

 private:
  TableStorage_Imp* TableStorage() const;

  smart_ptr<I_TableEx> mTable;
  smart_ptr<Index_Imp> mIndex;
  std::vector<I_Field*> mFields;
};

// The stored field whose column a sort by `field` reads: the field that owns
// the storage a copy of a field shares, else the field itself.
I_Field* SortedStorageFieldOf(I_Field* field);

// The sort sources of a table's stored fields, and of the compound indexes
// whose keys are the fields' values in key order, so that a run of sort
// items over those fields sorts with one rank map.
class TableSortSources final : public UnknownImpl<I_SortSources> {
 public:
  explicit TableSortSources(smart_ptr<I_TableEx> table);
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  smart_ptr<I_SortSource> FieldSource(I_Field* field) override;
  I_Field* StorageField(I_Field* field) override;
  uint32_t JoinColumn(I_Field* field) override;
  uint32_t get_CompoundIndexCount() override;
  // None for an index over a field that may hold NULL: its items sort
  // level by level.
  std::vector<I_Field*> CompoundIndexFields(uint32_t position) override;
  smart_ptr<I_SortSource> CompoundIndexSource(uint32_t position) override;
  void SwitchOffIndex(I_Field* field) override;

 private:
  smart_ptr<I_TableEx> mTable;
};

}  // namespace tqr
