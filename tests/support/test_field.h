// Small concrete fields over the common field implementation, and a schema
// store in memory that lists its long-text writes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_date_time.h"
#include "zkernel/catalog/fields/fld_string.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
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
