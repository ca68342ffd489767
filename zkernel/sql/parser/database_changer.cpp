#include "zkernel/sql/parser/database_changer.h"

#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sql/i_sql_connection.h"

namespace tqr::zsql {

StDatabaseChanger::StDatabaseChanger(I_SqlDatabase* database) {
  StGlobalEngineLock lock;
  // Every statement run passes here: the connection's own class switches
  // without the references and calls of its public face.
  LocalConnection& connection = GetLocalConnectionObject();
  mPrevious = smart_ptr<I_SqlDatabase>(connection.get_ActiveRaw());
  if (database) connection.put_ActiveRaw(database);
}

StDatabaseChanger::StDatabaseChanger() {
  StGlobalEngineLock lock;
  mPrevious = GetLocalConnection()->get_ActiveDatabase();
}

StDatabaseChanger::~StDatabaseChanger() {
  if (!mRestore) return;
  StGlobalEngineLock lock;
  GetLocalConnectionObject().put_ActiveRaw(mPrevious.get());
}

}  // namespace tqr::zsql
