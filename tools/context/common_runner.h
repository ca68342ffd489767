// What zcli and zdump share before and around a database session: the rule
// that ties the remote options together, the choice between a local run (the
// kernel in this process) and a remote run, the connection and its closing,
// the database location, the creation of a new native database, the
// encryption keys and the factories of the SQLite and DuckDB database
// objects. Nothing here prints results.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/options/args.h"
#include "zshared/foundation/interfaces/connection.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/sql/engine_databases.h"

namespace ZCLI {

struct ZCLI_CommonRunContext {
  tqr::smart_ptr<tqr::I_Disk_Location> location;
  // The open connection of a remote run; null for a local one.
  tqr::smart_ptr<tqr::I_Connection> connection;
};

// Closes an opened connection when it goes.
class ZCLI_ConnectionHolder {
 public:
  ZCLI_ConnectionHolder() = default;
  ZCLI_ConnectionHolder(ZCLI_ConnectionHolder&& other) noexcept;
  ZCLI_ConnectionHolder& operator=(ZCLI_ConnectionHolder&&) = delete;
  ~ZCLI_ConnectionHolder();

  tqr::smart_ptr<tqr::I_Connection> connection;
  bool opened = false;
};

class ZCLI_CommonRunner {
 public:
  using RunFunction = std::function<int(ZCLI_CommonRunContext&)>;

  // The rule of the Remote option group.
  static bool validateRemoteOptions(ZCLI_Args& args, std::string& failure);
  static int runWithContext(ZCLI_Args& args, RunFunction const& run);
  // Throws std::runtime_error when no connection object is made.
  static ZCLI_ConnectionHolder createConnection(ZCLI_Args& args);
  static bool shouldCreate(ZCLI_Args& args);
  // Opens an existing native database with its keys; never creates.
  static void openZarquineDatabase(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                   tqr::I_Database& database);
  static void openOrCreateZarquineDatabase(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                           tqr::I_Database& database, bool alwaysCreate);
  // Opens the SQLite database, or creates it when asked and absent, and applies its key.
  static void openSqliteDatabase(tqr::zsql::I_SqliteDatabase& database, ZCLI_Args& args);
  static tqr::smart_ptr<tqr::zsql::I_DuckDBDatabase> createDuckDBDatabase(ZCLI_CommonRunContext& context);
  static tqr::smart_ptr<tqr::zsql::I_SqliteDatabase> createSqliteDatabase(ZCLI_CommonRunContext& context);
  // Copies the connection options and the two ids now, so that the call, on
  // the interrupt watcher's thread, reads nothing the main thread writes.
  static std::function<void()> makeRemoteCancellationCallback(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                                              tqr::I_Unknown* databaseObject);
};

}  // namespace ZCLI
