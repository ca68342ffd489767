// The table storage that fits a table's storage kind (see ETableStorageKind).
#pragma once

#include <cstdint>

#include "zkernel/storage/table_storage/table_host.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

// Storage kinds of a table: which table storage and which record buffer it
// gets.
enum ETableStorageKind : uint32_t {
  kTableStorage_Separate = 1,
  kTableStorage_Solid = 2,
  kTableStorage_BitSet = 3,
  kTableStorage_ArraySet = 4,
  kTableStorage_Join = 5,
};

// Separate (1) gets the table kind and storage type and makes its record
// bitmap object at once when the database is open; solid (2), bit-set (3)
// and array-set (4) storages start without a store or selection. Joins (5)
// and unknown kinds get none: join storages are made by the join itself.
smart_ptr<I_Storage> MakeTableStorage(I_TableStorageHost* table, uint32_t kind, ETableKind tableKind,
                                      EStorageType storageType);

}  // namespace tqr
