// Small concrete fields over the common field implementation, and a table in
// memory to put them on (its storage keeps the files in RAM); fields are made
// the way the table's own field factory will make them (constructed,
// completed, registered).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/table_stand_in.h"
#include "support/warnings_collector.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/fields/fld_date_time.h"
#include "zkernel/fields/fld_string.h"
#include "zkernel/reporting/kernel_logs.h"
#include "zkernel/schema/schema_in_memory.h"
#include "zkernel/storage/table_host.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/tables/i_table_ex.h"
#include "zkernel/tables/record.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

// A field of any value type whose class masks a test can choose; by default
// those of the common implementation (identity and hash index never set).
class TestField final : public Field_Imp {
 public:
  explicit TestField(String name, uint16_t alwaysOn = 0,
                     uint16_t alwaysOff = kFieldFlagIdentity | kFieldFlagIndexHashed)
      : Field_Imp(std::move(name)), mOn(alwaysOn), mOff(alwaysOff) {}

  uint16_t get_FlagsAlwaysON() const override { return mOn; }
  uint16_t get_FlagsAlwaysOFF() const override { return mOff; }

  // Protected helpers the tests look at.
  using Field_Imp::get_IsClone;
  using Field_Imp::RecalculateMethod;

 private:
  uint16_t mOn;
  uint16_t mOff;
};

// A String field of a maximal length, with the text face.
class TestStringField final : public FldStringField<Field_Imp> {
 public:
  explicit TestStringField(String name, int32_t maxLength = 40)
      : FldStringField(std::move(name)), mMaxLength(maxLength) {}

  // The maximal length comes from the property "maxlen" when there is one.
  void InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override {
    if (smart_ptr<I_Property> maxLength = properties ? properties->get_Property(u"maxlen") : nullptr)
      mMaxLength = maxLength->get_Long();
    mValue = internal::CreateValue_String(static_cast<uint16_t>(flags & internal::kValueNullable), mMaxLength,
                                          nullptr);
    mPrevValue = mValue->Clone(false);
  }
  smart_ptr<I_PropertyContainer> get_Properties() const override {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(mValue ? mValue->get_MaxChars() : 0)));
    return properties;
  }
  smart_ptr<Field_Imp> MakeSameField() const override {
    return smart_ptr<Field_Imp>(new TestStringField(get_Name(), static_cast<int32_t>(get_MaxLength())));
  }

 private:
  int32_t mMaxLength;
};

// A field over the date and time base (Date, Time or DateTime values).
class TestDateField final : public FldDateTime_Imp {
 public:
  explicit TestDateField(String name) : FldDateTime_Imp(std::move(name)) {}
};

// A table for fields: the stand-in table (records can be deleted, leaving
// holes below the physical count) over a RAM table storage, with a
// schema-storage part that its fields take as their parent.
class TestTable final : public TableStandIn, public I_SchemaStorable_Impl {
 public:
  explicit TestTable(int32_t id) : TableStandIn(id, nullptr, 0) { mStorageType = kStorage_RAM; }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
        {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
        {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
        {0, 0}};
    return kTable;
  }
  uint32_t get_SchemaID() const override {
    return static_cast<uint32_t>(I_SchemaStorable_Impl::get_SchemaID());
  }
  // The table's own flag, which its fields copy; not the mix-in's.
  using TableStandIn::mStoredStructure;
};

// A test table of id `id` with `records` records.
class FieldTable {
 public:
  explicit FieldTable(int32_t id = 3, uint32_t records = 0) {
    mTable = smart_ptr<TestTable>(new TestTable(id));
    mStorage = smart_ptr<TableStorage_Separate>(
        new TableStorage_Separate(mTable.get(), kTblPermanent, kStorage_RAM));
    mTable->mTableStorage = smart_ptr<I_Storage>(mStorage.get());
    mTable->mRecordCount = records;
  }
  FieldTable(FieldTable const&) = delete;
  FieldTable& operator=(FieldTable const&) = delete;
  ~FieldTable() { mTable->mTableStorage = nullptr; }

  TestTable& table() { return *mTable; }
  TestTable* operator->() { return mTable.get(); }

