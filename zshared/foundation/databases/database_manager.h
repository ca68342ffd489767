// The process-wide register of open databases. A database registers itself
// when it is created or opened and unregisters itself when it closes; the
// register holds no reference to it. Apart from the register stands the
// "dumb" database, the SQL layer's stand-by, held with a reference. Every
// operation but get_Databases and FindIndex runs under the global engine
// lock. Look-ups return raw pointers without a reference.
#pragma once

#include <atomic>
#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/singleton.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr {

using DatabaseRegister = ArrayOfPtrs<I_Database*>;

class DatabaseManager : public SingletonEternal<DatabaseManager> {
 public:
  static DatabaseManager* get_DatabaseManager();
  // Destroys the instance (releasing the dumb database and the register).
  static void CleanUp();

  // Nothing for the dumb database or one already registered.
  void RegisterDatabase(I_Database* db);
  void UnRegisterDatabase(I_Database* db);
  void RegisterDumbDatabase(smart_ptr<I_Database> db);
  bool IsDumbDatabase(const I_Database* db);

  uint32_t get_DatabaseCount();
  // Position counts from 1; null for 0 or past the count.
  I_Database* get_Database(uint32_t position);
  // Whether `name` names the database as the look-ups below take a name:
  // its own up to its first ".", without regard to case.
  static bool NameMatches(I_Database* db, const String& name);
  // By name without extension, without regard to case; the dumb database
  // is tried first.
  I_Database* get_Database(const char16_t* name);
  // As get_Database(name) over the register only, skipping projects.
  I_Database* get_NotProjectDatabase(const char16_t* name);
  // The first registered database named exactly "master.zdb".
  I_Database* get_MasterDb();

  smart_ptr<DatabaseRegister> get_Databases() { return mRegister; }
  uint32_t FindIndex(const I_Database* db);

  // Closes the dumb database and every registered database whose remote
  // flag equals `remote`; afterwards the register is empty.
  void Destroy_Databases(bool remote);

 private:
  friend class Singleton<DatabaseManager>;

  DatabaseManager();
  ~DatabaseManager() override;

  smart_ptr<DatabaseRegister> mRegister;
  smart_ptr<I_Database> mDumb;
};

}  // namespace tqr
