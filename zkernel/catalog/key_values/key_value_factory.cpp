#include "zkernel/catalog/key_values/key_value_factory.h"

#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

KeyValueConstructor gConstructor = nullptr;

const char* ClassName(KEYVALUE_KIND kind) {
  switch (kind) {
    case kKeyValue_WithKey:
      return "KeyValue_WithKey";
    case kKeyValue_ForTables:
      return "KeyValue_ForTables";
    case kKeyValue_ForTable:
      return "KeyValue_ForTable";
    case kKeyValue_ForLink:
      return "KeyValue_ForLink";
    default:
      return "KeyValue_OnIndex";
  }
}

smart_ptr<I_KeyValue> Construct(KeyValueDefinition const& definition) {
  if (!gConstructor) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, ClassName(definition.mKind));
  return gConstructor(definition);
}

}  // namespace

KeyValueConstructor SetKeyValueConstructor(KeyValueConstructor constructor) {
  KeyValueConstructor previous = gConstructor;
  gConstructor = constructor;
  return previous;
}

smart_ptr<I_KeyValue> MakeKeyValue(I_Database* database, const String& name,
                                   smart_ptr<I_Unknown> keyStructure, uint32_t attributes, int32_t id) {
  KeyValueDefinition store;
  store.mKind = keyStructure ? kKeyValue_WithKey : kKeyValue_Default;
  store.mDatabase = database;
  store.mID = id;
  store.mName = name;
  store.mAttributes = attributes;
  store.mKeyStructure = std::move(keyStructure);
  return Construct(store);
}

smart_ptr<I_KeyValue> MakeKeyValueOfKind(I_Database* database, const String& name, int32_t kind, int32_t id) {
  switch (kind) {
    case kKeyValue_Unknown:
      throw xKeyValueError(ERR_KEYVALUE_ERROR);
    case kKeyValue_ForTable:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue_ForTable");
    case kKeyValue_ForLink:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue_ForLink");
    case kKeyValue_Default:
    case kKeyValue_WithKey:
    case kKeyValue_ForTables:
      break;
    default:
      return nullptr;
  }
  KeyValueDefinition store;
  store.mKind = static_cast<KEYVALUE_KIND>(kind);
  store.mDatabase = database;
  store.mID = id;
  store.mName = name;
  return Construct(store);
}

smart_ptr<I_KeyValue> MakeKeyValueForTable(smart_ptr<I_Table> table, const String& name, uint32_t attributes,
                                           int32_t id) {
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  KeyValueDefinition store;
  store.mKind = kKeyValue_ForTable;
  store.mDatabase = tableEx ? tableEx->get_DatabasePtr() : nullptr;
  store.mID = id;
  store.mName = name;
  store.mAttributes = attributes;
  store.mOwner = smart_ptr<I_Unknown>(table.get());
  store.mItemCode = kKeyValueForTableItemCode;
  return Construct(store);
}

smart_ptr<I_KeyValue> MakeKeyValueForLink(smart_ptr<I_Link> link, I_Database* database, const String& name,
                                          uint32_t attributes, int32_t id) {
  KeyValueDefinition store;
  store.mKind = kKeyValue_ForLink;
  store.mDatabase = database;
  store.mID = id;
  store.mName = name;
  store.mAttributes = attributes;
  store.mOwner = smart_ptr<I_Unknown>(link.get());
  store.mItemCode = kKeyValueForLinkItemCode;
  return Construct(store);
}

}  // namespace tqr
