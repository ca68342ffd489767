// Makes an enumerated type in a database with its identifiers in one call;
// when an identifier cannot be added the type is dropped again and the
// error passes on.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;
class I_Type_Enumerated;

smart_ptr<I_Type_Enumerated> CreateEnumType(smart_ptr<I_Database> database, const String& name,
                                            smart_ptr<ArrayOfClasses<String>> identifiers,
                                            uint16_t maxIdentCount);

}  // namespace tqr
