// The databases of the SQLite engine extension and of the DuckDB plug-in, as
// the kernel hands them on from the engines' factories to its callers. The
// engines implement them; the kernel calls none of their operations here.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::zsql {

class I_SqliteDatabase : public I_Unknown {};

class I_DuckDBDatabase : public I_Unknown {};

}  // namespace tqr::zsql
