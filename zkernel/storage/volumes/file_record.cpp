#include "zkernel/storage/volumes/file_record.h"

#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {

void FileRecord::Encode(uint8_t* out, bool swapped) const {
  StoreOrdered(out + 0, mRootSegment, swapped);
  StoreOrdered(out + 4, mSegmentCount, swapped);
  StoreOrdered(out + 8, mLength, swapped);
  StoreOrdered(out + 16, mNameA, swapped);
  StoreOrdered(out + 20, mNameB, swapped);
  StoreOrdered(out + 22, mNameC, swapped);
}

FileRecord FileRecord::Decode(uint8_t const* in, bool swapped) {
  FileRecord record;
  record.mRootSegment = LoadOrdered<uint32_t>(in + 0, swapped);
  record.mSegmentCount = LoadOrdered<uint32_t>(in + 4, swapped);
  record.mLength = LoadOrdered<uint64_t>(in + 8, swapped);
  record.mNameA = LoadOrdered<uint32_t>(in + 16, swapped);
  record.mNameB = LoadOrdered<uint16_t>(in + 20, swapped);
  record.mNameC = LoadOrdered<uint16_t>(in + 22, swapped);
  return record;
}

}  // namespace tqr
