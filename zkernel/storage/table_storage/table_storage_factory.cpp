#include "zkernel/storage/table_storage/table_storage_factory.h"

#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/table_storage.h"

namespace tqr {

smart_ptr<I_Storage> MakeTableStorage(I_TableStorageHost* table, uint32_t kind, ETableKind tableKind,
                                      EStorageType storageType) {
  switch (kind) {
    case kTableStorage_Separate: {
      smart_ptr<TableStorage_Separate> storage(new TableStorage_Separate(table, tableKind, storageType));
      storage->InitFiles();
      return storage;
    }
    case kTableStorage_Solid:
      return smart_ptr<I_Storage>(new TableStorage_Solid(table));
    case kTableStorage_BitSet:
      return smart_ptr<I_Storage>(new TableStorage_BitSet(table));
    case kTableStorage_ArraySet:
      return smart_ptr<I_Storage>(new TableStorage_ArraySet(table));
    default:
      return nullptr;
  }
}

}  // namespace tqr
