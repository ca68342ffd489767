// The schema store the database's objects write through, kept in the system
// tables. Properties named by text are the attribute rows of the object's
// kind with that name; a name the kind has no row for is a stored property:
// a "Property" child object with its "Name", "Type" and "Value". Properties
// named by number are catalogue rows. An object gets its object record (and
// its parents theirs) on its first write; its class must have named its
// kind by then.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"

namespace tqr {

class SysTablesSchema final : public UnknownImpl<I_Schema> {
 public:
  explicit SysTablesSchema(std::shared_ptr<Schema_OnSysTables> store);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  Schema_OnSysTables& get_Store() const { return *mStore; }

  bool get_IsActive() const override { return mStore->get_IsOpen(); }
  bool get_IsReadOnly() const override { return mStore->get_IsReadOnly(); }
  // The indexed columns and the ObjectPtr columns of the two tables.
  uint32_t get_SystemIndexCount() const override;
  uint32_t get_SystemLinkCount() const override;

  void IncrementChangeCounter() override { mStore->IncChangeCount(); }
  uint64_t get_ChangeCounter() const override { return mStore->get_ChangeCount(); }

  void CreateSystemTables() override { mStore->Create(); }
  void OpenSystemTables() override { mStore->Open(); }
  void CloseSystemTables() override {
    mStore->Close();
    mStore->CloseTables();
  }
  void FlushSystemTables() override { mStore->Flush(); }

  int32_t ReadInt(I_SchemaStorable_Impl const& object, String const& property,
                  bool* found = nullptr) const override;
  int32_t ReadInt(int32_t schemaId, String const& property, bool* found = nullptr) const override;
  int64_t ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                    int64_t fallback) const override;
  String ReadString(I_SchemaStorable_Impl const& object, String const& property) const override;
  String ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const override;
  int32_t ReadInt(I_SchemaStorable_Impl const& object, uint32_t code, bool* found = nullptr) const override;
  String ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const override;

  // No text removes the property.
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
  // Each "Property" child of the object's record as a stored property
  // that keeps its record as its schema id. A child without a name is
  // skipped with the warning of a skipped item.
  std::optional<std::vector<smart_ptr<I_Property>>> ReadStoredProperties(
      I_SchemaStorable_Impl const& object) const override;

 private:
  // Where a named property lives: an attribute row of the object itself, or
  // the "Value" row of a stored-property child (0 when there is none yet).
  struct Place {
    uint32_t item;
    uint32_t row;
  };
  std::optional<Place> Find(uint32_t schemaId, std::optional<ESchemaKind> kind, String const& property) const;
  // Makes the place when missing; none when the store takes no writes.
  std::optional<Place> Make(I_SchemaStorable_Impl& object, String const& property, uint32_t valueType);
  // The object's record, made with its parents' when missing.
  uint32_t EnsureStored(I_SchemaStorable_Impl& object);
  bool get_CanWrite() const { return mStore->get_IsOpen() && !mStore->get_IsReadOnly(); }
  void Write(I_SchemaStorable_Impl& object, String const& property, String const& text, uint32_t valueType,
             bool longText);

  std::shared_ptr<Schema_OnSysTables> mStore;
};

// The store of a schema kept in the system tables; none for any other.
Schema_OnSysTables* SysTablesStoreOf(I_Schema* schema);

}  // namespace tqr
