// The key-value stores of a binary link: pairs attached to one linked pair
// of records. A link's store keys its pairs by (left record, right record,
// text), key structure [ULong, ULong, VarChar], and refuses to insert or
// update a pair of two records the link does not join; unlinking two
// records removes their pairs. Its files are named by the link's ID and its
// own (key_value_files.h).
#pragma once

#include <cstdint>

#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {

class I_LinkEx;

class I_KeyValue_ForLink : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_KeyValue_ForLink;

  // The owning link, with a new reference.
  virtual smart_ptr<I_Link> get_Link() const = 0;
};

class KeyValue_ForLink final
    : public UnknownJoined<I_KeyValue_ForLink, KeyValue_WithKey_imp, ForeignPlugin_imp> {
 public:
  // The link owns the store and outlives it. Refuses no link or a link of
  // another kind than a binary link (xFeatureError "KeyValue for not
  // BinaryLink") and a system link ("KeyValue for system link").
  KeyValue_ForLink(I_Database* database, int32_t id, String name, bool inMemory, I_Link* link);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  smart_ptr<I_Link> get_Link() const override;

  EKeyValueKind get_Kind() const override { return kKeyValue_ForLink; }
  // Only none: the store's own structure.
  void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
  void InitDefaultKeyStructure() override;
  // The structure test, then the two records must be linked (xLinkError
  // ERR_LINKED_RECORDS_NOT_LINKED with the link's name and the records).
  bool IsKeyOfStructure(I_Value const* key) override;
  // A mask of one linked pair: (left other than 0, right other than 0,
  // empty text).
  void CheckKeyMask(I_Value const* mask) override;

 private:
  I_Link* mLink;
  I_LinkEx* mLinkEx;
};

// Installs the constructor of the stores of kind 5 behind the key-value
// factory.
void InstallLinkKeyValues();

}  // namespace tqr
