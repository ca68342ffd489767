// The column storage of BLOB, Text, Picture, JSON and JSONB fields: each
// record's bytes are a chain in the column's segment file, and the data file
// keeps only where the chain starts.
//
// Data file (no header): record r's u32 first segment number at byte
// (r - 1) x 4, in the volume's byte order; 0 means no data (NULL).
// Length = 4 x the table's physical record count.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/storage/records/segment_file.h"

namespace tqr {

class BLOBStorage : public FldStorage {
 public:
  using FldStorage::FldStorage;

  bool get_Exists() const override;
  void InitDataFile() override;
  void RekeyDataFile() override;
  void SetRecordCount(uint32_t count) override;
  void GrowForNewRecord(uint32_t count, bool) override { SetRecordCount(count); }
  // The field first releases what it keeps in the segment file.
  void Close() override;
  std::vector<I_LogicalFile*> get_CipheredFiles() const override;

  SegmentFile* get_SegmentFile() const { return static_cast<SegmentFile*>(mValuesFile.get()); }
  // The first segment of the record's chain, 0 when it has none.
  uint32_t get_FirstSegment(uint32_t recID);
  // Whether the data file holds the record's segment number.
  bool get_HoldsRecord(uint32_t recID) const;
};

// "<table>.<field>": the name a column's segment file reports itself by.
std::string SegmentFileOwnerName(I_FldStorageOwner& field);

}  // namespace tqr
