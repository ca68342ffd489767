#include "zkernel/storage/files/file_of_bits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "zkernel/storage/cache/page_header.h"

namespace tqr {

FileOfBits::FileOfBits(smart_ptr<I_File> file, uint32_t kind, uint16_t headerLength)
    : LogicalFile_Imp(std::move(file), kind), mHeaderLength(headerLength) {}

void FileOfBits::Create() {
  Forget();
  LogicalFile_Imp::Create();
}

void FileOfBits::Open() {
  Forget();
  LogicalFile_Imp::Open();
}

void FileOfBits::Close() {
  Forget();
  LogicalFile_Imp::Close();
}

void FileOfBits::put_Length(uint64_t length, bool resize) {
  Forget();
  LogicalFile_Imp::put_Length(length, resize);
}

namespace {

// Whether the bytes [offset, offset + count) hold the byte at `at`.
bool CoversByte(uint64_t offset, uint64_t count, uint64_t at) {
  return at >= offset && at - offset < count;
}

}  // namespace

// A write beside the byte remembered and the copy (a table's header before
// its record bits, say) leaves them as they are.
uint32_t FileOfBits::Write(char const* buffer, uint64_t offset, uint32_t count) {
  ForgetCovered(offset, count);
  return LogicalFile_Imp::Write(buffer, offset, count);
}

void FileOfBits::FillBy(uint64_t offset, uint64_t count, uint8_t value) {
  ForgetCovered(offset, count);
  LogicalFile_Imp::FillBy(offset, count, value);
}

void FileOfBits::ForgetCovered(uint64_t offset, uint64_t count) {
  if (mCachedIndex != UINT32_MAX && CoversByte(offset, count, uint64_t{mHeaderLength} + mCachedIndex))
    mCachedIndex = UINT32_MAX;
  uint64_t const windowAt = uint64_t{mHeaderLength} + mWindowStart;
  if (mWindowSize != 0 && offset < windowAt + mWindowSize && windowAt < offset + count) mWindowSize = 0;
}

uint32_t FileOfBits::BitCount() const {
  uint64_t const length = get_Length();
  if (length <= mHeaderLength) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>((length - mHeaderLength) * 8, UINT32_MAX));
}

void FileOfBits::Forget() {
  mCachedIndex = UINT32_MAX;
  mWindowSize = 0;
  mLastMissPage = UINT64_MAX;
  mMisses = 0;
}

uint8_t FileOfBits::ByteAt(uint32_t index) {
  if (index == mCachedIndex) return mCachedByte;
  if (index - mWindowStart < mWindowSize) return mWindow[index - mWindowStart];
  uint64_t const offset = uint64_t{mHeaderLength} + index;
  uint64_t const page = offset / kCachePageSize;
  // A second read in the page of the last one is taken as a sign of more;
  // a copy of the whole map stays whole, as its next misses are new rows.
  bool const whole = mWindowSize > kCachePageSize;
  if (page == mLastMissPage && !whole && LoadWindow(page) && index - mWindowStart < mWindowSize)
    return mWindow[index - mWindowStart];
  if (LoadWholeAfterMisses() && index - mWindowStart < mWindowSize) return mWindow[index - mWindowStart];
  mLastMissPage = page;
  mCachedByte = Read_uchar(offset);
  mCachedIndex = index;
  return mCachedByte;
}

bool FileOfBits::LoadWindow(uint64_t page) {
  return LoadWindow(page * kCachePageSize, (page + 1) * kCachePageSize);
}

bool FileOfBits::LoadWindow(uint64_t from, uint64_t to) {
  mWindowSize = 0;
  from = std::max<uint64_t>(from, mHeaderLength);
  to = std::min<uint64_t>(to, get_Length());
  if (from >= to) return false;
  auto const count = static_cast<uint32_t>(to - from);
  // The read fills what the copy holds: nothing is cleared first.
  if (count > mWindowCapacity) {
    mWindowCapacity = std::max(count, kCachePageSize);
    mWindow = std::make_unique_for_overwrite<uint8_t[]>(mWindowCapacity);
  }
  uint32_t const got = Read(reinterpret_cast<char*>(mWindow.get()), from, count);
  // (unsigned)-1: the read failed, and the copy holds nothing.
  mWindowSize = got <= count ? got : 0;
  mWindowStart = static_cast<uint32_t>(from - mHeaderLength);
  return mWindowSize != 0;
}

