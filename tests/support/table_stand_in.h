// The least of a table that its storage needs: an id, the database storage,
// and columns that record what the table storage asks of them. A column can
// be told to fail when a record's data are released.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "zkernel/storage/table_host.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::test {

class ColumnStandIn final : public UnknownImpl<I_ColumnStorage> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)}, {0, 0}};
    return kTable;
  }
  bool get_Exists() const override { return mCreated; }
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool) override {}
  uint64_t get_Size() const override { return uint64_t{mRecordCount} * 4; }
  void Create() override { mCreated = mOpen = true; }
  void Open() override { mOpen = true; }
  void Close() override { mOpen = false; }
  void Flush() override {}
  void ThrowOut() override { mCreated = mOpen = false; }
  void SetRecordCount(uint32_t count) override {
    mRecordCount = count;
    mCounts.push_back(count);
  }
  void ThrowOutFiles() override { mCreated = false; }

  bool mCreated = false;
  bool mOpen = false;
  uint32_t mRecordCount = 0;
  std::vector<uint32_t> mCounts;  // every SetRecordCount, in order
  std::vector<uint32_t> mReleased;
  bool mFailOnRelease = false;
};

class TableStandIn final : public I_TableStorageHost {
 public:
  TableStandIn(int32_t id, DbStorage* storage, uint32_t columns) : mId(id), mStorage(storage) {
    for (uint32_t i = 0; i < columns; ++i) mColumns.emplace_back(new ColumnStandIn());
  }
  int32_t get_TableID() const override { return mId; }
  DbStorage* get_DbStorage() const override { return mStorage; }
  uint32_t get_FieldCount() const override { return static_cast<uint32_t>(mColumns.size()); }
  I_ColumnStorage* get_ColumnStorage(uint32_t field) override { return mColumns.at(field - 1).get(); }
  void ReleaseRecordData(uint32_t field, uint32_t record) override {
    ColumnStandIn& column = *mColumns.at(field - 1);
    if (column.mFailOnRelease) throw std::runtime_error("column cannot release the record");
    column.mReleased.push_back(record);
  }
  ColumnStandIn& Column(uint32_t field) { return *mColumns.at(field - 1); }

 private:
  int32_t mId;
  DbStorage* mStorage;
  std::vector<smart_ptr<ColumnStandIn>> mColumns;
};

}  // namespace tqr::test
