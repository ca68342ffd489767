#include "zkernel/sql/parser/database_changer.h"

#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sql/i_sql_connection.h"

namespace tqr::zsql {

StDatabaseChanger::StDatabaseChanger(I_SqlDatabase* database) {
  StGlobalEngineLock lock;
  smart_ptr<I_SqlConnection> connection = GetLocalConnection();
  mPrevious = connection->get_ActiveDatabase();
  if (database) connection->put_ActiveDatabase(smart_ptr<I_SqlDatabase>(database));
}

StDatabaseChanger::StDatabaseChanger() {
  StGlobalEngineLock lock;
  mPrevious = GetLocalConnection()->get_ActiveDatabase();
}

StDatabaseChanger::~StDatabaseChanger() {
  if (!mRestore) return;
  StGlobalEngineLock lock;
  GetLocalConnection()->put_ActiveDatabase(mPrevious);
}

}  // namespace tqr::zsql
