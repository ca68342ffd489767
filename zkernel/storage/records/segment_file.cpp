#include "zkernel/storage/records/segment_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

constexpr uint32_t kSegmentWords = 9;
constexpr uint32_t kMaxSegmentSize = 1u << 24;

std::string Text(uint64_t value) {
  return std::to_string(value);
}

}  // namespace

SegmentFile::SegmentFile(smart_ptr<I_File> file, uint32_t segmentSize, std::string ownerName)
    : LogicalFile_Imp(std::move(file), 1),
      mConfiguredSegmentSize(segmentSize),
      mOwnerName(std::move(ownerName)) {}

void SegmentFile::Create() {
  LogicalFile_Imp::Create();
  std::fill(std::begin(mHeader), std::end(mHeader), 0u);
  mHeader[0] = mConfiguredSegmentSize;
  mHeaderLoaded = true;
  WriteHeader();
  FillBy(32, kFileHeaderSize - 32, 0);
  put_Length(kFileHeaderSize, true);
  mIterator->Flush();
}

void SegmentFile::ReadHeader() {
  uint8_t bytes[32] = {};
  Read(reinterpret_cast<char*>(bytes), 0, sizeof bytes);
  mHeader[0] = LoadOrdered<uint32_t>(bytes, mSwap);
  mHeader[1] = LoadOrdered<uint32_t>(bytes + 4, mSwap);
  for (int i = 2; i < 8; ++i) std::memcpy(&mHeader[i], bytes + 4 * i, 4);
  mHeaderLoaded = true;
}

void SegmentFile::WriteHeader() {
  uint8_t bytes[32] = {};
  StoreOrdered(bytes, mHeader[0], mSwap);
  StoreOrdered(bytes + 4, mHeader[1], mSwap);
  for (int i = 2; i < 8; ++i) std::memcpy(bytes + 4 * i, &mHeader[i], 4);
  Write(reinterpret_cast<char const*>(bytes), 0, sizeof bytes);
}

void SegmentFile::EnsureHeader() {
  if (!mHeaderLoaded) ReadHeader();
}

uint32_t SegmentFile::get_SegmentSize() {
  EnsureHeader();
  return mHeader[0];
}

uint32_t SegmentFile::get_Payload() {
  uint32_t const size = get_SegmentSize();
  // A size that leaves no payload, or one far beyond what any volume gives a
  // segment file, can only come from a damaged header: chain walks divide by
  // the payload and new segments are zero-filled whole.
  if (size <= kSegmentHeaderSize || size > kMaxSegmentSize)
    ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "tqr::SegmentFile::get_Payload", __LINE__,
                       ("segment size " + Text(size) + " of " + mOwnerName).c_str());
  return size - kSegmentHeaderSize;
}

uint32_t SegmentFile::get_DeletedHead() {
  EnsureHeader();
  return mHeader[1];
}

uint32_t SegmentFile::get_SegmentCount() {
  uint32_t const size = get_SegmentSize();
  uint64_t const length = get_Length();
  if (size == 0 || length <= kFileHeaderSize) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>((length - kFileHeaderSize) / size, UINT32_MAX));
}

uint64_t SegmentFile::get_SegmentOffset(uint32_t n) {
  uint32_t const count = get_SegmentCount();
  if (n == 0 || n > count)
    ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "tqr::SegmentFile::get_SegmentOffset", __LINE__,
                       (mOwnerName + " segment " + Text(n) + " of " + Text(count)).c_str());
  return kFileHeaderSize + static_cast<uint64_t>(n - 1) * get_SegmentSize();
}

SegmentFile::Segment SegmentFile::ReadSegmentHeader(uint32_t n) {
  Segment segment;
  segment.mOffset = get_SegmentOffset(n);
  segment.mNumber = n;
  uint8_t bytes[kSegmentHeaderSize] = {};
  Read(reinterpret_cast<char*>(bytes), segment.mOffset, kSegmentHeaderSize);
  uint32_t* words[kSegmentWords] = {&segment.mNextSegment, &segment.mPrevSegment,    &segment.mFirstSegment,
                                    &segment.mPartNumber,  &segment.mBytesInSegment, &segment.mDataLength,
                                    &segment.mOwnerLength, &segment.mOwnerFlags,     &segment.mLastSegment};
  for (uint32_t i = 0; i < kSegmentWords; ++i) *words[i] = LoadOrdered<uint32_t>(bytes + 4 * i, mSwap);
  return segment;
}

