#include "zkernel/catalog/key_values/install_key_values.h"

#include <array>

#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// Constructors of kinds 0 to 5; the owners' kinds are registered by them.
std::array<KeyValueConstructor, 6> gKindConstructors{};

template <class Store>
smart_ptr<I_KeyValue> MakeStore(KeyValueDefinition const& definition) {
  bool const inMemory = (definition.mAttributes & kKeyValueAttr_RAM) != 0;
  smart_ptr<Store> store(new Store(definition.mDatabase, definition.mID, definition.mName, inMemory));
  store->put_FileOwner(static_cast<uint16_t>(definition.mItemCode), 0);
  auto* structure = dynamic_cast<KeyStructure*>(definition.mKeyStructure.get());
  store->InitKeyStructure(smart_ptr<KeyStructure>(structure));
  // A new store holds nothing yet: compression needs no rewriting.
  if (definition.mAttributes & kKeyValueAttr_Compressed) store->put_Compressed(true);
  return smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(store.get()));
}

}  // namespace

smart_ptr<I_KeyValue> ConstructKeyValue(KeyValueDefinition const& definition) {
  switch (definition.mKind) {
    case kKeyValue_Default:
      return MakeStore<KeyValue_OnIndex>(definition);
    case kKeyValue_WithKey:
      return MakeStore<KeyValue_WithKey>(definition);
    case kKeyValue_ForTables:
    case kKeyValue_ForTable:
    case kKeyValue_ForLink:
      if (KeyValueConstructor make = gKindConstructors[definition.mKind]) return make(definition);
      break;
    default:
      break;
  }
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue of this kind");
}

KeyValueConstructor SetKeyValueKindConstructor(KEYVALUE_KIND kind, KeyValueConstructor constructor) {
  if (kind < kKeyValue_ForTables || kind > kKeyValue_ForLink)
    throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER);
  KeyValueConstructor const previous = gKindConstructors[kind];
  gKindConstructors[kind] = constructor;
  return previous;
}

void InstallKeyValueStores() {
  SetKeyValueConstructor(&ConstructKeyValue);
}

}  // namespace tqr
