#include "zkernel/sql/parser/database_changer.h"

#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sql/i_sql_connection.h"

namespace tqr::zsql {

// Every statement run passes here: the connection's own class switches
// without the references and calls of its public face.
StDatabaseChanger::StDatabaseChanger(I_SqlDatabase* database) : mConnection(GetLocalConnectionObject()) {
  StGlobalEngineLock lock;
  I_SqlDatabase* const active = mConnection.get_ActiveRaw();
  // Most runs find their own database current: nothing to switch, and no
  // reference to count up and down again.
  if (database && active == database) {
    mKept = database;
    return;
  }
  mPrevious = smart_ptr<I_SqlDatabase>(active);
  if (database) mConnection.put_ActiveRaw(database);
}

StDatabaseChanger::StDatabaseChanger() : mConnection(GetLocalConnectionObject()) {
  StGlobalEngineLock lock;
  mPrevious = smart_ptr<I_SqlDatabase>(mConnection.get_ActiveRaw());
}

StDatabaseChanger::~StDatabaseChanger() {
  if (!mRestore) return;
  StGlobalEngineLock lock;
  // Whatever the run left current without a USE (a switch by a callee or
  // another caller meanwhile), the remembered database is current again.
  mConnection.put_ActiveRaw(mKept ? mKept : mPrevious.get());
}

}  // namespace tqr::zsql