void SegmentFile::WriteSegmentHeader(Segment const& segment) {
  uint32_t const words[kSegmentWords] = {segment.mNextSegment, segment.mPrevSegment,    segment.mFirstSegment,
                                         segment.mPartNumber,  segment.mBytesInSegment, segment.mDataLength,
                                         segment.mOwnerLength, segment.mOwnerFlags,     segment.mLastSegment};
  uint8_t bytes[kSegmentHeaderSize];
  for (uint32_t i = 0; i < kSegmentWords; ++i) StoreOrdered(bytes + 4 * i, words[i], mSwap);
  Write(reinterpret_cast<char const*>(bytes), segment.mOffset, kSegmentHeaderSize);
}

void SegmentFile::ThrowEOF(char const* function) {
  ThrowInternalError(ERR_INTERNAL_EMBFILE_EOF, __FILE__, function, __LINE__, mOwnerName.c_str());
}

// A damaged file can link its segments into a loop: no walk takes more
// steps than the file has segments.
void SegmentFile::Step(uint32_t& steps, char const* function) {
  if (++steps > get_SegmentCount()) ThrowEOF(function);
}

uint32_t SegmentFile::SegmentsFor(uint32_t length) {
  uint32_t const payload = get_Payload();
  return length == 0 ? 1 : (length - 1) / payload + 1;
}

void SegmentFile::ZeroPayload(Segment const& segment, uint32_t from) {
  uint32_t const payload = get_Payload();
  if (from < payload) FillBy(segment.mOffset + kSegmentHeaderSize + from, payload - from, 0);
}

char const* SegmentFile::GetPadBuffer(uint32_t n) {
  static std::vector<char> pad;
  if (pad.size() < n) pad.assign(n < 4096 ? 5120 : (n / 1024) * 1024 + 1024, 0);
  return pad.data();
}

SegmentFile::Segment SegmentFile::AllocSegment(uint32_t first, Segment* previous) {
  Segment segment;
  uint32_t const head = get_DeletedHead();
  if (head != 0) {
    segment = ReadSegmentHeader(head);
    if (segment.mNextSegment != 0) {
      Segment next = ReadSegmentHeader(segment.mNextSegment);
      next.mPrevSegment = 0;
      next.mFirstSegment = next.mNumber;
      next.mLastSegment = segment.mLastSegment;
      WriteSegmentHeader(next);
      mHeader[1] = next.mNumber;
    } else {
      mHeader[1] = 0;
    }
    WriteHeader();
  } else {
    uint32_t const count = get_SegmentCount();
    if (count == UINT32_MAX) ThrowEOF("tqr::SegmentFile::AllocSegment");
    segment.mNumber = count + 1;
    segment.mOffset = kFileHeaderSize + static_cast<uint64_t>(count) * get_SegmentSize();
    segment.mOwnerLength = 0;
    segment.mOwnerFlags = 0;
    // The whole segment is made at once, so the count includes it at once.
    FillBy(segment.mOffset, get_SegmentSize(), 0);
  }
  if (mAllocated) mAllocated->push_back(segment.mNumber);
  if (first != 0 && previous) {
    segment.mFirstSegment = first;
    segment.mPartNumber = previous->mPartNumber + 1;
    previous->mNextSegment = segment.mNumber;
    WriteSegmentHeader(*previous);
  } else {
    segment.mFirstSegment = segment.mNumber;
    segment.mPartNumber = 1;
  }
  segment.mNextSegment = 0;
  segment.mPrevSegment = previous ? previous->mNumber : 0;
  segment.mBytesInSegment = 0;
  segment.mDataLength = 0;
  segment.mLastSegment = 0;
  WriteSegmentHeader(segment);
  return segment;
}

void SegmentFile::FreeChain(uint32_t s, BitSet* collected) {
  if (s == 0) return;
  Segment segment = ReadSegmentHeader(s);
  if (collected) {
    uint32_t steps = 0;
    for (Segment walk = segment;;) {
      collected->Append(walk.mNumber);
      if (walk.mNextSegment == 0) break;
      Step(steps, "tqr::SegmentFile::FreeChain");
      walk = ReadSegmentHeader(walk.mNextSegment);
    }
  }
  uint32_t const first = segment.mPrevSegment == 0 ? s : segment.mFirstSegment;
  uint32_t const last = first == s ? segment.mLastSegment : ReadSegmentHeader(first).mLastSegment;
  // The list head takes `last` as its own last segment: a wrong one would
  // hand the same segment to two records later, so it must close this chain.
  Segment const tail = ReadSegmentHeader(last);
  if (tail.mNextSegment != 0 || tail.mFirstSegment != first)
    ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "tqr::SegmentFile::FreeChain", __LINE__,
                       (mOwnerName + " chain " + Text(first) + " last segment " + Text(last)).c_str());
  FreeRun(segment, last);
}

