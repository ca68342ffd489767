#include "zkernel/sql/links/link_lookups.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

I_DatabaseEx& LinkDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a link statement without a database");
  return *database;
}

smart_ptr<I_Table> FindTableQuietly(I_DatabaseEx& database, String const& name) {
  if (name.isEmpty()) return {};
  StWarningsModeSaver quiet(0);
  return database.get_Table(name);
}

smart_ptr<I_Link> FindLinkQuietly(I_DatabaseEx& database, String const& name) {
  if (name.isEmpty()) return {};
  StWarningsModeSaver quiet(0);
  return database.get_Link(name);
}

}  // namespace tqr::zsql