bool FileOfBits::LoadWholeAfterMisses() {
  // A map of up to a million records is copied whole, after four misses a
  // page: the copy costs about as much as reading a page's byte that often.
  constexpr uint64_t kWholeLimit = 128 * 1024;
  constexpr uint32_t kMissesPerPage = 4;
  uint64_t const length = get_Length();
  if (length <= mHeaderLength || length - mHeaderLength > kWholeLimit) return false;
  uint64_t const pages = (length - mHeaderLength + kCachePageSize - 1) / kCachePageSize;
  if (pages < 2 || ++mMisses < kMissesPerPage * pages) return false;
  mMisses = 0;
  return LoadWindow(mHeaderLength, length);
}

void FileOfBits::put_FileIterator(smart_ptr<I_FileIterator> iterator) {
  Forget();
  LogicalFile_Imp::put_FileIterator(std::move(iterator));
}

void FileOfBits::put_BitCount(uint32_t count) {
  Forget();
  put_Length(uint64_t{mHeaderLength} + (uint64_t{count} + 7) / 8, true);
}

void FileOfBits::ResizeTo(uint32_t count, bool value) {
  uint64_t const oldLength = get_Length();
  uint64_t const newLength = uint64_t{mHeaderLength} + (uint64_t{count} + 7) / 8;
  if (newLength == oldLength) return;
  if (newLength > oldLength && oldLength >= mHeaderLength) {
    // The new bytes are written whole at the file's end, which grows the
    // file with its page as any write there does; the bytes before stay, so
    // the byte remembered and the copy stay true.
    uint8_t const last = !value ? 0 : count % 8 != 0 ? static_cast<uint8_t>((1u << (count % 8)) - 1) : 0xFF;
    if (newLength - oldLength > 1) FillBy(oldLength, newLength - oldLength - 1, value ? 1 : 0);
    LogicalFile_Imp::Write_uchar(newLength - 1, last);
    mCachedByte = last;
    mCachedIndex = static_cast<uint32_t>(newLength - 1 - mHeaderLength);
    return;
  }
  put_BitCount(count);
  if (!value || newLength <= oldLength) return;
  uint64_t const from = std::max<uint64_t>(oldLength, mHeaderLength);
  FillBy(from, newLength - from, 1);
  if (count % 8 != 0) Write_uchar(newLength - 1, static_cast<uint8_t>((1u << (count % 8)) - 1));
  Forget();
}

void FileOfBits::PutBit(uint32_t n, bool value) {
  if (n == 0) return;
  uint32_t const index = (n - 1) / 8;
  uint8_t const mask = static_cast<uint8_t>(1u << ((n - 1) % 8));
  // The byte remembered lies inside the file. A new byte forgets it: it may
  // be of a file this one replaced (an emptied table's), whose bits must not
  // come back. The byte just past the end is written whole, which grows the
  // file with its page; one further out makes the gap read as zero.
  if (index != mCachedIndex && uint64_t{mHeaderLength} + index >= get_Length()) {
    if (uint64_t{mHeaderLength} + index == get_Length()) {
      uint8_t const byte = value ? mask : 0;
      LogicalFile_Imp::Write_uchar(uint64_t{mHeaderLength} + index, byte);
      mCachedByte = byte;
      mCachedIndex = index;
      return;
    }
    put_Length(uint64_t{mHeaderLength} + index + 1, true);
    mCachedByte = 0;
    mCachedIndex = index;
  }
  uint8_t const old = ByteAt(index);
  uint8_t const byte = value ? old | mask : old & static_cast<uint8_t>(~mask);
  // A bit that already holds the value costs no write: adding a record
  // clears its null bit twice, as the column grows and as it is written.
  if (byte == old) return;
  // The bit's own write keeps what was read, with the byte changed in it.
  LogicalFile_Imp::Write_uchar(uint64_t{mHeaderLength} + index, byte);
  if (index - mWindowStart < mWindowSize) mWindow[index - mWindowStart] = byte;
  mCachedByte = byte;
  mCachedIndex = index;
}

