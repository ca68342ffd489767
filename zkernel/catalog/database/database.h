// The counted database: the database object with its reference count. The
// last Release destroys it under the global engine lock.
#pragma once

#include "zkernel/catalog/database/database_imp.h"

namespace tqr {

class Database final : public UnknownImpl<Database_imp> {
 public:
  Database(EStorageType storageType, bool privateCaches)
      : UnknownImpl<Database_imp>(storageType, privateCaches) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;

 protected:
  void OnFinalRelease() const override { LockForDestruction(); }
};

}  // namespace tqr
