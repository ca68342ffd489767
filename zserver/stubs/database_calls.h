// The database stub's operations that the kernel keeps on its database
// class rather than on its faces: the statistics switch and the reindex. A
// database of another class cannot serve them (an internal error, not a
// crash).
#pragma once

#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

class DatabaseCalls {
 public:
  explicit DatabaseCalls(I_DatabaseEx& database) : mDatabase(database) {}

  bool get_IsMonitored() const { return Native().get_IsMonitored(); }
  void put_IsMonitored(bool monitored) { Native().put_IsMonitored(monitored); }
  void Reindex() { Native().Reindex(); }

 private:
  Database_imp& Native() const {
    auto* database = dynamic_cast<Database_imp*>(&mDatabase);
    if (!database)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a database of another class");
    return *database;
  }

  I_DatabaseEx& mDatabase;
};

}  // namespace tqr