  // A completed field registered with the table.
  smart_ptr<TestField> Add(const char16_t* name, uint32_t type = kTypeLong, uint16_t flags = 0,
                           smart_ptr<I_PropertyContainer> properties = nullptr,
                           smart_ptr<TestField> field = nullptr) {
    if (!field) field = smart_ptr<TestField>(new TestField(String(name)));
    return Complete(field, type, flags, std::move(properties));
  }
  // Completes and registers a field of any class.
  template <class Field>
  smart_ptr<Field> Complete(smart_ptr<Field> field, uint32_t type, uint16_t flags = 0,
                            smart_ptr<I_PropertyContainer> properties = nullptr) {
    field->FinishCreate(mTable.get(), type, flags, properties);
    mTable->RegisterField(smart_ptr<I_Field>(field.get()));
    return field;
  }

  // Grows the table by one record and writes the field values given.
  template <class... Fields>
  uint32_t AppendRecord(Fields&... fields) {
    const uint32_t record = ++mTable->mRecordCount;
    (fields.GrowToTable(), ...);
    (fields.WriteValue(record), ...);
    return record;
  }

 private:
  // The table (with the fields in its record buffer) goes before its storage.
  smart_ptr<TableStorage_Separate> mStorage;
  smart_ptr<TestTable> mTable;
};

// An in-memory schema store that also lists the properties written through
// its long-text write.
class RecordingSchema final : public UnknownImpl<I_Schema> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_Schema>(this)}, {0, 0}};
    return kTable;
  }
  bool get_IsActive() const override { return mStore->get_IsActive(); }
  bool get_IsReadOnly() const override { return mStore->get_IsReadOnly(); }
  uint32_t get_SystemIndexCount() const override { return 0; }
  uint32_t get_SystemLinkCount() const override { return 0; }
  void IncrementChangeCounter() override { mStore->IncrementChangeCounter(); }
  uint64_t get_ChangeCounter() const override { return mStore->get_ChangeCounter(); }
  void CreateSystemTables() override {}
  void OpenSystemTables() override {}
  void CloseSystemTables() override {}
  void FlushSystemTables() override {}
  int32_t ReadInt(I_SchemaStorable_Impl const& object, String const& property, bool* found) const override {
    return mStore->ReadInt(object, property, found);
  }
  int32_t ReadInt(int32_t schemaId, String const& property, bool* found) const override {
    return mStore->ReadInt(schemaId, property, found);
  }
  int64_t ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                    int64_t fallback) const override {
    return mStore->ReadInt64(object, property, fallback);
  }
  String ReadString(I_SchemaStorable_Impl const& object, String const& property) const override {
    return mStore->ReadString(object, property);
  }
  String ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const override {
    return mStore->ReadLongText(object, property);
  }
  int32_t ReadInt(I_SchemaStorable_Impl const& object, uint32_t code, bool* found) const override {
    return mStore->ReadInt(object, code, found);
  }
  String ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const override {
    return mStore->ReadString(object, code);
  }
  void WriteString(I_SchemaStorable_Impl& object, String const& property, String const* text,
                   bool flag) override {
    mStore->WriteString(object, property, text, flag);
  }
  void WriteInt(I_SchemaStorable_Impl& object, String const& property, int64_t value, bool flag) override {
    mStore->WriteInt(object, property, value, flag);
  }
  void WriteLongText(I_SchemaStorable_Impl& object, String const& property, String const& text,
                     bool flag) override {
    mLongTexts.emplace_back(property.getBufferUtf8());
    mStore->WriteLongText(object, property, text, flag);
  }
  void WriteString(I_SchemaStorable_Impl& object, uint32_t code, String const& text) override {
    mStore->WriteString(object, code, text);
  }
  void WriteInt(I_SchemaStorable_Impl& object, uint32_t code, int64_t value) override {
    mStore->WriteInt(object, code, value);
  }
  void DeleteStoredProperty(I_SchemaStorable_Impl& object, String const& property) override {
    mStore->DeleteStoredProperty(object, property);
  }
  void RemoveDefinition(I_SchemaStorable_Impl& object) override { mStore->RemoveDefinition(object); }

  std::vector<std::string> mLongTexts;  // property names, in order

 private:
  smart_ptr<Schema_InMemory> mStore{new Schema_InMemory()};
};

}  // namespace tqr::test
