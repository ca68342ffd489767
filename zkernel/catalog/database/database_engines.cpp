#include "zkernel/catalog/database/database_engines.h"

namespace tqr {

DatabaseEngines& GetDatabaseEngines() {
  static DatabaseEngines engines;
  return engines;
}

}  // namespace tqr
