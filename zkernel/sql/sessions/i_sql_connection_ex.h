// The kernel's side of the local connection (interface id 1956): SQL
// databases report their end, databases changed by remote calls are noted
// for a later flush, and the kernel's stop shuts the SQL layer down. The list
// operations take no lock of their own: their callers hold the engine lock.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr::zsql {

class I_SqlConnectionEx : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1956;

  // The database closes or goes away: it stops being the active one and
  // leaves the list of databases to flush.
  virtual void OnDatabaseDestroy(I_SqlDatabase* database) = 0;
  // Forgets the placeholder database and the list, and destroys the parser
  // pool; the next SQL call after a new start makes new ones.
  virtual void OnZarquineShutDown() = 0;
  // Listed once; the list is made on first use.
  virtual void RegisterAffectedDb(I_Database* database) = 0;
  virtual void UnRegisterAffectedDb(I_Database* database) = 0;
  // Flushes the active database, then every listed one (each once), and
  // empties the list.
  virtual void Flush() = 0;
};

}  // namespace tqr::zsql