// Appends the run from `segment` to `last` to the deleted list.
void SegmentFile::FreeRun(Segment segment, uint32_t last) {
  uint32_t const head = get_DeletedHead();
  if (head == 0) {
    segment.mPrevSegment = 0;
    segment.mFirstSegment = segment.mNumber;
    segment.mLastSegment = last;
    mHeader[1] = segment.mNumber;
    WriteHeader();
  } else {
    Segment listHead = ReadSegmentHeader(head);
    uint32_t const tailNumber = listHead.mNextSegment == 0 ? head : listHead.mLastSegment;
    Segment tail = tailNumber == head ? listHead : ReadSegmentHeader(tailNumber);
    segment.mPrevSegment = tail.mNumber;
    segment.mLastSegment = 0;
    tail.mNextSegment = segment.mNumber;
    if (tail.mNumber == head) {
      tail.mLastSegment = last;
      WriteSegmentHeader(tail);
    } else {
      listHead.mLastSegment = last;
      WriteSegmentHeader(tail);
      WriteSegmentHeader(listHead);
    }
  }
  WriteSegmentHeader(segment);
}

// A failed write of an existing record gives back only what it took: the
// old chain is cut where it ended before and its first header restored.
void SegmentFile::Rollback(Segment const& oldHead, std::vector<uint32_t> const& allocated) {
  if (oldHead.mNumber != 0) {
    WriteSegmentHeader(oldHead);
    uint32_t const oldLast = oldHead.mLastSegment;
    if (oldLast != 0 && oldLast != oldHead.mNumber) {
      Segment last = ReadSegmentHeader(oldLast);
      if (!allocated.empty() && last.mNextSegment == allocated.front()) {
        last.mNextSegment = 0;
        WriteSegmentHeader(last);
      }
    } else if (oldLast == oldHead.mNumber || oldLast == 0) {
      Segment head = oldHead;
      if (head.mNextSegment == 0 || (!allocated.empty() && head.mNextSegment == allocated.front())) {
        head.mNextSegment = 0;
        WriteSegmentHeader(head);
      }
    }
  }
  if (allocated.empty()) return;
  for (size_t i = 0; i < allocated.size(); ++i) {
    Segment segment = ReadSegmentHeader(allocated[i]);
    segment.mPrevSegment = i == 0 ? 0 : allocated[i - 1];
    segment.mNextSegment = i + 1 < allocated.size() ? allocated[i + 1] : 0;
    segment.mFirstSegment = allocated.front();
    WriteSegmentHeader(segment);
  }
  FreeRun(ReadSegmentHeader(allocated.front()), allocated.back());
}

uint32_t SegmentFile::WriteRecord(char const* data, uint32_t length, uint32_t first) {
  uint32_t const payload = get_Payload();
  std::vector<uint32_t> allocated;
  mAllocated = &allocated;
  Segment oldHead;
  Segment head;
  uint32_t giveBack = 0;
  try {
    if (first == 0) {
      head = AllocSegment(0, nullptr);
      head.mOwnerLength = length;
      head.mOwnerFlags = 0;
    } else {
      head = ReadSegmentHeader(first);
      if (head.mPrevSegment != 0 || head.mFirstSegment != first) ThrowEOF("tqr::SegmentFile::WriteRecord");
      oldHead = head;
      if (length <= head.mDataLength) giveBack = SegmentsFor(head.mDataLength) - SegmentsFor(length);
    }
    head.mDataLength = length;
    Segment current = head;
    uint32_t done = 0;
    uint32_t rest = 0;
    uint32_t steps = 0;
    for (;;) {
      uint32_t const chunk = std::min(payload, length - done);
      current.mBytesInSegment = std::max(std::min(current.mBytesInSegment, payload), chunk);
      uint32_t const next = current.mNextSegment;
      bool const ends = done + chunk == length;
      if (ends) {
        current.mNextSegment = 0;
        rest = next;
      }
      WriteSegmentHeader(current);
      if (chunk) Write(data + done, current.mOffset + kSegmentHeaderSize, chunk);
      done += chunk;
      if (ends) {
        ZeroPayload(current, chunk);
        break;
      }
      Step(steps, "tqr::SegmentFile::WriteRecord");
      uint32_t const nextChunk = std::min(payload, length - done);
      if (next != 0) {
        Segment following = ReadSegmentHeader(next);
        if (following.mPrevSegment != current.mNumber) ThrowEOF("tqr::SegmentFile::WriteRecord");
        if (following.mBytesInSegment < nextChunk) following.mBytesInSegment = nextChunk;
        current = following;
      } else {
        current = AllocSegment(head.mNumber, &current);
        current.mBytesInSegment = nextChunk;
      }
    }
    if (giveBack > 0 && rest != 0) FreeChain(rest);
    Segment finalHead = current.mNumber == head.mNumber ? current : ReadSegmentHeader(head.mNumber);
    finalHead.mLastSegment = current.mNumber;
    WriteSegmentHeader(finalHead);
  } catch (xException const&) {
    mAllocated = nullptr;
    try {
      if (oldHead.mNumber == 0) {
        if (!allocated.empty()) Rollback(Segment(), allocated);
      } else {
        Rollback(oldHead, allocated);
      }
    } catch (xException const&) {  // the first failure is the one to report; the file already refused a write
    }
    throw;
  }
  mAllocated = nullptr;
  return head.mNumber;
}

