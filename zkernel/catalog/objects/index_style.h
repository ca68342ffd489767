// A named set of index options that a database keeps for its fields'
// indexes. The options are ordinary properties of the style's own
// container; two of them are kept in the schema: "IgnoreLength" (an integer)
// and "IgnoreWords" (a text). Any change of the container writes both at
// once (0 and the empty text when absent), except while the schema loads. A
// temporary style (ID 0) is never stored: its changes only count as schema
// changes. A field names the style of its index by the style's ID; a field's
// by-words index follows the style's options, rebuilt when they change.
#pragma once

#include <cstdint>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {

class I_DatabaseEx;

class Prop_IgnoreLength final : public PropertyLong {
 public:
  explicit Prop_IgnoreLength(int32_t length) : PropertyLong(u"IgnoreLength", length) {}
};

class Prop_IgnoreWords final : public PropertyString {
 public:
  explicit Prop_IgnoreWords(String words) : PropertyString(String(u"IgnoreWords"), std::move(words)) {}
};

class IndexStyle final : public UnknownJoined<PropertyContainer, I_IndexStyle, ForeignPlugin_imp>,
                         public I_SchemaStorable_Impl,
                         public I_SchemaObjectIdentity {
 public:
  // Attribute rows of a style's item.
  static constexpr uint32_t kIdRow = 152;
  static constexpr uint32_t kNameRow = 153;
  static constexpr uint32_t kIgnoreLengthRow = 154;
  static constexpr uint32_t kIgnoreWordsRow = 155;

  // The style writes through the database's schema; nothing is written here.
  IndexStyle(I_DatabaseEx& database, String name, bool temporary, int32_t id);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // These take the engine lock.
  int32_t get_ID() const;
  String const& get_Name() const;
  bool get_IsTemporary() const;
  // Refused with xDBError ERR_DB_READ_ONLY on a read-only database (the name
  // stays); the database checks uniqueness when it makes a style, not here.
  void put_Name(String const& name);

  // I_SchemaObjectIdentity.
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mID; }

  bool get_IsPersistent() const override { return !mTemporary; }

  // The container's work, then the options are written and the by-words
  // indexes of the fields under the style are rebuilt under the new rules.
  void Add(smart_ptr<I_Property> property) override;
  void Remove(const String& name) override;
  void Remove(const char16_t* name) override;
  void Remove(const smart_ptr<I_Property>& property) override;
  void Clear() override;

 protected:
  // ID and Name.
  void StoreDefinition() override;
  // The ID and the options; the database read the name before it made the style.
  void LoadDefinition() override;

 private:
  void WriteIndexStyleOptions_();
  void RebuildWordIndexes_();

  int32_t mID;
  String mName;
  bool mTemporary;
};

}  // namespace tqr
