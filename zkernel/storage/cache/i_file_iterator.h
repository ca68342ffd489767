// A cursor over the bytes of one file: a 64-bit position at which it reads
// and writes, moving forward by what it transfers. Numbers are stored in the
// processor's order; converting the pages of a volume kept in the other
// order is the page cache's business. An iterator belongs to one thread at
// a time.
#pragma once

#include <cstdint>

#include "zkernel/storage/cache/page_header.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class FormulaWithPredicate;

class I_FileIterator : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 653;

  // Same class, kind and file, at the same position.
  virtual smart_ptr<I_FileIterator> Clone() const = 0;
  // A cached iterator leaves its current page; others do nothing.
  virtual void ReleasePage() = 0;
  virtual smart_ptr<I_File> get_File() const = 0;
  virtual uint64_t get_Position() const = 0;
  virtual void put_Position(uint64_t position) = 0;
  virtual bool get_IsEOF() const = 0;
  virtual void MoveToStart() = 0;
  virtual void MoveToEnd() = 0;
  virtual void MoveBackward(uint64_t count) = 0;
  virtual void MoveForward(uint64_t count) = 0;
  // Writes what the iterator holds back to the file.
  virtual void Flush() = 0;
  // Returns `count`: bytes past the end read as zeros, and the position
  // moves by `count` all the same.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // Read from `position`: one call where a column's item is read at a time.
  virtual uint32_t ReadAt(uint64_t position, void* buffer, uint32_t count) {
    put_Position(position);
    return Read(buffer, count);
  }
  // Lengthens the file when the position passes its end.
  virtual uint32_t Write(void const* buffer, uint32_t count) = 0;
  // Write at `position`: one call where a column's item is written at a time.
  virtual uint32_t WriteAt(uint64_t position, void const* buffer, uint32_t count) = 0;
  virtual void Write_char(char value) = 0;
  virtual void Write_uchar(uint8_t value) = 0;
  virtual void Write_short(int16_t value) = 0;
  virtual void Write_ushort(uint16_t value) = 0;
  virtual void Write_long(int32_t value) = 0;
  virtual void Write_ulong(uint32_t value) = 0;
  virtual void Write_llong(int64_t value) = 0;
  virtual void Write_ullong(uint64_t value) = 0;
  virtual void Write_float(float value) = 0;
  virtual void Write_double(double value) = 0;
  virtual void Write_Block24(void const* record) = 0;
  // The current page; the view pins it until UnlockPage.
  virtual PageView LockPage(EZAccessType access) = 0;
  virtual void UnlockPage(PageView& view) = 0;
  // The whole page under the position as the cache holds it, for reading
  // only: pinned while the view lives, never a copy. Empty where the
  // iterator keeps no pages of a cache, or may not read; the caller then
  // copies the bytes out. Whoever changes the page goes through Write (or
  // LockPage for writing), which journals its old bytes first, so a view
  // sees every change made since it was taken and never makes one.
  virtual PageView ViewPage() = 0;
  // ViewPage at `position`, where the position moves first.
  virtual PageView ViewPageAt(uint64_t position) {
    put_Position(position);
    return ViewPage();
  }
  virtual bool get_CanRead() const = 0;
  virtual bool get_CanWrite() const = 0;
  // The file was cut to `length`: drops what lies past it.
  virtual void OnTruncate(uint64_t length) = 0;
  virtual bool IsEqual(I_FileIterator const* other) const = 0;
  virtual bool IsLess(I_FileIterator const* other) const = 0;
  virtual bool IsLessOrEqual(I_FileIterator const* other) const = 0;
  // The file as an array of fixed-size items, item n (from 1) at offset
  // (n - 1) * itemSize: adds to the formula's result the records from
  // `firstRecord` on that are in `candidates` (every record when null) and
  // whose item the formula's predicate accepts, in ascending order.
  virtual void ScanForward(FormulaWithPredicate& formula, ID_TYPE firstRecord, I_Set const* candidates,
                           uint32_t itemSize) = 0;
};

}  // namespace tqr
