// A user's own named property of a schema object (SET PROPERTY on a table,
// field, view or the database): a text value that behaves as a string
// property and persists with the schema. Its definition, by property id:
//   168  the name, as a string
//   169  the value type: 19 (String) for a property made here
//   170  the value: a string up to 503 characters, long text beyond
// Setting a value of an object whose database is read-only throws xDBError
// ERR_DB_READ_ONLY and keeps the value. A property read back from a
// database keeps the value type it was stored with, so that writing it
// again changes only its value.
#pragma once

#include <memory>

#include "zkernel/catalog/schema/schema_storage.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class StoredProperty final : public UnknownImpl<I_Property>, public I_SchemaStorable_Impl {
 public:
  static constexpr uint32_t kNameId = 168;
  static constexpr uint32_t kValueTypeId = 169;
  static constexpr uint32_t kValueId = 170;
  static constexpr int32_t kValueTypeString = 19;
  static constexpr int32_t kMaxShortValue = 503;
  // The schema keeps a name of at least one character, in a column of this
  // many.
  static constexpr int32_t kMaxNameLength = 504;

  explicit StoredProperty(String name);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_Property> Clone() const override { return {}; }
  PROPERTY_TYPE get_Type() const override { return kPropString; }
  String const& get_Name() const override { return mName; }
  bool get_Boolean() const override { return mValue.parseInt() != 0; }
  void put_Boolean(bool value) override;
  int32_t get_Long() const override { return mValue.parseInt(); }
  void put_Long(int32_t value) override;
  String const& get_String() const override { return mValue; }
  void put_String(String const& value) override;
  void put_String(char16_t const* value) override;
  smart_ptr<I_Unknown> get_I_Unknown() const override { return {}; }
  void put_I_Unknown(smart_ptr<I_Unknown>) override {}
  smart_ptr<I_PropertyContainer> get_Collection() const override { return {}; }
  void put_Collection(smart_ptr<I_PropertyContainer>) override {}

  void WriteDefinition() override;
  // Reads the name, the value (the short form, else the long one) and the
  // value type when one is stored.
  void ReadDefinition() override;

  // The value type written with the definition.
  int32_t get_ValueType() const { return mValueType; }
  // The property keeps its own store (a property read back from its
  // database), which then answers whether the database is read-only.
  void put_OwnedSchemaStorage(std::unique_ptr<I_SchemaStorage> storage);

 private:
  void CheckWritable_() const;

  String mName;
  String mValue;
  int32_t mValueType = kValueTypeString;
  std::unique_ptr<I_SchemaStorage> mOwnStorage;
};

}  // namespace tqr
