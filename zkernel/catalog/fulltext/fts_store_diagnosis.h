// Reports on the embedded stores of all full-text indexes of a table
// storage, as its full-text catalog lists them: how many files they hold,
// how many bytes, and which. The stores share the table's state (they load
// its manifest when nobody has yet); their errors pass to the caller. The
// check of the store's manifest itself is FtsEmbeddedStore::DiagnoseManifest.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

// 0 for a null storage.
uint64_t GetFtsEmbeddedFileCount(smart_ptr<I_Storage> storage);
uint64_t GetFtsEmbeddedFileSize(smart_ptr<I_Storage> storage);
// Per index "--- name (storageID=n) ---\n", then per file
// "  file  (length bytes)\n"; empty for a null storage.
std::string ListFtsEmbeddedFileNames(smart_ptr<I_Storage> storage);

}  // namespace tqr
