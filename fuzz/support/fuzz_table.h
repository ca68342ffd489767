// The least table a fuzzed table or column storage needs: table 1 of the
// given database storage, with no columns of its own.
#pragma once

#include <cstdint>

#include "zkernel/storage/table_storage/table_host.h"
#include "zkernel/storage/volumes/db_storage.h"

namespace tqr::fuzz {

class FuzzTable final : public I_TableStorageHost {
 public:
  explicit FuzzTable(DbStorage* storage) : mStorage(storage) {}
  int32_t get_TableID() const override { return 1; }
  DbStorage* get_DbStorage() const override { return mStorage; }
  uint32_t get_ColumnCount() const override { return 0; }
  I_ColumnStorage* get_ColumnStorage(uint32_t) override { return nullptr; }
  void ReleaseRecordData(uint32_t, uint32_t) override {}

 private:
  DbStorage* mStorage;
};

}  // namespace tqr::fuzz
