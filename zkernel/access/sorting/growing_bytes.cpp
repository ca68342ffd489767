#include "zkernel/access/sorting/growing_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace tqr {

namespace {

uint64_t WholePages(uint64_t bytes) {
  static uint64_t const page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

void GrowingBytes::Grow(uint64_t bytes) {
  if (bytes <= mSize) return;
  if (bytes < kMappedFrom) {
    void* grown = std::realloc(mData, bytes);
    if (!grown) throw std::bad_alloc();
    mData = static_cast<uint8_t*>(grown);
    mSize = bytes;
    return;
  }
  uint64_t const mapped = WholePages(bytes);
  if (mMapped) {
    void* grown = ::mremap(mData, mSize, mapped, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    mData = static_cast<uint8_t*>(grown);
    mSize = mapped;
    return;
  }
  void* fresh = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (fresh == MAP_FAILED) throw std::bad_alloc();
  if (mSize != 0) std::memcpy(fresh, mData, mSize);
  std::free(mData);
  mData = static_cast<uint8_t*>(fresh);
  mSize = mapped;
  mMapped = true;
}

void GrowingBytes::Release() {
  if (mMapped)
    ::munmap(mData, mSize);
  else
    std::free(mData);
  mData = nullptr;
  mSize = 0;
  mMapped = false;
}

}  // namespace tqr
