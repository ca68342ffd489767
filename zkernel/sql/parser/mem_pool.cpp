#include "zkernel/sql/parser/mem_pool.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace tqr::zsql {

MemPool::MemPool(MemPool&& other) noexcept
    : mHead(std::exchange(other.mHead, nullptr)),
      mUsed(std::exchange(other.mUsed, 0)),
      mBlockCount(std::exchange(other.mBlockCount, 0)) {}

MemPool& MemPool::operator=(MemPool&& other) noexcept {
  if (this != &other) {
    Reset(true);
    mHead = std::exchange(other.mHead, nullptr);
    mUsed = std::exchange(other.mUsed, 0);
    mBlockCount = std::exchange(other.mBlockCount, 0);
  }
  return *this;
}

void* MemPool::Allocate(std::size_t size) {
  constexpr std::size_t align = alignof(std::max_align_t);
  if (size > SIZE_MAX - 2 * align - kHeader) throw std::bad_alloc();
  size = (size + align - 1) & ~(align - 1);
  if (!mHead || mHead->size - mUsed < size) {
    std::size_t capacity = size > kBlockSize ? size : kBlockSize;
    auto* block = static_cast<Block*>(std::malloc(kHeader + capacity));
    if (!block) throw std::bad_alloc();
    block->size = capacity;
    // An oversized block goes behind the current one so the current one
    // keeps serving small records.
    if (mHead && capacity > kBlockSize) {
      block->next = mHead->next;
      mHead->next = block;
      ++mBlockCount;
      return reinterpret_cast<char*>(block) + kHeader;
    }
    block->next = mHead;
    mHead = block;
    mUsed = 0;
    ++mBlockCount;
  }
  void* p = reinterpret_cast<char*>(mHead) + kHeader + mUsed;
  mUsed += size;
  return p;
}

void MemPool::Reset(bool freeAll) {
  Block* keep = freeAll ? nullptr : mHead;
  Block* b = keep ? keep->next : mHead;
  while (b) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
  mHead = keep;
  if (keep) keep->next = nullptr;
  mUsed = 0;
  mBlockCount = keep ? 1 : 0;
}

}  // namespace tqr::zsql
