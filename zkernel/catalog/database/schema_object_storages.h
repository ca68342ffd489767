// The storages of a database's schema objects as its volumes see them: they
// are flushed before the volumes and closed before the volumes close.
#pragma once

namespace tqr {

class I_Database;

// Flushes the storage of every table that is not temporary, of every link
// and of every key-value store of the database.
void FlushSchemaObjectStorages(I_Database& database);

// Closes the storages of the key-value stores, the links and the tables, in
// that order. Without `all` (a soft close) static links and the tables whose
// storage flag is set stay open.
void CloseSchemaObjectStorages(I_Database& database, bool all);

}  // namespace tqr
