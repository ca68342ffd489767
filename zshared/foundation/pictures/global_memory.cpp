#include "zshared/foundation/pictures/global_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tqr {

namespace {

constexpr uint64_t kTag = 0x5A51474C4F42414CULL;

struct alignas(16) BlockHeader {
  uint64_t tag;
  size_t size;
  std::atomic<int> locks;
};

BlockHeader* HeaderOf(HGLOBAL block) {
  if (!block) return nullptr;
  auto* h = static_cast<BlockHeader*>(block);
  return h->tag == kTag ? h : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(unsigned flags, size_t size) {
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void* raw = std::malloc(sizeof(BlockHeader) + size);
  if (!raw) return nullptr;
  auto* h = new (raw) BlockHeader{kTag, size, {0}};
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<void*>(h + 1), 0, size);
  return h;
}

void* GlobalLock(HGLOBAL block) {
  BlockHeader* h = HeaderOf(block);
  if (!h) return nullptr;
  h->locks.fetch_add(1);
  return h + 1;
}

bool GlobalUnlock(HGLOBAL block) {
  BlockHeader* h = HeaderOf(block);
  if (!h) return false;
  int expected = h->locks.load();
  while (expected > 0 && !h->locks.compare_exchange_weak(expected, expected - 1)) {
  }
  return expected > 1;
}

size_t GlobalSize(HGLOBAL block) {
  BlockHeader* h = HeaderOf(block);
  return h ? h->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  BlockHeader* h = HeaderOf(block);
  if (!h) return block;
  h->tag = 0;
  h->~BlockHeader();
  std::free(h);
  return nullptr;
}

}  // namespace tqr
