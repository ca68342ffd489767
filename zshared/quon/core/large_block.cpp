#include "zshared/quon/core/large_block.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zshared/quon/core/leak_roots.h"
#include "zshared/quon/core/spinlock.h"

namespace quon::internal {

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

std::size_t mapped_size(std::size_t bytes) noexcept {
  return (bytes + huge_page - 1) & ~(huge_page - 1);
}

bool mapped(std::size_t bytes) noexcept {
  return bytes >= large_block_min;
}

// The leak checker looks for pointers in the blocks that are handed out, and
// not in the kept ones, whose stale contents would hide leaks.
void handed_out(void* block, std::size_t size) noexcept {
  add_leak_root(block, size);
}

void taken_back(void* block, std::size_t size) noexcept {
  remove_leak_root(block, size);
}

// Released mappings kept for the next blocks of the same size, so that a
// container filled again and again reuses pages that are already backed
// instead of faulting in fresh ones. Oldest first; at most kept_bytes.
constexpr std::size_t kept_bytes = std::size_t(128) << 20;
constexpr unsigned kept_blocks = 32;

struct kept_block {
  void* block;
  std::size_t size;
};

struct block_cache {
  spinlock lock;
  std::array<kept_block, kept_blocks> blocks{};
  unsigned count = 0;
  std::size_t bytes = 0;

  void* take(std::size_t size) noexcept {
    lock.lock();
    void* found = nullptr;
    for (unsigned i = count; i-- > 0;)
      if (blocks[i].size == size) {
        found = blocks[i].block;
        bytes -= size;
        for (unsigned k = i + 1; k < count; ++k) blocks[k - 1] = blocks[k];
        --count;
        break;
      }
    lock.unlock();
    return found;
  }

  // Keeps the mapping; the ones that no longer fit are handed back to the
  // system after the lock is released.
  void keep(void* block, std::size_t size) noexcept {
    std::array<kept_block, kept_blocks + 1> dropped;
    unsigned dropped_count = 0;
    if (size > kept_bytes) {
      dropped[dropped_count++] = {block, size};
    } else {
      lock.lock();
      unsigned evict = 0;
      std::size_t left = bytes;
      while (evict < count && (left + size > kept_bytes || count - evict == kept_blocks)) {
        left -= blocks[evict].size;
        dropped[dropped_count++] = blocks[evict++];
      }
      for (unsigned k = evict; k < count; ++k) blocks[k - evict] = blocks[k];
      count -= evict;
      blocks[count++] = {block, size};
      bytes = left + size;
      lock.unlock();
    }
    for (unsigned i = 0; i < dropped_count; ++i) munmap(dropped[i].block, dropped[i].size);
  }
};

constinit block_cache g_cache;

// A mapping of whole huge pages on a huge-page boundary: the unaligned head
// and tail of a larger mapping are given back.
void* map_block(std::size_t bytes) {
  std::size_t size = mapped_size(bytes);
  if (void* kept = g_cache.take(size)) {
    handed_out(kept, size);
    return kept;
  }
  void* p = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(p);
  uintptr_t base = (start + huge_page - 1) & ~(huge_page - 1);
  if (base > start) munmap(p, base - start);
  uintptr_t tail = base + size;
  uintptr_t end = start + size + huge_page;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  madvise(reinterpret_cast<void*>(base), size, MADV_HUGEPAGE);
  handed_out(reinterpret_cast<void*>(base), size);
  return reinterpret_cast<void*>(base);
}

}  // namespace

void* block_allocate(std::size_t bytes) {
  if (mapped(bytes)) return map_block(bytes);
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* block_resize(void* block, std::size_t old_bytes, std::size_t new_bytes) {
  if (!block) return block_allocate(new_bytes);
  if (!mapped(old_bytes) && !mapped(new_bytes)) {
    void* p = std::realloc(block, new_bytes ? new_bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  if (mapped(old_bytes) && mapped(new_bytes) && mapped_size(old_bytes) == mapped_size(new_bytes))
    return block;
  void* p = block_allocate(new_bytes);
  std::memcpy(p, block, old_bytes < new_bytes ? old_bytes : new_bytes);
  block_free(block, old_bytes);
  return p;
}

void block_free(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (mapped(bytes)) {
    taken_back(block, mapped_size(bytes));
    g_cache.keep(block, mapped_size(bytes));
  } else {
    std::free(block);
  }
}

}  // namespace quon::internal
