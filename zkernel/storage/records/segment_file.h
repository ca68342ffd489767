// Records of any length kept as chains of fixed-size segments in one
// logical file. Its owner knows a record only by its first segment (0 is
// "no record"). Segments given up by deleted or shortened records form one
// deleted list, from which new segments come before the file grows.
//
// Layout (words are unsigned 32-bit in the volume's byte order):
//   offset 0     4     segment size S, header included
//   offset 4     4     first segment of the deleted list (0: empty)
//   offset 8     24    six words written 0, never read, never swapped
//   offset 32    992   reserved; a new file is zero to 1024 bytes
//   offset 1024 + (n - 1) * S: segment n (n from 1), a 36-byte header and
//   S - 36 payload bytes. Segment count = (length - 1024) / S.
// Segment header, nine words:
//   0 next segment (0 in the last), 4 previous (0 in the first),
//   8 first segment of the chain, 12 part number from 1,
//   16 payload bytes in use, 20 record length (first segment),
//   24 owner's length (first segment), 28 owner's flag byte in the high
//   16 bits (first segment), 32 last segment of the chain (first segment).
// The deleted list is a chain over words 0 and 1; its head has previous 0,
// first equal to itself and last equal to the list's last member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_OStream;

class SegmentFile : public LogicalFile_Imp {
 public:
  static constexpr uint32_t kFileHeaderSize = 1024;
  static constexpr uint32_t kSegmentHeaderSize = 36;

  struct Segment {
    uint32_t mNextSegment = 0;
    uint32_t mPrevSegment = 0;
    uint32_t mFirstSegment = 0;
    uint32_t mPartNumber = 0;
    uint32_t mBytesInSegment = 0;
    uint32_t mDataLength = 0;
    uint32_t mOwnerLength = 0;
    uint32_t mOwnerFlags = 0;
    uint32_t mLastSegment = 0;
    uint64_t mOffset = 0;
    uint32_t mNumber = 0;
  };

  // Where a serial transfer stopped: the segment and the bytes moved so far.
  struct Cursor {
    uint32_t mSegment = 0;
    uint32_t mCount = 0;
  };

  SegmentFile(smart_ptr<I_File> file, uint32_t segmentSize, std::string ownerName);

  void Create() override;
  bool get_IsEmpty() const override { return get_Length() <= kFileHeaderSize; }

  void ReadHeader();
  void WriteHeader();
  uint32_t get_SegmentSize();
  uint32_t get_Payload();
  uint32_t get_DeletedHead();
  uint32_t get_SegmentCount();
  uint64_t get_SegmentOffset(uint32_t n);
  Segment ReadSegmentHeader(uint32_t n);
  void WriteSegmentHeader(Segment const& segment);

  uint32_t WriteRecord(char const* data, uint32_t length, uint32_t first);
  void ReadRecord(char* buffer, uint32_t length, uint32_t first);
  void DeleteRecord(uint32_t first);
  void ReadRecord_SerialAccess(char* buffer, uint32_t length, uint32_t position, Cursor& cursor);
  void WriteRecord_SerialAccess(char const* data, uint32_t length, uint32_t position, Cursor& cursor);

  void put_RecordLength(uint32_t first, uint32_t length);
  uint32_t get_RecordLength(uint32_t n);
  uint32_t get_FirstSegmentOf(uint32_t n);
  uint32_t get_OwnerLength(uint32_t n);
  void put_OwnerLength(uint32_t n, uint32_t value);
  bool get_OwnerFlag(uint32_t n);
  void put_OwnerFlag(uint32_t n, uint8_t flag);

  smart_ptr<BitSet> get_ChainSegments(std::vector<uint32_t> const& firstSegments);
  smart_ptr<BitSet> get_DeletedSegments();
  void TruncateDeletedTail();
  void RemoveAll();
  void ResetDeletedHead();

  // True when sound; texts go to the stream at level 4 only.
  bool Diagnose(I_OStream* stream, int32_t level, std::vector<uint32_t> const& usedFirstSegments);

  // One shared zero-filled buffer of at least n bytes.
  static char const* GetPadBuffer(uint32_t n);

 private:
  void EnsureHeader();
  Segment AllocSegment(uint32_t first, Segment* previous);
  void FreeChain(uint32_t s, BitSet* collected = nullptr);
  void FreeRun(Segment s, uint32_t last);
  void Rollback(Segment const& oldHead, std::vector<uint32_t> const& allocated);
  void Step(uint32_t& steps, char const* function);
  Segment FindSegmentAt(Segment const& first, uint32_t position);
  Segment AdvanceTo(Segment segment, uint32_t& end, uint32_t position);
  bool IsDeletedSegment(Segment const& segment);
  uint32_t SegmentsFor(uint32_t length);
  void ZeroPayload(Segment const& segment, uint32_t from);
  [[noreturn]] void ThrowEOF(char const* function);
  std::vector<uint32_t>* mAllocated = nullptr;

  bool mHeaderLoaded = false;
  uint32_t mHeader[8] = {};
  uint32_t mConfiguredSegmentSize;
  std::string mOwnerName;
};

}  // namespace tqr
