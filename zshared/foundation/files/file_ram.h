// A file held in memory, in zero-filled pages of 4096 bytes, below 4 GiB.
// The file keeps its true length across Close and Open. sTotalSize counts
// the bytes of all pages of all memory files.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/foundation/files/file.h"

namespace tqr {

class File_RAM : public File {
 public:
  static constexpr uint32_t kPageSize = 4096;
  // Thrown when a read reaches a page that does not exist.
  static constexpr uint32_t ERR_RAM_FILE_EOF = static_cast<uint32_t>(-39);

  File_RAM() = default;
  ~File_RAM() override;

  bool get_Exists() const override;
  // get_Exists without the engine lock.
  bool ExistsOnDisk() const { return !mPages.empty(); }
  bool get_IsOpen() const override;
  bool get_IsOpenExternally() const override { return false; }
  bool get_IsReadOnly() const override { return false; }
  // A memory file cannot be made read-only: xFeatureError ERR_FEATURE_NOT_SUPPORTED.
  void put_IsReadOnly(bool readOnly) override;
  void Flush() override {}

  // The page holding the position, or null past the pages.
  uint8_t* GetPageDataFromPos(uint64_t position) const;

  static uint32_t get_TotalSize() { return sTotalSize; }

 protected:
  void DoClose() override { mOpen = 0; }
  void DoCreate() override;
  void DoOpen() override { mOpen = 1; }
  void DoPutLength(uint64_t length) override;
  uint64_t DoGetLengthOfClosed() override { return 0; }
  uint64_t DoGetLengthOfOpened() override { return mTrueLength; }
  void DoThrowOut() override;
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override;
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override;

 private:
  void ResizePages(uint64_t pageCount);
  void CheckRange(uint64_t end) const;

  static std::atomic<uint32_t> sTotalSize;

  std::vector<std::unique_ptr<uint8_t[]>> mPages;
  uint64_t mTrueLength = 0;
  uint8_t mOpen = 0;
};

}  // namespace tqr
