// What a table storage needs of the table it serves and of that table's
// columns. Tables implement it; the storage never owns its table.
#pragma once

#include <cstdint>

#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class DbStorage;

// The files of one stored column, driven by the table storage's life cycle.
class I_ColumnStorage : public I_Storage {
 public:
  // The column keeps values for records 1..n and no more.
  virtual void SetRecordCount(uint32_t count) = 0;
  // Deletes the column's files (the storage object stays).
  virtual void ThrowOutFiles() = 0;
};

class I_TableStorageHost {
 public:
  // Negative for a temporary table.
  virtual int32_t get_TableID() const = 0;
  // The storage of the table's database; null for a table without one.
  virtual DbStorage* get_DbStorage() const = 0;
  // The number of the table's fields that may have a column; named apart
  // from the table's own field count so that one class can serve both.
  virtual uint32_t get_ColumnCount() const = 0;
  // The column storage of field i (from 1), or null for a field without one.
  virtual I_ColumnStorage* get_ColumnStorage(uint32_t field) = 0;
  // Field i frees what record r keeps outside its column (chains, long values).
  virtual void ReleaseRecordData(uint32_t field, uint32_t record) = 0;

 protected:
  ~I_TableStorageHost() = default;
};

}  // namespace tqr

namespace tqr {

class I_Set;

// A table (or an alias of one) taking part in a join.
class I_JoinedTable {
 public:
  // An empty set of record ids of the table's own kind.
  virtual smart_ptr<I_Set> SelectNoneRecords() const = 0;

 protected:
  ~I_JoinedTable() = default;
};

}  // namespace tqr