void SegmentFile::ReadRecord(char* buffer, uint32_t length, uint32_t first) {
  if (first == 0 || length == 0) return;
  uint32_t const payload = get_Payload();
  Segment segment = ReadSegmentHeader(first);
  uint32_t done = 0;
  uint32_t steps = 0;
  for (;;) {
    uint32_t const take = std::min({segment.mBytesInSegment, payload, length - done});
    if (take) Read(buffer + done, segment.mOffset + kSegmentHeaderSize, take);
    done += take;
    if (done == length) return;
    if (segment.mNextSegment == 0) ThrowEOF("tqr::SegmentFile::ReadRecord");
    Step(steps, "tqr::SegmentFile::ReadRecord");
    segment = ReadSegmentHeader(segment.mNextSegment);
  }
}

void SegmentFile::DeleteRecord(uint32_t first) {
  if (first < 1 || first > get_SegmentCount()) return;
  // A stale or damaged reference may name a segment that already sits in the
  // deleted list or inside another chain; freeing it again would loop the list.
  Segment const segment = ReadSegmentHeader(first);
  if (segment.mPrevSegment != 0 || segment.mFirstSegment != first || first == get_DeletedHead())
    ThrowInternalError(ERR_INTERNAL_WRONG_SEGMENT, __FILE__, "tqr::SegmentFile::DeleteRecord", __LINE__,
                       (mOwnerName + " segment " + Text(first) + " does not start a record").c_str());
  FreeChain(first);
}

SegmentFile::Segment SegmentFile::AdvanceTo(Segment segment, uint32_t& end, uint32_t position) {
  uint32_t const payload = get_Payload();
  uint32_t steps = 0;
  end = static_cast<uint32_t>(std::min<uint64_t>(
      static_cast<uint64_t>(payload) * (segment.mPartNumber ? segment.mPartNumber - 1 : 0) +
          segment.mBytesInSegment,
      UINT32_MAX));
  while (position > end && segment.mNextSegment != 0) {
    Step(steps, "tqr::SegmentFile::AdvanceTo");
    segment = ReadSegmentHeader(segment.mNextSegment);
    end += std::min(segment.mBytesInSegment, payload);
  }
  return segment;
}

void SegmentFile::ReadRecord_SerialAccess(char* buffer, uint32_t length, uint32_t position, Cursor& cursor) {
  char const* const function = "tqr::SegmentFile::ReadRecord_SerialAccess";
  uint32_t const payload = get_Payload();
  uint32_t end = 0;
  Segment segment = AdvanceTo(ReadSegmentHeader(cursor.mSegment), end, position);
  uint64_t const start = static_cast<uint64_t>(payload) * (segment.mPartNumber ? segment.mPartNumber - 1 : 0);
  if (position < start || position - start > payload) ThrowEOF(function);
  uint32_t offset = static_cast<uint32_t>(position - start);
  uint32_t done = 0;
  uint32_t steps = 0;
  while (done < length) {
    uint32_t const bytes = std::min(segment.mBytesInSegment, payload);
    uint32_t const take = std::min(bytes > offset ? bytes - offset : 0, length - done);
    if (take) Read(buffer + done, segment.mOffset + kSegmentHeaderSize + offset, take);
    done += take;
    offset += take;
    if (done == length) break;
    if (segment.mNextSegment == 0) ThrowEOF(function);
    Step(steps, function);
    segment = ReadSegmentHeader(segment.mNextSegment);
    offset = 0;
  }
  cursor = {segment.mNumber, position + done};
}

