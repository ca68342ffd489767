// The schema of a native database on disk, kept in two of its own tables
// (of kind system): the face through which the schema store reads and
// writes those tables, the making of the store, and the loading of the
// stored user tables when the database opens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zkernel/catalog/schema/sys_table.h"
#include "zkernel/catalog/tables/table.h"

namespace tqr {

class Field_Imp;
class ZVarChar;
class I_Schema;

// Table IDs of "sysItemDescription" and "sysItem": the first two IDs a
// database hands out, so that user tables start at 3.
inline constexpr int32_t kSysItemDescriptionTableId = 1;
inline constexpr int32_t kSysItemTableId = 2;

// The store's face of a native table. Columns are its fields in creation
// order. Each change keeps the indexes of the indexed columns in step with
// the values, whether the table's own record changes do so or not.
class NativeSysTable final : public I_SysTable {
 public:
  // `others` finds the target table of an ObjectPtr column by name (the
  // table itself is found without it).
  NativeSysTable(smart_ptr<Table> table, std::function<Table*(char16_t const*)> others);

  Table& get_Table() const { return *mTable; }

  void DefineColumns(std::span<SysColumn const> columns) override;
  // The settings become the table's own, as written to nothing: the system
  // tables are no items of the schema they hold. The UTF-16 forms keep the
  // stored units as they are, so the setting changes no stored byte; the
  // locale comes with its collation attributes, which the database's do
  // not override.
  void put_StorageEncoding(char16_t const* encoding) override;
  void put_LocaleName(char16_t const* locale) override;
  bool get_NeedByteSwap() const override;

  void Create() override;
  void Open() override;
  void Flush() override;
  void Close() override;
  uint64_t get_Size() const override;
  bool Diagnose() override;
  void Reindex() override;
  // The page cipher of the table's files (sys_table_cipher.cpp): Use only
  // installs the pair, over the files it covers in the layout the table is
  // kept in; Change rewrites every open file of the table into the layout
  // of today under it.
  void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

  uint32_t AddRecord(std::vector<SysValue> const& values) override;
  void UpdateValue(uint32_t recId, uint32_t column, SysValue const& value) override;
  void DeleteRecord(uint32_t recId) override;
  void DeleteRecords(std::span<uint32_t const> recIds) override;
  bool get_Exists(uint32_t recId) const override;
  uint64_t get_Changes() const override { return mTable->get_DataChanges(); }
  SysValue ReadValue(uint32_t recId, uint32_t column) const override;
  void ReadValueAside(uint32_t recId, uint32_t column) const override;
  std::vector<uint32_t> FindValue(uint32_t column, SysValue const& value) const override;
  size_t CountValue(uint32_t column, SysValue const& value) const override;
  std::vector<uint32_t> SelectAllRecords() const override;
  std::vector<uint32_t> FindInRuns(uint32_t column,
                                   std::span<std::pair<int64_t, int64_t> const> runs) const override;

 private:
  Field_Imp& Column(uint32_t column) const;
  bool get_IsOpen() const;
  // Makes the index of an indexed column hold exactly (value, recId) for
  // `now` and not for `before` (when given).
  void SyncKey(Field_Imp& field, uint32_t recId, I_Value const* before, I_Value const* now);
  // Whether the table's own record changes move the column's keys.
  bool KeptByTable(Field_Imp const& field) const;

  smart_ptr<Table> mTable;
  std::function<Table*(char16_t const*)> mOthers;
  std::vector<Field_Imp*> mColumns;  // held by the table's record
  std::vector<ESysColumnKind> mKinds;
  // Each VarChar column as its class, else null.
  std::vector<ZVarChar*> mVarChars;
  // Each column alone, as the record loads it for a write of that column.
  std::vector<std::unique_ptr<ArrayOfFields>> mAlone;
  // The value CountValue looks for, by column, made at its first count.
  mutable std::vector<smart_ptr<I_Value>> mCounted;
};

// The schema store of a database on disk, over its system tables, which are
// handed to `systemTables` for the database's list of them. The store asks
// the database whether it is read-only until DetachSysTablesSchema.
smart_ptr<I_Schema> MakeSysTablesSchema(I_DatabaseEx& database,
                                        std::vector<smart_ptr<I_Table>>& systemTables);
// The store asks the database nothing more and takes no more writes (the
// database closes or goes); nothing for another kind of store.
void DetachSysTablesSchema(I_Schema* schema);

// Loads the stored user tables below the database's item: a table whose
// item cannot be read is skipped with a warning and the others load. Every
// table ID stored, also that of a skipped table, is reserved: the answer is
// the lowest ID above them all (at least 3). `existing` answers a table
// already in the database's list under the stored name (one made in code
// before the database opened, or kept from before it closed), which takes
// the item and its stored ID instead of a new table; `add` takes each new one.
uint64_t LoadStoredTables(I_DatabaseEx& database, I_Schema& schema,
                          std::function<Table*(String const& name)> const& existing,
                          std::function<void(smart_ptr<Table>)> const& add);

}  // namespace tqr
