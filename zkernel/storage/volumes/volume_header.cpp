#include "zkernel/storage/volumes/volume_header.h"

#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {

void VolumeHeader::Encode(uint8_t* out) const {
  bool const swapped = IsSwapped();
  out[0] = out[1] = swapped ? 0xFF : 0x00;
  out[2] = mReserved[0];
  out[3] = mReserved[1];
  StoreOrdered(out + 4, mSegmentSize, swapped);
  StoreOrdered(out + 8, mMapCount, swapped);
  StoreOrdered(out + 12, mFileCount, swapped);
  StoreOrdered(out + 16, mTableSegment, swapped);
}

VolumeHeader VolumeHeader::Decode(uint8_t const* in) {
  VolumeHeader header;
  header.mMark = static_cast<uint16_t>(in[0] | in[1] << 8);
  header.mReserved[0] = in[2];
  header.mReserved[1] = in[3];
  bool const swapped = header.IsSwapped();
  header.mSegmentSize = LoadOrdered<uint32_t>(in + 4, swapped);
  header.mMapCount = LoadOrdered<uint32_t>(in + 8, swapped);
  header.mFileCount = LoadOrdered<uint32_t>(in + 12, swapped);
  header.mTableSegment = LoadOrdered<uint32_t>(in + 16, swapped);
  return header;
}

std::string VolumeHeader::Check(uint64_t fileLength) const {
  if (fileLength < kSize) return "the file is shorter than a volume header";
  if (mMark != 0 && mMark != kSwappedMark) return "the byte-order mark is neither 0000 nor FFFF";
  // A node record is 8 bytes and a file record 24: smaller segments cannot
  // hold the map and the file table; larger ones than 1 GiB are never made.
  if (mSegmentSize < 512 || mSegmentSize > (1u << 30)) return "the segment size is out of range";
  if (mMapCount == 0) return "the segment map has no segment";
  // Segment numbers are 21 bits wide: the map never needs more segments
  // than describe 0x1FFFFE of them.
  if (uint64_t{mMapCount - 1} * (mSegmentSize / 8) > 0x1FFFFF)
    return "the segment map is larger than segment numbers allow";
  if (mFileCount == 0) return "the file count is 0";
  uint64_t const segments =
      fileLength < kVolumeHeaderArea ? 0 : (fileLength - kVolumeHeaderArea) / mSegmentSize;
  if (segments < uint64_t{mMapCount} + 1) return "the file is shorter than its segment map and file table";
  if (mTableSegment <= mMapCount || mTableSegment > segments)
    return "the table segment lies outside the volume";
  return {};
}

}  // namespace tqr