void SegmentFile::WriteRecord_SerialAccess(char const* data, uint32_t length, uint32_t position,
                                           Cursor& cursor) {
  char const* const function = "tqr::SegmentFile::WriteRecord_SerialAccess";
  uint32_t const payload = get_Payload();
  std::vector<uint32_t> allocated;
  mAllocated = &allocated;
  Segment oldHead;
  bool fresh = cursor.mSegment == 0;
  try {
    Segment head;
    if (fresh) {
      head = AllocSegment(0, nullptr);
      head.mDataLength = position + length;
      head.mOwnerLength = position + length;
      head.mOwnerFlags = 0;
      WriteSegmentHeader(head);
    } else {
      uint32_t const first = get_FirstSegmentOf(cursor.mSegment);
      head = ReadSegmentHeader(first);
      oldHead = head;
      if (position > head.mDataLength) ThrowEOF(function);
      if (head.mDataLength < position + length) {
        head.mDataLength = position + length;
        WriteSegmentHeader(head);
      }
    }
    uint32_t end = 0;
    Segment segment = fresh ? head : AdvanceTo(ReadSegmentHeader(cursor.mSegment), end, position);
    uint64_t const start =
        static_cast<uint64_t>(payload) * (segment.mPartNumber ? segment.mPartNumber - 1 : 0);
    if (position < start) ThrowEOF(function);
    uint64_t offset = position - start;
    uint32_t done = 0;
    uint32_t steps = 0;
    for (;;) {
      while (offset >= payload && done < length) {
        Step(steps, function);
        offset -= payload;
        if (segment.mNextSegment != 0) {
          segment = ReadSegmentHeader(segment.mNextSegment);
        } else {
          segment = AllocSegment(head.mNumber, &segment);
        }
      }
      uint32_t const chunk = static_cast<uint32_t>(std::min<uint64_t>(payload - offset, length - done));
      segment.mBytesInSegment =
          std::max<uint32_t>(segment.mBytesInSegment, static_cast<uint32_t>(offset + chunk));
      WriteSegmentHeader(segment);
      if (chunk) Write(data + done, segment.mOffset + kSegmentHeaderSize + offset, chunk);
      done += chunk;
      offset += chunk;
      if (done == length) break;
    }
    // Zeros go only past the end of the data, never over bytes still in use.
    if (segment.mBytesInSegment == offset) ZeroPayload(segment, static_cast<uint32_t>(offset));
    if (segment.mNextSegment == 0) {
      Segment finalHead = segment.mNumber == head.mNumber ? segment : ReadSegmentHeader(head.mNumber);
      finalHead.mLastSegment = segment.mNumber;
      WriteSegmentHeader(finalHead);
    }
    cursor = {segment.mNumber, position + length};
  } catch (xException const&) {
    mAllocated = nullptr;
    try {
      Rollback(oldHead, allocated);
    } catch (xException const&) {  // the first failure is the one to report; the file already refused a write
    }
    throw;
  }
  mAllocated = nullptr;
}

SegmentFile::Segment SegmentFile::FindSegmentAt(Segment const& first, uint32_t position) {
  Segment segment = first;
  uint32_t rest = position;
  uint32_t steps = 0;
  while (rest > segment.mBytesInSegment && segment.mNextSegment != 0) {
    Step(steps, "tqr::SegmentFile::FindSegmentAt");
    rest -= segment.mBytesInSegment;
    segment = ReadSegmentHeader(segment.mNextSegment);
  }
  return segment;
}

