#include "zshared/foundation/files/file_ram.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

constexpr uint64_t kMaxLength = uint64_t(1) << 32;

uint64_t PagesFor(uint64_t length) {
  return (length + File_RAM::kPageSize - 1) / File_RAM::kPageSize;
}

}  // namespace

std::atomic<uint32_t> File_RAM::sTotalSize{0};

File_RAM::~File_RAM() {
  ResizePages(0);
}

bool File_RAM::get_Exists() const {
  StGlobalEngineLock lock;
  return !mPages.empty();
}

bool File_RAM::get_IsOpen() const {
  StGlobalEngineLock lock;
  return mOpen != 0;
}

void File_RAM::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Read-only access for RAM file");
}

uint8_t* File_RAM::GetPageDataFromPos(uint64_t position) const {
  uint64_t page = position / kPageSize;
  return page < mPages.size() ? mPages[page].get() : nullptr;
}

void File_RAM::ResizePages(uint64_t pageCount) {
  while (mPages.size() > pageCount) {
    mPages.pop_back();
    sTotalSize -= kPageSize;
  }
  while (mPages.size() < pageCount) {
    mPages.push_back(std::make_unique<uint8_t[]>(kPageSize));
    sTotalSize += kPageSize;
  }
}

// Positions stay below 4 GiB: a larger one would ask for millions of pages.
void File_RAM::CheckRange(uint64_t end) const {
  if (end > kMaxLength) throw xOSFileError(ERR_RAM_FILE_EOF);
}

void File_RAM::DoCreate() {
  ResizePages(1);
  mTrueLength = 0;
  mOpen = 1;
}

void File_RAM::DoPutLength(uint64_t length) {
  CheckRange(length);
  ResizePages(PagesFor(length));
  // A file that grows again must read zeros where it was cut, not old bytes.
  if (length < mTrueLength && length % kPageSize != 0)
    std::memset(mPages.back().get() + length % kPageSize, 0, kPageSize - length % kPageSize);
  mTrueLength = length;
}

void File_RAM::DoThrowOut() {
  ResizePages(0);
  mTrueLength = 0;
}

uint32_t File_RAM::DoWrite(const void* buffer, uint64_t position, uint32_t count) {
  CheckRange(position + count);
  if (mPages.size() < PagesFor(position + count)) ResizePages(PagesFor(position + count));
  auto* in = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    uint64_t at = position + done;
    uint32_t offset = static_cast<uint32_t>(at % kPageSize);
    uint32_t chunk = std::min<uint32_t>(count - done, kPageSize - offset);
    std::memcpy(mPages[at / kPageSize].get() + offset, in + done, chunk);
    done += chunk;
  }
  mTrueLength = std::max(mTrueLength, position + count);
  return count;
}

uint32_t File_RAM::DoRead(void* buffer, uint64_t position, uint32_t count) {
  if (count == 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    uint64_t at = position + done;
    if (at / kPageSize >= mPages.size()) throw xOSFileError(ERR_RAM_FILE_EOF);
    uint32_t offset = static_cast<uint32_t>(at % kPageSize);
    uint32_t chunk = std::min<uint32_t>(count - done, kPageSize - offset);
    std::memcpy(out + done, mPages[at / kPageSize].get() + offset, chunk);
    done += chunk;
  }
  return done;
}

}  // namespace tqr
