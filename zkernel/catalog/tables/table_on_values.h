// Tables whose rows already exist in memory (values computed by a statement,
// or the expression trees of a VALUES list), shown through the ordinary table
// faces so that cursors and every other reader of tables read them like a
// stored table. Nothing is written anywhere: the rows are fixed when the
// table is built, the table has no indexes, links or key-value stores, and
// every change of data is either ignored or refused.
//
// A row's record id is its position from 1; there is no deleted row. The
// columns are calculated, nullable fields made from the first row; making a
// row current loads its values into them.
//
// The operations that read or move the table take the global engine lock;
// the rest rely on their caller holding it. Only the count is atomic. The
// last Release destroys the table under the engine lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_Location;
class I_PropertyContainer;
class Node_Explain;

// The common part. Concrete classes give the count, the interface table and
// the two operations that know their rows.
class TableOnValues_imp : public I_TableEx, public Localizable_Imp {
 public:
  // The name a column gets when no name is given for it: "No_name" and its
  // position from 1.
  static String DefaultColumnName(uint32_t position);

  // I_Table.
  smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override;
  uint16_t get_FieldCount() const override;
  smart_ptr<I_Field> get_Field(uint16_t position) const override;
  const String& get_Name() const override;
  void put_ForceRead(bool) override {}
  bool FirstRecord() override;
  bool NextRecord() override;
  void SetBlank(EValueAccess) override {}
  uint32_t AddRecord() override { return 0; }

  // I_TableEx.
  int32_t get_ID() const override { return 0; }
  bool get_IsTemporary() const override { return true; }
  bool get_IsSystem() const override { return false; }
  bool get_IsIndirect() const override { return false; }
  I_Database* get_DatabasePtr() const override { return mDatabase; }
  uint16_t TakeNextFieldID() override { return mFieldIds.Take(); }
  void RegisterField(smart_ptr<I_Field> field) override;
  void UnregisterField(I_Field const* field) override;
  I_Field* get_FieldPtr(uint16_t position) const override;
  void CheckFieldModification(I_Field const*) const override {}
  Record_Imp* get_Record() const override { return mRecord.get(); }
  smart_ptr<I_Storage> get_TableStorage() const override { return {}; }
  ETableStorageKind get_StorageKind() const override { return kTableStorage_Separate; }
  EStorageType get_StorageType() const override { return kStorage_RAM; }
  uint8_t get_StorageFlag() const override { return 0; }
  uint32_t get_RecordCount() const override;
  uint32_t get_PhysicalRecordCount() const override;
  // Record id 0 counts as existing, as every id up to the record count.
  bool get_RecordExists(uint32_t record) const override;
  uint32_t get_SchemaID() const override { return 0; }
  uint8_t get_StoredStructureFlag() const override { return 0; }
  smart_ptr<I_Type> get_TypeByID(uint32_t typeId) const override;
  void ForgetClient(uint32_t) override {}

  uint32_t get_RecID() const override;
  bool put_RecID(uint32_t record) override;
  bool LastRecord() override;
  bool PrevRecord() override;
  bool get_BOF() const override;
  bool get_EOF() const override;

  void put_Name(const String& name) override;
  smart_ptr<I_Database> get_Database() const override;
  I_DatabaseEx* get_DatabaseEx() const override;
  void OnDatabaseDestroy() override;
  uint64_t get_Size() const override { return 0; }
  Statistics* get_Statistics() const override { return &mStatistics; }

  smart_ptr<I_Field> get_FieldByName(const String& name) const override;
  smart_ptr<I_Field> GetFieldByID(uint16_t) const override { return {}; }
  ArrayOfFields const* get_Fields() const override;
  void DropField(smart_ptr<I_Field>) override {}
  void CheckFieldNameIsUnique(const String& name) const override;
  void put_FieldNamesCaseSensitive(bool sensitive) override;

  smart_ptr<I_KeyValue> CreateKeyValue(const String& name) override;
  void DropKeyValue(smart_ptr<I_KeyValue> keyValue) override;

  void UpdateRecord() override {}
  void DeleteRecord() override {}
  void UpdateAllRecords() override {}
  void DeleteAllRecords() override {}
  void Truncate() override;
  void Flush() override {}

  std::unique_ptr<LockConflict> LockRecord(uint32_t record, ELockKind kind, uint32_t owner) override;
  bool UnlockRecord(uint32_t record, uint32_t owner) override;
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(I_Set const* set, uint32_t owner) override;
  bool get_IsRecordFreeToLock(uint32_t record) override;
  smart_ptr<I_Set> LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  uint32_t get_RecordLockKind(uint32_t record) override;
  bool get_HasRecordLocks() override;

