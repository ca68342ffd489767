// Looks at a native database without opening it, and small look-ups of the
// registered databases. The probes open the first volume file read-only, read
// its first bytes and its database header, and close it again on every path;
// they need the database neither registered nor open. Everything here runs
// under the global engine lock. Errors of opening or reading the file pass
// through unchanged.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The format version that this kernel writes: 800.
uint16_t GetCurrentVersion();

// The file's format version; versions below 512 are early formats, which
// carry no database header. Throws xOSFileError ERR_OS_FILE_NOT_ZARQUINE_DATABASE
// for a file that is no database of this system.
uint32_t GetDatabaseVersion(smart_ptr<I_Location> location);
// The header's fields. A file of an early format throws xDBError
// ERR_DB_VERSION with its version and "800".
uint16_t GetSchemaVersion(smart_ptr<I_Location> location);
DbMode GetDatabaseMode(smart_ptr<I_Location> location);
bool GetIsStructureEncrypted(smart_ptr<I_Location> location);

// The path of the database's location; empty for a null database or one
// without a location.
String GetDatabaseName(smart_ptr<I_Database> database);
// Whether the database (its location) or the path names a project file; no
// warning is logged meanwhile.
bool get_IsProject(smart_ptr<I_Database> database);
bool get_IsProject(String const& path);
// The registered database of that number (from 1) or name; null when none.
smart_ptr<I_Database> get_Database(uint32_t number);
smart_ptr<I_Database> get_Database(char16_t const* name);

}  // namespace tqr