void SegmentFile::put_RecordLength(uint32_t first, uint32_t length) {
  if (first == 0) return;
  uint32_t const payload = get_Payload();
  Segment head = ReadSegmentHeader(first);
  uint32_t const old = head.mDataLength;
  if (length == old) return;
  Segment const oldHead = head;
  head.mDataLength = length;
  head.mBytesInSegment = std::min(head.mBytesInSegment, length);
  WriteSegmentHeader(head);
  if (length < old) {
    Segment cut = FindSegmentAt(head, length);
    uint32_t const rest = cut.mNextSegment;
    cut.mNextSegment = 0;
    WriteSegmentHeader(cut);
    FreeChain(rest);
    Segment finalHead = ReadSegmentHeader(first);
    finalHead.mLastSegment = cut.mNumber;
    WriteSegmentHeader(finalHead);
    return;
  }
  uint32_t const oldSegments = SegmentsFor(old);
  uint32_t const newSegments = SegmentsFor(length);
  Segment last = FindSegmentAt(head, old);
  uint64_t const lastStart = static_cast<uint64_t>(payload) * (last.mPartNumber ? last.mPartNumber - 1 : 0);
  uint32_t const used =
      old > lastStart ? static_cast<uint32_t>(std::min<uint64_t>(old - lastStart, payload)) : 0;
  if (newSegments == oldSegments) {
    // The grown tail reads as zeros, and the segment says it holds it.
    uint32_t const grown = static_cast<uint32_t>(std::min<uint64_t>(length - lastStart, payload));
    ZeroPayload(last, used);
    last.mBytesInSegment = std::max(std::min(last.mBytesInSegment, payload), grown);
    WriteSegmentHeader(last);
    return;
  }
  std::vector<uint32_t> allocated;
  mAllocated = &allocated;
  try {
    ZeroPayload(last, used);
    last.mBytesInSegment = payload;
    WriteSegmentHeader(last);
    Segment previous = last;
    for (uint32_t part = last.mPartNumber + 1; part <= newSegments; ++part) {
      Segment added = AllocSegment(first, &previous);
      added.mBytesInSegment = part == newSegments ? length - payload * (newSegments - 1) : payload;
      WriteSegmentHeader(added);
      ZeroPayload(added, 0);
      previous = added;
    }
    Segment finalHead = ReadSegmentHeader(first);
    finalHead.mLastSegment = previous.mNumber;
    WriteSegmentHeader(finalHead);
  } catch (xException const&) {
    mAllocated = nullptr;
    try {
      Rollback(oldHead, allocated);
    } catch (xException const&) {  // the first failure is the one to report; the file already refused a write
    }
    throw;
  }
  mAllocated = nullptr;
}

uint32_t SegmentFile::get_RecordLength(uint32_t n) {
  return ReadSegmentHeader(n).mDataLength;
}

uint32_t SegmentFile::get_FirstSegmentOf(uint32_t n) {
  Segment const segment = ReadSegmentHeader(n);
  return segment.mPrevSegment != 0 ? segment.mFirstSegment : n;
}

uint32_t SegmentFile::get_OwnerLength(uint32_t n) {
  return ReadSegmentHeader(get_FirstSegmentOf(n)).mOwnerLength;
}

void SegmentFile::put_OwnerLength(uint32_t n, uint32_t value) {
  Segment head = ReadSegmentHeader(get_FirstSegmentOf(n));
  head.mOwnerLength = value;
  WriteSegmentHeader(head);
}

bool SegmentFile::get_OwnerFlag(uint32_t n) {
  return (ReadSegmentHeader(get_FirstSegmentOf(n)).mOwnerFlags >> 16) != 0;
}

void SegmentFile::put_OwnerFlag(uint32_t n, uint8_t flag) {
  Segment head = ReadSegmentHeader(get_FirstSegmentOf(n));
  head.mOwnerFlags = (static_cast<uint32_t>(flag) << 16) | (head.mOwnerFlags & 0xFFFFu);
  WriteSegmentHeader(head);
}

smart_ptr<BitSet> SegmentFile::get_ChainSegments(std::vector<uint32_t> const& firstSegments) {
  smart_ptr<BitSet> result(new BitSet(get_SegmentCount()));
  for (uint32_t first : firstSegments) {
    if (first == 0 || first > get_SegmentCount()) continue;
    uint32_t steps = 0;
    for (Segment segment = ReadSegmentHeader(first);;) {
      result->Append(segment.mNumber);
      if (segment.mNextSegment == 0) break;
      Step(steps, "tqr::SegmentFile::get_ChainSegments");
      segment = ReadSegmentHeader(segment.mNextSegment);
    }
  }
  return result;
}

smart_ptr<BitSet> SegmentFile::get_DeletedSegments() {
  smart_ptr<BitSet> result(new BitSet(get_SegmentCount()));
  uint32_t steps = 0;
  for (uint32_t n = get_DeletedHead(); n != 0;) {
    Segment const segment = ReadSegmentHeader(n);
    result->Append(n);
    Step(steps, "tqr::SegmentFile::get_DeletedSegments");
    n = segment.mNextSegment;
  }
  return result;
}

bool SegmentFile::IsDeletedSegment(Segment const& segment) {
  uint32_t const head = get_DeletedHead();
  if (head == 0) return false;
  Segment walk = segment;
  uint32_t steps = 0;
  while (walk.mPrevSegment != 0) {
    Step(steps, "tqr::SegmentFile::IsDeletedSegment");
    walk = ReadSegmentHeader(walk.mPrevSegment);
  }
  return walk.mFirstSegment == head && walk.mNumber == head;
}

