#include "zshared/foundation/databases/database_manager.h"

#include <mutex>
#include <vector>

#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

DatabaseManager::DatabaseManager() : mRegister(new DatabaseRegister(0, 0)) {}

bool DatabaseManager::NameMatches(I_Database* db, const String& name) {
  const String& full = db->get_Name();
  int dot = full.find(u'.', 0);
  String key = dot >= 0 ? full.left(dot) : full;
  return key.caseCompare(name, 0) == 0;
}

DatabaseManager::~DatabaseManager() = default;

DatabaseManager* DatabaseManager::get_DatabaseManager() {
  return Instance();
}

void DatabaseManager::CleanUp() {
  Destroy();
}

void DatabaseManager::RegisterDatabase(I_Database* db) {
  StGlobalEngineLock lock;
  if (!db || db == mDumb.get() || mRegister->FindIndex(db) != 0) return;
  mRegister->Append(db);
}

void DatabaseManager::UnRegisterDatabase(I_Database* db) {
  StGlobalEngineLock lock;
  mRegister->RemoveAt(mRegister->FindIndex(db));
}

void DatabaseManager::RegisterDumbDatabase(smart_ptr<I_Database> db) {
  StGlobalEngineLock lock;
  mDumb = db;
}

bool DatabaseManager::IsDumbDatabase(const I_Database* db) {
  StGlobalEngineLock lock;
  return db && db == mDumb.get();
}

uint32_t DatabaseManager::get_DatabaseCount() {
  StGlobalEngineLock lock;
  return mRegister->get_Count();
}

I_Database* DatabaseManager::get_Database(uint32_t position) {
  StGlobalEngineLock lock;
  if (position == 0 || position > mRegister->get_Count()) return nullptr;
  return mRegister->get_ItemAt(position);
}

I_Database* DatabaseManager::get_Database(const char16_t* name) {
  StGlobalEngineLock lock;
  String wanted(name ? name : u"");
  if (mDumb && NameMatches(mDumb.get(), wanted)) return mDumb.get();
  for (uint32_t i = 1; i <= mRegister->get_Count(); ++i) {
    I_Database* db = mRegister->get_ItemAt(i);
    if (NameMatches(db, wanted)) return db;
  }
  return nullptr;
}

I_Database* DatabaseManager::get_NotProjectDatabase(const char16_t* name) {
  StGlobalEngineLock lock;
  String wanted(name ? name : u"");
  for (uint32_t i = 1; i <= mRegister->get_Count(); ++i) {
    I_Database* db = mRegister->get_ItemAt(i);
    if (IsProjectDatabase(db)) continue;
    if (NameMatches(db, wanted)) return db;
  }
  return nullptr;
}

I_Database* DatabaseManager::get_MasterDb() {
  StGlobalEngineLock lock;
  for (uint32_t i = 1; i <= mRegister->get_Count(); ++i) {
    I_Database* db = mRegister->get_ItemAt(i);
    if (db->get_Name() == u"master.zdb") return db;
  }
  return nullptr;
}

uint32_t DatabaseManager::FindIndex(const I_Database* db) {
  return mRegister->FindIndex(const_cast<I_Database*>(db));
}

void DatabaseManager::Destroy_Databases(bool remote) {
  StGlobalEngineLock lock;
  if (mDumb) {
    if (mDumb->get_IsOpen()) mDumb->Close();
    mDumb = nullptr;
  }
  std::vector<I_Database*> copy;
  for (uint32_t i = 1; i <= mRegister->get_Count(); ++i) copy.push_back(mRegister->get_ItemAt(i));
  for (I_Database* db : copy) {
    try {
      if (db->get_IsRemote() == remote && db->get_IsOpen()) db->Close();
    } catch (const xException&) {
      // Shutdown goes on whatever one database reports.
    }
    UnRegisterDatabase(db);
  }
}

}  // namespace tqr
