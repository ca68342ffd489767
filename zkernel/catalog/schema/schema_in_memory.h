// A schema store kept in memory: what databases and their objects write
// through until the system tables hold the definitions. Each written object
// gets the next schema id (from 1); its properties are kept by name and by
// code, integers as decimal text.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "zkernel/catalog/schema/i_schema.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr {

class Schema_InMemory final : public UnknownImpl<I_Schema> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_IsActive() const override { return mActive; }
  void put_IsActive(bool active) { mActive = active; }
  // Read-only when set so, or when the database it belongs to is.
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) { mReadOnly = readOnly; }
  // Not owned: the database clears it before it goes.
  void put_Database(I_Database const* database) { mDatabase = database; }
  uint32_t get_SystemIndexCount() const override { return mSystemIndexes; }
  uint32_t get_SystemLinkCount() const override { return mSystemLinks; }
  void put_SystemCounts(uint32_t indexes, uint32_t links) {
    mSystemIndexes = indexes;
    mSystemLinks = links;
  }

  void IncrementChangeCounter() override { ++mChanges; }
  uint64_t get_ChangeCounter() const override { return mChanges; }
  uint64_t const& get_ChangeCounterCell() const { return mChanges; }

  void CreateSystemTables() override { mActive = true; }
  void OpenSystemTables() override { mActive = true; }
  void CloseSystemTables() override { mActive = false; }
  void FlushSystemTables() override {}

  int32_t ReadInt(I_SchemaStorable_Impl const& object, String const& property,
                  bool* found = nullptr) const override;
  int32_t ReadInt(int32_t schemaId, String const& property, bool* found = nullptr) const override;
  int64_t ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                    int64_t fallback) const override;
  String ReadString(I_SchemaStorable_Impl const& object, String const& property) const override;
  String ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const override;
  int32_t ReadInt(I_SchemaStorable_Impl const& object, uint32_t code, bool* found = nullptr) const override;
  String ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const override;

  void WriteString(I_SchemaStorable_Impl& object, String const& property, String const* text,
                   bool flag = false) override;
  void WriteInt(I_SchemaStorable_Impl& object, String const& property, int64_t value,
                bool flag = false) override;
  void WriteLongText(I_SchemaStorable_Impl& object, String const& property, String const& text,
                     bool flag = false) override;
  void WriteString(I_SchemaStorable_Impl& object, uint32_t code, String const& text) override;
  void WriteInt(I_SchemaStorable_Impl& object, uint32_t code, int64_t value) override;

  void DeleteStoredProperty(I_SchemaStorable_Impl& object, String const& property) override;
  void RemoveDefinition(I_SchemaStorable_Impl& object) override;

  // Stored records, for looking at what was written.
  size_t get_RecordCount() const;

 private:
  // A name, or a code (written with a leading NUL so no name can meet it).
  using Key = std::pair<int32_t, String>;
  static String CodeKey(uint32_t code);
  String const* Find(int32_t schemaId, String const& key) const;
  void Put(I_SchemaStorable_Impl& object, String const& key, String const& text);

  std::map<Key, String> mValues;
  int32_t mNextId = 1;
  uint64_t mChanges = 0;
  uint32_t mSystemIndexes = 0;
  uint32_t mSystemLinks = 0;
  I_Database const* mDatabase = nullptr;
  bool mActive = true;
  bool mReadOnly = false;
};

}  // namespace tqr
