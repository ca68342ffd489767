// Making the user types of a database, and loading the stored ones when it
// opens. Only enumerations are user types that can be made.
#pragma once

#include <cstdint>
#include <functional>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_DatabaseEx;
class I_Schema;

// A named type of the category for the database, not yet stored; null for a
// category no user type is made of.
smart_ptr<I_Type> MakeUserType(I_DatabaseEx& database, int32_t id, uint32_t category, String const& name);

// Loads the stored user types below the database's item and hands each to
// `add`; then every type with a stored base type takes it as its base. A
// type whose item cannot be read, or whose base type is missing, is skipped
// (or left without base) with a warning, and the others load. Every stored
// ID is reserved: the answer is the lowest ID above them all and `next`.
uint64_t LoadStoredTypes(I_DatabaseEx& database, I_Schema& schema, uint64_t next,
                         std::function<void(smart_ptr<I_Type>)> const& add);

}  // namespace tqr