  // Full-text: in-memory tables keep no store; the face's answers hold (no
  // state, no indexes, and a refused question for the manager).

  // Table settings and maintenance that mean nothing for rows in memory:
  // settings read as their defaults, and nothing happens.
  uint64_t get_OID() const override { return 0; }
  bool put_OID(uint64_t) override { return true; }
  bool get_ForceRead() const override { return false; }
  bool get_IndexChanges() const { return true; }
  void put_IndexChanges(bool) {}
  uint32_t get_MaxRecordCount() const override { return 0xFFFFFFFF; }
  void put_MaxRecordCount(uint32_t) override {}
  uint32_t get_RecordBufferSize() const override { return 0; }
  void put_RecordBufferSize(uint32_t) override {}
  void Defragment() {}
  void Compact() {}
  void Reindex() {}
  void Repair() {}
  bool Diagnose(smart_ptr<I_Location> /*location*/, uint32_t /*level*/) { return true; }
  // The field comes back unchanged: the columns keep their types.
  smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t /*type*/, uint16_t /*flags*/,
                                  smart_ptr<I_PropertyContainer> /*properties*/) {
    return field;
  }
  smart_ptr<I_KeyValue> GetKeyValueByID(int32_t /*id*/) const { return {}; }
  ArrayOfLinks const* get_Links() const { return nullptr; }
  smart_ptr<I_RowSet> InvertSelection(smart_ptr<I_RowSet> /*selection*/) const { return {}; }
  smart_ptr<I_RowSet> InvertSelectionExplained(smart_ptr<I_Set> const& /*set*/,
                                               Node_Explain* /*explain*/) const {
    return {};
  }
  // Rows in memory are neither dumped nor exported, and take no records:
  // nothing happens, no file is touched, and no record counts.
  void Dump(smart_ptr<I_Location> /*location*/, uint8_t /*format*/, EDumpData /*content*/,
            bool /*formatFlag*/, OS_Type /*lineEnds*/, char const* /*encoding*/) {}
  void LoadDump(smart_ptr<I_Location> /*location*/, uint8_t /*format*/, char const* /*encoding*/) {}
  uint32_t Export(uint32_t /*format*/, smart_ptr<I_Location> /*location*/,
                  smart_ptr<I_PropertyContainer> /*properties*/) {
    return 0;
  }
  smart_ptr<ImportResult> Import(uint16_t /*options*/, uint32_t /*format*/,
                                 smart_ptr<I_Location> /*location*/,
                                 smart_ptr<I_PropertyContainer> /*properties*/, uint32_t /*maxRecords*/) {
    return {};
  }
  uint32_t Import(uint32_t /*format*/, smart_ptr<I_Location> /*location*/,
                  smart_ptr<I_PropertyContainer> /*properties*/, uint32_t /*maxRecords*/) {
    return 0;
  }
  // No sort: the rows keep their order.
  smart_ptr<I_RowSet> Sort(smart_ptr<I_RowSet> /*selection*/, smart_ptr<SortOrder> /*order*/) const {
    return {};
  }

  // I_Localizable: whether the database's stored data is byte-swapped.
  bool get_NeedSwap() const override;

  // Own operations: the name from 8-bit or UTF-16 text; a column by an 8-bit
  // or UTF-16 name (a new reference, null when absent).
  void put_Name(const char* name);
  void put_Name(const char16_t* name);
  smart_ptr<I_Field> get_Field(const char* name) const;
  smart_ptr<I_Field> get_Field(const char16_t* name) const;
  // The columns' buffer tells of its changes: a column added joins the
  // look-up by name; after any other change the look-up is made again.
  void NoteFieldAdded(I_Field& field);
  void ForgetFieldNames() { mFieldsByName.reset(); }

 protected:
  // `database` may be null. `columnNames` is empty or names every column.
  TableOnValues_imp(smart_ptr<I_Database> const& database, String name, std::vector<String> columnNames,
                    uint32_t recordCount);
  ~TableOnValues_imp() override;

  // The rows' own part: make the columns from the first row (called by the
  // concrete constructor, last), and load the current row into the columns.
  virtual void CreateColumns() = 0;
  virtual void LoadCurrentRow() = 0;

  // The name of column `position` (from 1).
  String ColumnName(uint32_t position) const;
  // A name as the look-up by name keeps it.
  std::u16string NameKey(String const& name) const;
  // Makes a calculated, nullable column of the table.
  smart_ptr<I_Field> MakeColumn(uint32_t position, uint32_t type, smart_ptr<I_PropertyContainer> properties);
  // The delimiter between the parts of a compound value's text.
  char16_t get_KeyDelimiter() const;
  uint32_t get_CurrentRow() const { return mCurrentRow; }
  // Releases what the table holds; the concrete destructor calls it under
  // the engine lock.
  void ReleaseContents();
  // The last step of a concrete constructor: CreateColumns under the engine
  // lock, leaving nothing of the table behind when it fails.
  void BuildColumns();
  // The interface table of a concrete class whose I_TableEx part starts it.
  INTERFACE_ITEM const* InterfaceTable() const;

 private:
  // Moves to row `row` (1..count) and loads it.
  bool MoveTo(uint32_t row);
  RecordLocker& LockMap();

  I_Database* mDatabase;
  char16_t mKeyDelimiter = u'.';
  String mName;
  std::vector<String> mColumnNames;
  smart_ptr<Record_Imp> mRecord;
  uint32_t mCurrentRow = 0;
  uint32_t mRecordCount;
  std::unique_ptr<RecordLocker> mLockMap;
  mutable Table_Statistics mStatistics;
  FieldIdCounter mFieldIds;
  bool mCaseSensitiveNames = false;
  // The columns by name (case-folded unless names are case-sensitive), each
  // name holding its first column: made at the first look-up, kept up as
  // columns come, made again after one went or was renamed, so that a
  // table of many columns checks each new name without a walk over them.
  mutable std::unique_ptr<std::unordered_map<std::u16string, I_Field*>> mFieldsByName;
};

