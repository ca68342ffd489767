// The data file of a solid table, which keeps whole records together:
//
//   offset                  width        field
//   (n - 1) * record size   record size  record n (from 1), the fields'
//                                        bytes as they encode them
//
// The file is (highest record written) * record size bytes long and has no
// header; the store never reorders the record's bytes, which are the
// fields' own (each field keeps its words in the order of its volume).
//
// The store is the solid table storage's record store: it makes the file
// through that storage (the column-data file of field id 0, the place a
// separate table gives its record bitmap), and while the file is open it
// attaches the file and a zeroed buffer of one record to the table's solid
// record buffer, which reads and writes records through them; closing or
// deleting the file detaches both and lets the file object go. The storage and the record buffer belong
// to the table, which outlives the store: neither is counted.
#pragma once

#include <cstdint>

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class TableStorage_Imp;

// The table's solid record buffer as the store sees it: the store attaches its
// file and sizes the buffer while the file is open.
class I_SolidRecordBuffer {
 public:
  // A zeroed buffer of `size` bytes (the record size) replaces the previous one.
  virtual void ResizeBuffer(uint32_t size) = 0;
  virtual smart_ptr<I_File> const& get_DataFile() const = 0;
  virtual void put_DataFile(smart_ptr<I_File> file) = 0;

 protected:
  ~I_SolidRecordBuffer() = default;
};

class SolidRecordStore final : public UnknownImpl<I_Storage> {
 public:
  // A record size of 0 is refused (xInternalError ERR_INTERNAL_INVALID_PARAMETER).
  SolidRecordStore(TableStorage_Imp& storage, I_SolidRecordBuffer& record, uint32_t recordSize);
  ~SolidRecordStore() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_Exists() const override;
  bool get_IsOpen() const override;
  bool get_IsReadOnly() const override;
  // A table's records are never read-only apart from its database:
  // xFeatureError ERR_FEATURE_NOT_SUPPORTED, always.
  void put_IsReadOnly(bool readOnly) override;
  // The file's length in bytes; 0 without a file.
  uint64_t get_Size() const override;

  // A new empty file; the record buffer is attached.
  void Create() override;
  // The existing file; one whose length is not a whole number of records is
  // damaged (xInternalError ERR_INTERNAL_DATA_CORRUPTED) and stays closed.
  void Open() override;
  void Close() override;
  void Flush() override;
  // Closes and deletes the file; the store can create it again.
  void ThrowOut() override;

  uint32_t get_RecordSize() const { return mRecordSize; }
  // Whole records the file holds.
  uint32_t get_RecordCount() const;
  I_File* get_File() const { return mFile.get(); }

 private:
  void MakeFile();
  // The file object, made when absent and the database can hold it; null
  // otherwise. Between closing and the next create or open the store keeps
  // none: volumes are made anew when the database opens.
  I_File* FileObject() const;
  void Attach();
  void Detach();

  TableStorage_Imp* mStorage;
  I_SolidRecordBuffer* mRecord;
  uint32_t mRecordSize;
  mutable smart_ptr<I_File> mFile;
};

}  // namespace tqr
