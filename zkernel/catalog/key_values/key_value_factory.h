// The key-value store factories: which store class a kind or a key
// structure gets. The store classes live with the key-value stores and are
// reached through the constructors installed here; without one, a store is
// refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED naming the class.
// The callers hold the global engine lock.
#pragma once

#include <cstdint>

#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Item codes of a store: a store of its own, one owned by a table, one
// owned by a link.
inline constexpr uint32_t kKeyValueItemCode = kKeyValueFileClass_Database;
inline constexpr uint32_t kKeyValueForTableItemCode = kKeyValueFileClass_Table;
inline constexpr uint32_t kKeyValueForLinkItemCode = kKeyValueFileClass_Link;

struct KeyValueDefinition {
  // The class: KeyValue_OnIndex (Default), KeyValue_WithKey, KeyValue_ForTables,
  // KeyValue_ForTable or KeyValue_ForLink.
  KEYVALUE_KIND mKind = kKeyValue_Default;
  I_Database* mDatabase = nullptr;
  int32_t mID = 0;
  String mName;
  uint32_t mAttributes = 0;
  // The key structure of a store with a key; null for the others.
  smart_ptr<I_Unknown> mKeyStructure;
  // The owning table or link of the stores they make, and the item code.
  smart_ptr<I_Unknown> mOwner;
  uint32_t mItemCode = kKeyValueItemCode;
};

using KeyValueConstructor = smart_ptr<I_KeyValue> (*)(KeyValueDefinition const&);

// Installs the constructor and answers the one it replaces.
KeyValueConstructor SetKeyValueConstructor(KeyValueConstructor constructor);

// With a key structure a store with that key, without one a store on an index.
smart_ptr<I_KeyValue> MakeKeyValue(I_Database* database, const String& name,
                                   smart_ptr<I_Unknown> keyStructure, uint32_t attributes, int32_t id);

// Kinds 1 to 3 (attributes 0). Kind 0 throws xKeyValueError
// ERR_KEYVALUE_ERROR; kinds 4 and 5 are made by their table or link
// (xFeatureError "Create KeyValue_ForTable" / "Create KeyValue_ForLink");
// other kinds give null.
smart_ptr<I_KeyValue> MakeKeyValueOfKind(I_Database* database, const String& name, int32_t kind, int32_t id);

// A store owned by the table (item code 19), over the table's database.
smart_ptr<I_KeyValue> MakeKeyValueForTable(smart_ptr<I_Table> table, const String& name, uint32_t attributes,
                                           int32_t id);

// A store owned by the link (item code 20), over the link's database, which
// the caller names while the link face does not tell it.
smart_ptr<I_KeyValue> MakeKeyValueForLink(smart_ptr<I_Link> link, I_Database* database, const String& name,
                                          uint32_t attributes, int32_t id);

}  // namespace tqr
