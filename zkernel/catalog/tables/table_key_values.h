// The key-value stores of a table, and the store of several tables. A
// table's store keys its pairs by (record, text), key structure [ULong,
// VarChar], and refuses to insert or update a pair of a record the table
// does not have; the table removes a record's pairs when the record goes.
// Its files are named by the table's ID and its own (key_value_files.h).
#pragma once

#include <cstdint>

#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class I_TableEx;

class I_KeyValue_ForTable : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_KeyValue_ForTable;

  // The owning table, with a new reference.
  virtual smart_ptr<I_Table> get_Table() const = 0;
};

class KeyValue_ForTable final
    : public UnknownJoined<I_KeyValue_ForTable, KeyValue_WithKey_imp, ForeignPlugin_imp> {
 public:
  // The table owns the store and outlives it. Refuses no table or a system
  // table (xFeatureError "KeyValue for system table").
  KeyValue_ForTable(I_Database* database, int32_t id, String name, bool inMemory, I_TableEx* table);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  smart_ptr<I_Table> get_Table() const override;

  EKeyValueKind get_Kind() const override { return kKeyValue_ForTable; }
  // Only none: the store's own structure.
  void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
  void InitDefaultKeyStructure() override;
  // The structure test, then the record must exist (xTableError
  // ERR_TABLE_RECORD_NOT_FOUND with the record and the table's name).
  bool IsKeyOfStructure(I_Value const* key) override;
  // A mask of one record: (record other than 0, empty text).
  void CheckKeyMask(I_Value const* mask) override;

 private:
  I_TableEx* mTable;
};

// Kind 3, made only from a stored definition: a store of the database with
// the fixed structure [ULong, ULong, VarChar]. (An older definition named a
// String part, which no key can have; the VarChar makes the store usable.)
class KeyValue_ForTables final : public UnknownJoined<KeyValue_WithKey_imp, ForeignPlugin_imp> {
 public:
  KeyValue_ForTables(I_Database* database, int32_t id, String name, bool inMemory);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  EKeyValueKind get_Kind() const override { return kKeyValue_ForTables; }
  // A given structure is refused: the store has its own strict key.
  void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
  void InitDefaultKeyStructure() override;
};

// Installs the constructors of the stores of kinds 3 and 4 behind the
// key-value factory.
void InstallTableKeyValues();

}  // namespace tqr
