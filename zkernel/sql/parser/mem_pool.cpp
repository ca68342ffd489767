#include "zkernel/sql/parser/mem_pool.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace tqr::zsql {

MemPool::MemPool(MemPool&& other) noexcept
    : mHead(std::exchange(other.mHead, nullptr)),
      mCursor(std::exchange(other.mCursor, nullptr)),
      mLimit(std::exchange(other.mLimit, nullptr)),
      mBlockCount(std::exchange(other.mBlockCount, 0)) {}

MemPool& MemPool::operator=(MemPool&& other) noexcept {
  if (this != &other) {
    Reset(true);
    mHead = std::exchange(other.mHead, nullptr);
    mCursor = std::exchange(other.mCursor, nullptr);
    mLimit = std::exchange(other.mLimit, nullptr);
    mBlockCount = std::exchange(other.mBlockCount, 0);
  }
  return *this;
}

MemPool::Block* MemPool::NewBlock(std::size_t capacity) {
  auto* block = static_cast<Block*>(std::malloc(kHeader + capacity));
  if (!block) throw std::bad_alloc();
  block->next = nullptr;
  block->size = capacity;
  return block;
}

void MemPool::Serve(Block* block, std::size_t used) {
  mHead = block;
  char* space = block ? reinterpret_cast<char*>(block) + kHeader : nullptr;
  mCursor = space ? space + used : nullptr;
  mLimit = space ? space + block->size : nullptr;
}

void* MemPool::AllocateInNewBlock(std::size_t size) {
  if (size > SIZE_MAX - 2 * kAlign - kHeader) throw std::bad_alloc();
  const std::size_t capacity = size > kBlockSize ? size : kBlockSize;
  Block* block = NewBlock(capacity);
  ++mBlockCount;
  // An oversized block goes behind the current one so the current one
  // keeps serving small records.
  if (mHead && capacity > kBlockSize) {
    block->next = mHead->next;
    mHead->next = block;
    return reinterpret_cast<char*>(block) + kHeader;
  }
  block->next = mHead;
  Serve(block, size);
  return reinterpret_cast<char*>(block) + kHeader;
}

void MemPool::Reset(bool freeAll) {
  std::size_t total = 0;
  Block* largest = nullptr;
  for (Block* b = mHead; b; b = b->next) {
    total += b->size;
    if (!largest || b->size > largest->size) largest = b;
  }
  const std::size_t keep = total < kKeepLimit ? total : kKeepLimit;
  Block* kept = freeAll ? nullptr : largest;
  for (Block* b = mHead; b;) {
    Block* next = b->next;
    if (b != kept) std::free(b);
    b = next;
  }
  Serve(nullptr, 0);
  mBlockCount = 0;
  if (!kept) return;
  // The next text is likely as large as this one: one block that holds it
  // all, allocated once and then reused.
  if (kept->size < keep) {
    std::free(kept);
    kept = static_cast<Block*>(std::malloc(kHeader + keep));
    if (!kept) return;  // the next text starts without a block, as after Reset(true)
    kept->size = keep;
  }
  kept->next = nullptr;
  Serve(kept, 0);
  mBlockCount = 1;
}

}  // namespace tqr::zsql
