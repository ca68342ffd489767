// How values name the database whose settings they read (its date format,
// the database their items belong to) without keeping it alive. A database
// is held by its tables' fields' values, so a counted reference from those
// values back to it would be a cycle that frees nothing. A database that
// offers an anchor is named through it: the anchor outlives the database,
// which empties it when it goes, and readers then see no database. A
// database without one is held by a counted reference as before.
#pragma once

#include <atomic>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Database;

class DatabaseAnchor final : public UnknownImpl<I_Unknown> {
 public:
  explicit DatabaseAnchor(I_Database* database) : mDatabase(database) {}

  // Null once the database is gone.
  I_Database* get() const { return mDatabase.load(std::memory_order_acquire); }
  // The database calls this first when it is destroyed.
  void Clear() { mDatabase.store(nullptr, std::memory_order_release); }

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
    return table;
  }

 private:
  std::atomic<I_Database*> mDatabase;
};

// A database named through its anchor when it has one, else counted.
class DatabaseRef {
 public:
  DatabaseRef() = default;
  explicit DatabaseRef(I_Database* database);

  I_Database* get() const { return mAnchor ? mAnchor->get() : mCounted.get(); }
  explicit operator bool() const { return mAnchor || mCounted; }

 private:
  smart_ptr<DatabaseAnchor> mAnchor;
  smart_ptr<I_Database> mCounted;
};

}  // namespace tqr
