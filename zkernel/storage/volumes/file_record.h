// The record of one embedded file in its volume's file table, 24 bytes in
// the volume's byte order (each field reversed by its own width in a swapped
// volume):
//
//   offset  width  field
//        0      4  root segment: the root of the file's segment tree, 0 = none
//        4      4  segment count, at least 1 while the file exists
//        8      8  logical length in bytes
//       16      4  name, low 32 bits (a)
//       20      2  name, next 16 bits (b)
//       22      2  name, top 16 bits (c)
//
// The internal name is a + b * 2^32 + c * 2^48; name 0 marks a free record.
// In memory the record is held in the processor's order.
#pragma once

#include <cstdint>

namespace tqr {

struct FileRecord {
  static constexpr uint32_t kSize = 24;

  uint32_t mRootSegment = 0;
  uint32_t mSegmentCount = 0;
  uint64_t mLength = 0;
  uint32_t mNameA = 0;
  uint16_t mNameB = 0;
  uint16_t mNameC = 0;

  uint64_t get_Name() const { return mNameA | uint64_t{mNameB} << 32 | uint64_t{mNameC} << 48; }
  void put_Name(uint64_t name) {
    mNameA = static_cast<uint32_t>(name);
    mNameB = static_cast<uint16_t>(name >> 32);
    mNameC = static_cast<uint16_t>(name >> 48);
  }

  void Encode(uint8_t* out, bool swapped) const;
  static FileRecord Decode(uint8_t const* in, bool swapped);
};

inline constexpr uint64_t MakeInternalName(uint32_t a, uint16_t b, uint16_t c) {
  return a | uint64_t{b} << 32 | uint64_t{c} << 48;
}

// The file table's own name {0, 1, 0}.
inline constexpr uint64_t kFilesTableName = MakeInternalName(0, 1, 0);

}  // namespace tqr
