// The full-text indexes as the table definitions meet them: a key or index
// constraint may not take a full-text index's name, and DROP INDEX drops a
// full-text index of the table when no other index bears the name. Names
// compare without regard to case.
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_DatabaseEx;
class I_TableEx;

namespace zsql {

// Whether a full-text index of a table of the database that is not
// temporary bears the name.
bool IsFullTextIndexName(I_DatabaseEx const& database, String const& name);

// Whether the table has a full-text index of that name.
bool HasFullTextIndexNamed(I_TableEx& table, String const& name);
// Drops the table's full-text index of that name; false when it has none.
bool DropFullTextIndexNamed(I_TableEx& table, String const& name);

}  // namespace zsql
}  // namespace tqr
