// Makes a database the local connection's current SQL database while a text
// runs, and the one current before it current again afterwards, unless a
// statement of the text (USE) changed it for good. The current database is
// process-wide; the connection switches it under the engine lock.
#pragma once

#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::zsql {

class I_SqlDatabase;
class LocalConnection;

class StDatabaseChanger : public noncopyable {
 public:
  // Remembers the current database; makes `database` current unless null.
  explicit StDatabaseChanger(I_SqlDatabase* database);
  // Only remembers the current database.
  StDatabaseChanger();
  virtual ~StDatabaseChanger();

  // The change outlasts the scope: nothing is restored.
  void NoChangesRequired() { mRestore = false; }

 private:
  LocalConnection& mConnection;
  smart_ptr<I_SqlDatabase> mPrevious;
  // The database that was current already when the scope began and is its
  // own: remembered without a reference, since the caller holds it for the
  // run, and made current again only where the run left another current.
  I_SqlDatabase* mKept = nullptr;
  bool mRestore = true;
};

}  // namespace tqr::zsql
