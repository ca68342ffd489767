// The volume header: the first 20 bytes of every volume file.
//
//   offset  width  field
//        0      2  byte-order mark: 00 00 when every number of the volume is
//                  little-endian, FF FF when big-endian (reads the same
//                  either way)
//        2      2  reserved, carried unchanged
//        4      4  segment size in bytes
//        8      4  map count: segments 1 .. map count hold the segment map
//       12      4  file count: embedded files, the file table included
//       16      4  table segment: holds the file table's first segment
//
// The four 32-bit fields follow the mark's order. Bytes 20 to 4095 are not
// the volume's (the database header lives at 1024 in volume 0); segment n
// starts at 4096 + (n - 1) * segment size.
#pragma once

#include <cstdint>
#include <string>

namespace tqr {

inline constexpr uint32_t kVolumeHeaderArea = 4096;

struct VolumeHeader {
  static constexpr uint32_t kSize = 20;
  static constexpr uint16_t kSwappedMark = 0xFFFF;

  uint16_t mMark = 0;
  uint8_t mReserved[2] = {0, 0};
  uint32_t mSegmentSize = 32768;
  uint32_t mMapCount = 1;
  uint32_t mFileCount = 1;
  uint32_t mTableSegment = 2;

  bool IsSwapped() const { return mMark == kSwappedMark; }
  void Encode(uint8_t* out) const;
  static VolumeHeader Decode(uint8_t const* in);
  // Empty when the header can describe a volume file of that length,
  // otherwise what is wrong with it.
  std::string Check(uint64_t fileLength) const;
};

}  // namespace tqr