void SegmentFile::TruncateDeletedTail() {
  uint32_t count = get_SegmentCount();
  uint64_t const length = get_Length();
  uint64_t newLength = kFileHeaderSize + static_cast<uint64_t>(count) * get_SegmentSize();
  while (count >= 1) {
    Segment const segment = ReadSegmentHeader(count);
    if (!IsDeletedSegment(segment)) break;
    uint32_t const head = get_DeletedHead();
    bool const isHead = segment.mNumber == head;
    if (segment.mNextSegment != 0) {
      Segment next = ReadSegmentHeader(segment.mNextSegment);
      next.mPrevSegment = segment.mPrevSegment;
      if (isHead) {
        next.mFirstSegment = next.mNumber;
        next.mLastSegment = segment.mLastSegment;
      }
      WriteSegmentHeader(next);
    } else if (!isHead) {
      Segment listHead = ReadSegmentHeader(head);
      listHead.mLastSegment = segment.mPrevSegment == head ? 0 : segment.mPrevSegment;
      if (segment.mPrevSegment == head) listHead.mLastSegment = head;
      WriteSegmentHeader(listHead);
    }
    if (segment.mPrevSegment != 0) {
      Segment previous = ReadSegmentHeader(segment.mPrevSegment);
      previous.mNextSegment = segment.mNextSegment;
      WriteSegmentHeader(previous);
    } else {
      mHeader[1] = segment.mNextSegment;
      WriteHeader();
    }
    --count;
    newLength -= get_SegmentSize();
  }
  if (newLength < length) put_Length(newLength, true);
}

void SegmentFile::RemoveAll() {
  if (get_DeletedHead() != 0) {
    mHeader[1] = 0;
    WriteHeader();
  }
  put_Length(kFileHeaderSize, true);
}

void SegmentFile::ResetDeletedHead() {
  if (get_DeletedHead() > get_SegmentCount()) {
    mHeader[1] = 0;
    WriteHeader();
    mIterator->Flush();
  }
}

