// The record buffers of the storage kinds: separate columns, whole records
// kept together, and the rows of a join.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/tables/i_record.h"
#include "zshared/foundation/interfaces/noncopyable.h"

namespace tqr {

class Record_Imp : public UnknownImpl<I_Record>, public noncopyable {
 public:
  // The buffer never owns its table: the table owns the buffer.
  explicit Record_Imp(I_Table* table) : mTable(table) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_Table* get_Table() const override { return mTable; }
  uint32_t get_RecID() const override { return mRecID; }
  void put_RecID(uint32_t record) override { mRecID = record; }

  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields->get_Count()); }
  ArrayOfFields const& get_Fields() const override { return *mFields; }
  void AddField(smart_ptr<I_Field> field) override;
  void RemoveField(I_Field const* field) override;
  bool RenameField(I_Field const* field, String const& newName) override;
  uint16_t get_FieldPosition(I_Field const* field) const override;

  uint32_t put_Mark(uint32_t value) override { return mMark = value; }
  void put_Flag(uint8_t flag) override { mFlag = flag; }
  uint8_t get_Flag() const override { return mFlag; }

 private:
  uint32_t mMark = 0;
  I_Table* mTable;
  uint32_t mRecID = 0;
  uint8_t mFlag = 0;
  smart_ptr<ArrayOfFields> mFields{new ArrayOfFields()};
};

class Record_Separate final : public Record_Imp {
 public:
  using Record_Imp::Record_Imp;
};

// Holds the whole current record as read from the object that keeps the
// table's records.
class Record_Solid final : public Record_Imp {
 public:
  using Record_Imp::Record_Imp;

  uint8_t* get_Buffer() const { return mBuffer.get(); }
  uint32_t get_BufferSize() const { return mBufferSize; }
  // A zeroed buffer of `size` bytes replaces the previous one.
  void ResizeBuffer(uint32_t size);
  smart_ptr<I_Unknown> const& get_Source() const { return mSource; }
  void put_Source(smart_ptr<I_Unknown> source) { mSource = std::move(source); }

 private:
  std::unique_ptr<uint8_t[]> mBuffer;
  uint32_t mBufferSize = 0;
  smart_ptr<I_Unknown> mSource;
};

class Record_Join final : public Record_Imp {
 public:
  using Record_Imp::Record_Imp;
};

// The record buffer for a storage kind (see ETableStorageKind): whole
// records for solid storage, join rows for joins, separate columns for the
// others; null outside 1 to 5.
smart_ptr<Record_Imp> MakeRecord(uint32_t storageKind, I_Table* table);

}  // namespace tqr
