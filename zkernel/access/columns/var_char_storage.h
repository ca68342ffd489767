// The column storages whose data file is a VarChar file (slotted pages of
// short values with a ref file of first record ids, var_char_file.h):
// VarChar and VarBinary columns, and the Array and Variant columns, which
// keep their large values in a segment file besides.
//
// The VarChar page converts its counts and offsets to and from the volume's
// byte order itself when it is locked and unlocked, so no byte-swapping
// aspect is put on the file: a second conversion would undo the first.
#pragma once

#include <cstdint>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/records/var_char_file.h"

namespace tqr {

class I_OStream;

class VarCharStorage final : public FldStorage {
 public:
  using FldStorage::FldStorage;

  bool get_Exists() const override;
  void Close() override;
  void InitDataFile() override;
  void RekeyDataFile() override;
  void AdoptFiles(FldStorage& other) override;
  void SetRecordCount(uint32_t count) override;
  void GrowForNewRecord(uint32_t count, bool nullMark) override;
  // The growth for a record whose own write follows at once.
  void GrowForWrittenRecord(uint32_t count, bool nullMark);

  VarCharFile* get_VarCharFile() const { return mVarCharFile; }
  // A VarChar file the field rebuilt its values into takes the old one's place.
  void ReplaceVarCharFile(smart_ptr<VarCharFile> file);
  // Empties the values of records the table no longer has.
  void ClearDeletedValues(uint32_t maxLength);
  // True when sound.
  bool Diagnose(I_OStream* stream, int32_t level, uint32_t maxLength);

 protected:
  VarCharFile* mVarCharFile = nullptr;

 private:
  void ResizeVarChars(uint32_t count, bool nullMark);
};

class BinaryExStorage : public FldStorage {
 public:
  BinaryExStorage(I_FldStorageOwner* field, TableStorage_Imp* tableStorage, uint16_t flags,
                  uint32_t segmentSize)
      : FldStorage(field, tableStorage, flags), mSegmentSize(segmentSize) {}

  bool get_Exists() const override;
  void Close() override;
  void InitDataFile() override;
  void RekeyDataFile() override;
  void AdoptFiles(FldStorage& other) override;
  void SetRecordCount(uint32_t count) override;
  void GrowForNewRecord(uint32_t count, bool) override { SetRecordCount(count); }
  std::vector<I_LogicalFile*> get_CipheredFiles() const override;

  VarCharFile* get_VarCharFile() const { return mVarCharFile; }
  SegmentFile* get_SegmentFile() const { return mSegmentFile; }
  uint32_t get_SegmentSize() const { return mSegmentSize; }

 private:
  uint32_t mSegmentSize;
  VarCharFile* mVarCharFile = nullptr;
  SegmentFile* mSegmentFile = nullptr;
};

// What a VarChar file asks of the column's table.
VarCharTableView MakeVarCharTableView(I_FldStorageOwner& field);

}  // namespace tqr