using ValueRow = std::vector<smart_ptr<I_Value>>;

// Rows of values, owned by the table.
class TableOnValues final : public UnknownImpl<TableOnValues_imp> {
 public:
  TableOnValues(smart_ptr<I_Database> const& database, std::vector<ValueRow> rows, String name,
                std::vector<String> columnNames);
  ~TableOnValues() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override { return InterfaceTable(); }

 protected:
  void CreateColumns() override;
  void LoadCurrentRow() override;

 private:
  std::vector<ValueRow> mRows;
  // For each column, the position (from 0) of its value in a row: a value
  // whose type makes no column is passed over, not given to the next column.
  std::vector<uint32_t> mSources;
};

using ENodeRow = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using ENodeRows = ArrayOfSmartPtrs<smart_ptr<ENodeRow>>;

// Rows of expression nodes, evaluated when a row becomes current. The rows
// are borrowed: their owner keeps them alive as long as the table, and so
// is `shape` when given: a row of the query's columns as declared, whose
// text lengths the columns take when longer than the rows' texts, and whose
// TEXT constants make TEXT columns.
class TableOnENodes final : public UnknownImpl<TableOnValues_imp> {
 public:
  TableOnENodes(smart_ptr<I_Database> const& database, ENodeRows* rows, String name,
                std::vector<String> columnNames, ENodeRow const* shape = nullptr);
  ~TableOnENodes() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override { return InterfaceTable(); }

 protected:
  void CreateColumns() override;
  void LoadCurrentRow() override;

 private:
  bool DeclaredAsText(uint32_t column) const;
  // The longest text or run of bytes any row holds in the column.
  uint32_t LongestInColumn(uint32_t column) const;
  // Whether every number of the column is a FLOAT node's.
  bool HoldsFloatsOnly(uint32_t column) const;
  // Row `row`'s node at `column` (both from 1); null when it has none.
  I_ENode* Cell(uint32_t row, uint32_t column) const;
  // The first row (from 1) whose node at `column` gives an array; 0 if none.
  uint32_t FirstArrayRow(uint32_t column) const;
  // A node that gives no array, at `position` of the current row, into
  // column `column`'s array `value`: NULL stays NULL; any other value is
  // refused (xFieldError ERR_FIELD_CANT_BE_CREATED naming the column and, in
  // row order, the arrays' type and the value's), where the array would
  // keep NULL for it.
  void LoadBesideArrays(I_ENode& node, I_Value& value, uint32_t column, uint32_t position) const;
  // Loads every row up to the last that holds a value of another type in an
  // array column, so that the table refuses such a value as it is made, not
  // only when (and if) that row is read.
  void LoadRowsBesideArrays();
  // The widest items type of the rows' arrays in the column (the largest
  // type code, as a set operation's column takes); 0 when none is known.
  uint32_t WidestArrayItems(uint32_t column) const;
  // A text column compares as the rows' texts at `position` do when they
  // share a collation (the groups of a collated column).
  void ShowRowsCollation(uint32_t position, I_Field& column) const;

  ENodeRows* mRows;
  ENodeRow const* mShape;
  std::vector<uint32_t> mSources;
  // Each row's values as its first load evaluated them: a row read again
  // shows the same values, and a volatile expression (a sequence's next
  // value) is drawn once per row.
  std::vector<std::vector<smart_ptr<I_Value>>> mEvaluated;
};

}  // namespace tqr
