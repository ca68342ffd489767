// Factories of the objects around fields: the database for a storage type
// and the method of a calculated field from its property.
#pragma once

#include "zkernel/faces/nodes/i_method.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

// A new database object of the storage type (the default storage is the
// disk) that shares the kernel's page caches or, with `privateCaches`, makes
// four of its own. Takes the global engine lock.
smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool privateCaches);

// The method a method property describes, bound to the table and compiled:
// SQL text (language 1) gives the calculated-field method; any other
// property or language gives null. Compiler errors are thrown.
smart_ptr<I_Method> CreateMethod(smart_ptr<I_Table> table, smart_ptr<const I_Property> property);

// Hands the databases the factories they call back into: the built-in types,
// the user types (enumerations; null for another user category, which the
// database refuses) and the index styles.
void InstallDatabaseEngines();

}  // namespace tqr
