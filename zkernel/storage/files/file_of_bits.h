// A bit array in a file, behind a header of `headerLength` bytes: bit n
// (from 1) is bit (n - 1) mod 8, counted from the least significant, of the
// byte at headerLength + (n - 1) / 8. Scans read each byte once and keep the
// last one read; the cursor stays on the bit found.
//
// Reads that keep coming back to one page of the file (a small table's null
// map is a single page, read for every nullable column of every row) copy
// that page's bytes once and answer from the copy. Reads scattered over a
// map of a few dozen pages (rows fetched by a key) come back to each of its
// pages as often: once they have missed a few times per page, the whole
// map is copied. Every write through this object updates or forgets the
// copy, as it does the byte it keeps.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#include "zkernel/storage/files/logical_file.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class FileOfBits : public LogicalFile_Imp {
 public:
  FileOfBits(smart_ptr<I_File> file, uint32_t kind, uint16_t headerLength);

  // The file's length becomes header + ceil(n / 8); new bytes are zero.
  void put_BitCount(uint32_t count);
  // As put_BitCount, but new bits are set when `value`; bits past n stay clear.
  void Resize(uint32_t count, bool value) {
    // Seven of eight added records find their bit in the last byte: the file
    // and the byte remembered stay as they are, asked without a call.
    if (uint64_t{mHeaderLength} + (uint64_t{count} + 7) / 8 != LogicalFile_Imp::get_Length())
      ResizeTo(count, value);
  }
  // Grows the file to hold bit n when needed.
  void put_Bit(uint32_t n, bool value) {
    // A bit of the byte remembered that holds the value already costs no
    // call: adding a record clears its null bit twice, as the column grows
    // and as it is written.
    if (n != 0 && (n - 1) / 8 == mCachedIndex && ((mCachedByte >> ((n - 1) % 8) & 1) != 0) == value) return;
    PutBit(n, value);
  }
  // Every read of a nullable column's value asks: a bit in the copy is
  // answered inline.
  bool get_Bit(uint32_t n) {
    uint32_t const index = (n - 1) / 8;
    if (n != 0 && index - mWindowStart < mWindowSize)
      return (mWindow[index - mWindowStart] >> ((n - 1) % 8) & 1) != 0;
    // So is one in the byte remembered, which lies inside the file: a table
    // asks the bit of the record it adds before and after setting it.
    if (n != 0 && index == mCachedIndex) return (mCachedByte >> ((n - 1) % 8) & 1) != 0;
    return BitOutsideCopy(n);
  }
  // 0 when there is none.
  uint32_t NextSetBit();
  uint32_t PrevSetBit();
  uint32_t LastSetBit();
  uint32_t FirstClearBit();
  // The cursor (a bit number, 0 before the first).
  void put_Cursor(uint32_t n) { mCursor = n; }
  uint32_t get_Cursor() const { return mCursor; }
  // Null for an empty bit area.
  smart_ptr<BitSet> ReadBits();
  // The `count` bytes of the bit area from byte `index` (bits 8 * index + 1
  // on) into `out`; bytes past the file's end read as clear bits.
  void ReadBitBytes(uint32_t index, uint32_t count, char* out);

  // Writes that pass the bit routines, and opening and closing, forget the
  // byte remembered.
  void Create() override;
  void Open() override;
  void Close() override;
  void put_Length(uint64_t length, bool resize = true) override;
  uint32_t Write(char const* buffer, uint64_t offset, uint32_t count) override;
  void FillBy(uint64_t offset, uint64_t count, uint8_t value) override;
  void put_FileIterator(smart_ptr<I_FileIterator> iterator) override;
  // The typed writes pass Write by: each forgets what it covers.
  void Write_char(uint64_t offset, char value) override { WriteOver(offset, static_cast<uint8_t>(value)); }
  void Write_uchar(uint64_t offset, uint8_t value) override { WriteOver(offset, value); }
  void Write_short(uint64_t offset, int16_t value) override {
    WriteOver(offset, static_cast<uint16_t>(value));
  }
  void Write_ushort(uint64_t offset, uint16_t value) override { WriteOver(offset, value); }
  void Write_long(uint64_t offset, int32_t value) override {
    WriteOver(offset, static_cast<uint32_t>(value));
  }
  void Write_ulong(uint64_t offset, uint32_t value) override { WriteOver(offset, value); }
  void Write_llong(uint64_t offset, int64_t value) override {
    WriteOver(offset, static_cast<uint64_t>(value));
  }
  void Write_ullong(uint64_t offset, uint64_t value) override { WriteOver(offset, value); }
  void Write_float(uint64_t offset, float value) override {
    WriteOver(offset, std::bit_cast<uint32_t>(value));
  }
  void Write_double(uint64_t offset, double value) override {
    WriteOver(offset, std::bit_cast<uint64_t>(value));
  }

 private:
  template <class T>
  void WriteOver(uint64_t offset, T bits) {
    ForgetCovered(offset, sizeof(T));
    WriteNumber(offset, bits);
  }
  void ResizeTo(uint32_t count, bool value);
  void PutBit(uint32_t n, bool value);
  uint32_t BitCount() const;
  // The highest set bit below `limit`, made the cursor; 0 when none.
  uint32_t PrevSetBitBelow(uint64_t limit);
  uint8_t ByteAt(uint32_t index);
  // Copies the bit bytes of the file's page `page`; false when none could be read.
  bool LoadWindow(uint64_t page);
  // Copies the bit bytes of [from, to) of the file; false when none could be read.
  bool LoadWindow(uint64_t from, uint64_t to);
  // Copies the whole bit area after enough scattered misses; false when it did not.
  bool LoadWholeAfterMisses();
  void Forget();
  // Forgets the byte remembered and the copy where [offset, offset + count)
  // of the file overlaps them.
  void ForgetCovered(uint64_t offset, uint64_t count);
  // get_Bit of a bit the copy does not hold.
  bool BitOutsideCopy(uint32_t n);

  uint16_t mHeaderLength;
  uint8_t mCachedByte = 0;
  uint32_t mCachedIndex = UINT32_MAX;
  uint32_t mCursor = 0;
  // The copy: bit bytes mWindowStart .. mWindowStart + mWindowSize - 1, in
  // a buffer made at the first copy and kept (a page, or the whole map).
  std::unique_ptr<uint8_t[]> mWindow;
  uint32_t mWindowCapacity = 0;
  uint32_t mWindowSize = 0;
  uint32_t mWindowStart = 0;
  // The file page of the last byte read outside the copy.
  uint64_t mLastMissPage = UINT64_MAX;
  // Bytes read outside the copy since the whole map was last copied.
  uint32_t mMisses = 0;
};

}  // namespace tqr
