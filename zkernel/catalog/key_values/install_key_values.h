// What the kernel's start installs of the key-value stores: the constructor
// behind the key-value factory. It makes the stores of kinds 1 and 2 itself
// and hands the other kinds to the constructors registered for them (the
// stores of tables, links and several tables live with their owners); a
// kind without one is refused as the factory refuses it.
#pragma once

#include "zkernel/catalog/key_values/key_value_factory.h"

namespace tqr {

void InstallKeyValueStores();

// The constructor of one kind (3, 4 or 5); answers the one it replaces.
KeyValueConstructor SetKeyValueKindConstructor(KEYVALUE_KIND kind, KeyValueConstructor constructor);

// The constructor the factory gets: a store of the definition's kind, its
// compression and memory taken from the attributes (2 and 8).
smart_ptr<I_KeyValue> ConstructKeyValue(KeyValueDefinition const& definition);

}  // namespace tqr