// The copy holds only bytes inside the file: every change of its length
// forgets it, so a bit it holds needs no check against the length.
bool FileOfBits::BitOutsideCopy(uint32_t n) {
  if (n == 0 || n > BitCount()) return false;
  return (ByteAt((n - 1) / 8) >> ((n - 1) % 8) & 1) != 0;
}

// The scans count in 64 bits: a table of 2^32 - 1 records has a bit for
// each, and a bit number one past the last must not wrap to the first.
uint32_t FileOfBits::NextSetBit() {
  uint64_t const count = BitCount();
  for (uint64_t n = uint64_t{mCursor} + 1; n <= count; ++n) {
    uint8_t const byte = ByteAt(static_cast<uint32_t>((n - 1) / 8));
    if (byte == 0 && (n - 1) % 8 == 0) {
      n += 7;
      continue;
    }
    if (byte >> ((n - 1) % 8) & 1) return mCursor = static_cast<uint32_t>(n);
  }
  return 0;
}

uint32_t FileOfBits::PrevSetBitBelow(uint64_t limit) {
  for (uint64_t n = std::min(limit, uint64_t{BitCount()} + 1); n-- > 1;)
    if (ByteAt(static_cast<uint32_t>((n - 1) / 8)) >> ((n - 1) % 8) & 1)
      return mCursor = static_cast<uint32_t>(n);
  return 0;
}

uint32_t FileOfBits::PrevSetBit() {
  return PrevSetBitBelow(mCursor);
}

uint32_t FileOfBits::LastSetBit() {
  mCursor = BitCount();
  return PrevSetBitBelow(uint64_t{BitCount()} + 1);
}

uint32_t FileOfBits::FirstClearBit() {
  uint64_t const count = BitCount();
  // A table that lost records reuses their ids, each add asking from the
  // first bit again: the bytes are read a block at a time.
  auto const bytes = static_cast<uint32_t>((count + 7) / 8);
  std::array<uint8_t, 512> block;
  uint32_t scanned = 0;
  while (scanned < bytes) {
    uint32_t const size = std::min<uint32_t>(static_cast<uint32_t>(block.size()), bytes - scanned);
    if (Read(reinterpret_cast<char*>(block.data()), uint64_t{mHeaderLength} + scanned, size) != size) break;
    auto const open =
        std::find_if(block.begin(), block.begin() + size, [](uint8_t byte) { return byte != 0xFF; });
    if (open != block.begin() + size) {
      uint64_t const n = (uint64_t{scanned} + static_cast<uint32_t>(open - block.begin())) * 8 +
                         static_cast<uint32_t>(std::countr_one(*open)) + 1;
      return n <= count ? (mCursor = static_cast<uint32_t>(n)) : 0;
    }
    scanned += size;
  }
  // A read that came short: byte by byte from where it stopped.
  for (uint64_t n = uint64_t{scanned} * 8 + 1; n <= count; ++n) {
    uint8_t const byte = ByteAt(static_cast<uint32_t>((n - 1) / 8));
    if (byte == 0xFF && (n - 1) % 8 == 0) {
      n += 7;
      continue;
    }
    if ((byte >> ((n - 1) % 8) & 1) == 0) return mCursor = static_cast<uint32_t>(n);
  }
  return 0;
}

void FileOfBits::ReadBitBytes(uint32_t index, uint32_t count, char* out) {
  uint64_t const length = get_Length();
  uint64_t const start = uint64_t{mHeaderLength} + index;
  uint32_t got = 0;
  if (start < length)
    got = Read(out, start, static_cast<uint32_t>(std::min<uint64_t>(count, length - start)));
  std::fill(out + std::min(got, count), out + count, char{0});
}

smart_ptr<BitSet> FileOfBits::ReadBits() {
  uint32_t const count = BitCount();
  if (count == 0) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(count));
  std::vector<char> bytes((uint64_t{count} + 7) / 8);
  Read(bytes.data(), mHeaderLength, static_cast<uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(bits->get_ArrayPtr()));
  bits->RefreshCount_1();
  return bits;
}

}  // namespace tqr