bool SegmentFile::Diagnose(I_OStream* stream, int32_t level, std::vector<uint32_t> const& usedFirstSegments) {
  bool const say = stream && level >= 4;
  auto put = [&](std::string const& text) {
    if (say) stream->put(text.c_str());
  };
  bool sound = true;
  uint32_t const size = get_SegmentSize();
  uint64_t const length = get_Length();
  // An enciphered file reaches the disk in whole cipher blocks: it may run
  // on to the end of the last block its segments reach.
  uint64_t const body = length - std::min<uint64_t>(length, kFileHeaderSize);
  uint64_t const pastSegments = size == 0 ? 0 : body % size;
  bool const blockPadding =
      pastSegments != 0 && pastSegments < kCipherBlock && length % kCipherBlock == 0 && get_IsEnciphered();
  if (size == 0 || size <= kSegmentHeaderSize || (pastSegments != 0 && !blockPadding)) {
    put("\t\t\t\tLength of the segment file is not aligned to the segment size.\n");
    if (size <= kSegmentHeaderSize) return false;
    sound = false;
  }
  uint32_t const count = get_SegmentCount();
  uint32_t const payload = size - kSegmentHeaderSize;
  BitSet seen(count);
  uint32_t seenCount = 0;
  auto bounds = [&](uint32_t s, char const* label) {
    if (s == 0 || s > count) {
      put("\t\t\t\t\t" + std::string(label) + " segment: " + Text(s) +
          " is not found. Last segment in file is " + Text(count) + "\n");
      return false;
    }
    return true;
  };
  std::vector<uint32_t> firsts = usedFirstSegments;
  std::sort(firsts.begin(), firsts.end());
  for (uint32_t first : firsts) {
    std::string trail = "SegmentChain: ";
    uint32_t expectedPart = 1;
    uint32_t expectedPrev = 0;
    uint32_t s = first;
    try {
      while (s != 0) {
        if (!bounds(s, " Data")) {
          sound = false;
          break;
        }
        Segment const segment = ReadSegmentHeader(s);
        // The trail grows only for a report, and a message line is made only
        // for a fault: made for every segment, they cost a long chain its
        // length squared.
        if (say)
          trail += Text(s) + "(" + Text(segment.mPartNumber) + ")" + (segment.mNextSegment ? "," : ".");
        auto const line = [&] { return "\t\t\t\t\t" + trail + "  Data segment: " + Text(s); };
        if (seen.Include(s)) {
          put(line() +
              " already belongs to ANOTHER record.Probably developer forgot to call SetBlank() before "
              "AddRecord().\n");
          sound = false;
          break;
        }
        seen.Append(s);
        ++seenCount;
        if (segment.mBytesInSegment > payload) {
          put(line() + " has wrong mBytesInSegment must be <= " + Text(payload) + " in fact " +
              Text(segment.mBytesInSegment) + "\n");
          sound = false;
        }
        if (segment.mPartNumber != expectedPart) {
          put(line() + " has wrong mPartNumber must be " + Text(expectedPart) + " in fact " +
              Text(segment.mPartNumber) + "\n");
          sound = false;
        }
        if (segment.mFirstSegment != first) {
          put(line() + " has wrong mFirstSegment must be " + Text(first) + " in fact " +
              Text(segment.mFirstSegment) + "\n");
          sound = false;
        }
        if (segment.mPrevSegment != expectedPrev) {
          put(line() + " has wrong mPrevSegment must be " + Text(expectedPrev) + " in fact " +
              Text(segment.mPrevSegment) + "\n");
          sound = false;
          break;
        }
        ++expectedPart;
        expectedPrev = s;
        s = segment.mNextSegment;
      }
      if (first >= 1 && first <= count) {
        Segment const head = ReadSegmentHeader(first);
        std::string const line = "\t\t\t\t\t Data first segment: " + Text(first);
        if (head.mLastSegment == 0) {
          put(line + " has zero last segment index.\n");
          sound = false;
        } else if (head.mLastSegment > count) {
          put(line + " last segment index " + Text(head.mLastSegment) +
              " is bigger than file's last segment index.\n");
          sound = false;
        } else {
          Segment const last = ReadSegmentHeader(head.mLastSegment);
          if (last.mFirstSegment != first) {
            put(line + ". Its last segment " + Text(last.mNumber) + " points to " + Text(last.mFirstSegment) +
                ".\n");
            sound = false;
          }
          if (last.mNextSegment != 0) {
            put(line + ". Its last segment " + Text(last.mNumber) +
                " actually not last, but points to next " + Text(last.mNextSegment) + ".\n");
            sound = false;
          }
        }
      }
    } catch (xException const& error) {
      put(std::string(error.what()) + "\n");
      sound = false;
    }
  }
  uint32_t const head = get_DeletedHead();
  if (head != 0) {
    if (!bounds(head, "Deleted")) return false;
    Segment const listHead = ReadSegmentHeader(head);
    if (seen.Include(head)) {
      put("\t\t\t\t\tDeleted segment " + Text(head) + " already belongs to ANOTHER record.\n");
      sound = false;
    } else {
      seen.Append(head);
      ++seenCount;
    }
    if (listHead.mPrevSegment != 0) {
      put("\t\t\t\t\tHead of deleted Segments " + Text(head) + " has prev. ref " +
          Text(listHead.mPrevSegment) + ".\n");
      sound = false;
    }
    if (listHead.mFirstSegment != head) {
      put("\t\t\t\t\tHead of deleted Segments " + Text(head) + " has first ref " +
          Text(listHead.mFirstSegment) + " instead of " + Text(head) + ".\n");
      sound = false;
    }
    if (listHead.mLastSegment == 0) {
      put("\t\t\t\t\tHead of deleted Segments " + Text(head) + " has zero last ref .\n");
      sound = false;
    }
    uint32_t previous = head;
    for (uint32_t m = listHead.mNextSegment; m != 0;) {
      if (!bounds(m, "Deleted")) {
        sound = false;
        break;
      }
      if (seen.Include(m)) {
        put("\t\t\t\t\tDeleted segment " + Text(m) + " already belongs to ANOTHER record.\n");
        sound = false;
        break;
      }
      seen.Append(m);
      ++seenCount;
      Segment const member = ReadSegmentHeader(m);
      if (member.mPrevSegment != previous) {
        put("\t\t\t\t\tDeleted segment " + Text(m) + " has wrong mPrevSegment must be " + Text(previous) +
            " in fact " + Text(member.mPrevSegment) + "\n");
        sound = false;
      }
      if (member.mNextSegment == 0 && m != listHead.mLastSegment) {
        put("\t\t\t\t\tDeleted last segment " + Text(m) + "but must be " + Text(listHead.mLastSegment) +
            ".\n");
        sound = false;
      }
      previous = m;
      m = member.mNextSegment;
    }
  }
  if (say && seenCount < count)
    put("\t\t\t\t WARNING: " + Text(count - seenCount) +
        " potentionally orphan segment(s) found (neither deleted nor binded to any record - probably it is "
        "just "
        "dirty data). Compact or clone is recommended.\n");
  return sound;
}

}  // namespace tqr
