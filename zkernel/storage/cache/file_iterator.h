// The common part of the iterators over an I_File: the file, the position,
// the typed writes as byte writes, and the column scan. The file iterator
// factory chooses the kind by the file: a file with a cached aspect works in
// the page cache's pages, an in-memory file goes straight to its pages, any
// other file through a private page buffer.
#pragma once

#include <cstdint>

#include "zkernel/storage/cache/i_file_iterator.h"

namespace tqr {

class FileIterator_imp : public UnknownImpl<I_FileIterator> {
 public:
  explicit FileIterator_imp(smart_ptr<I_File> file) : mFile(std::move(file)) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_File> get_File() const override { return mFile; }
  uint64_t get_Position() const override { return mPosition; }
  void put_Position(uint64_t position) override { mPosition = position; }
  bool get_IsEOF() const override { return mPosition == mFile->get_Length(); }
  void MoveToStart() override { put_Position(0); }
  void MoveToEnd() override { put_Position(mFile->get_Length()); }
  void MoveBackward(uint64_t count) override { put_Position(mPosition - count); }
  void MoveForward(uint64_t count) override { put_Position(mPosition + count); }
  void ReleasePage() override {}
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(void const* buffer, uint32_t count) override;
  uint32_t WriteAt(uint64_t position, void const* buffer, uint32_t count) override;
  void Write_char(char value) override { Write(&value, 1); }
  void Write_uchar(uint8_t value) override { Write(&value, 1); }
  void Write_short(int16_t value) override { Write(&value, 2); }
  void Write_ushort(uint16_t value) override { Write(&value, 2); }
  void Write_long(int32_t value) override { Write(&value, 4); }
  void Write_ulong(uint32_t value) override { Write(&value, 4); }
  void Write_llong(int64_t value) override { Write(&value, 8); }
  void Write_ullong(uint64_t value) override { Write(&value, 8); }
  void Write_float(float value) override { Write(&value, 4); }
  void Write_double(double value) override { Write(&value, 8); }
  void Write_Block24(void const* record) override { Write(record, 24); }
  void Flush() override { mFile->Flush(); }
  PageView LockPage(EZAccessType access) override;
  void UnlockPage(PageView& view) override { view = PageView(); }
  PageView ViewPage() override { return PageView(); }
  bool get_CanRead() const override { return true; }
  bool get_CanWrite() const override { return true; }
  void OnTruncate(uint64_t) override {}
  bool IsEqual(I_FileIterator const* other) const override { return mPosition == other->get_Position(); }
  bool IsLess(I_FileIterator const* other) const override { return mPosition < other->get_Position(); }
  bool IsLessOrEqual(I_FileIterator const* other) const override {
    return mPosition <= other->get_Position();
  }
  void ScanForward(FormulaWithPredicate& formula, ID_TYPE firstRecord, I_Set const* candidates,
                   uint32_t itemSize) override;

 protected:
  smart_ptr<I_File> mFile;
  uint64_t mPosition = 0;
};

// The scan of ScanForward over any iterator: the items are copied out in
// chunks of whole items (512 KiB at most), so items that cross a page end
// are read whole. In parallel each chunk goes to a task on the kernel's pool
// and the results are added in file order.
void ScanItems(I_FileIterator& iterator, FormulaWithPredicate& formula, ID_TYPE firstRecord,
               I_Set const* candidates, uint32_t itemSize, bool parallel);

// Whether a predicate may run on the pool's threads.
bool CanScanInParallel(FormulaWithPredicate const& formula);

}  // namespace tqr
