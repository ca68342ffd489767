// MemPool: a bump-pointer arena for the records of one scanned SQL text.
// Allocations are never freed one by one; Reset(false) keeps one block for
// the next text, Reset(true) and the destructor free everything.
//
// The kept block is the largest the last text needed, up to kKeepLimit: a
// parser that scans texts of one size again and again writes into memory it
// has touched before, instead of fresh pages that fault on first use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tqr::zsql {

class MemPool {
 public:
  static constexpr std::size_t kBlockSize = 0x40000;
  static constexpr std::size_t kKeepLimit = 0x1000000;

  MemPool() = default;
  ~MemPool() { Reset(true); }
  MemPool(const MemPool&) = delete;
  MemPool& operator=(const MemPool&) = delete;
  MemPool(MemPool&& other) noexcept;
  MemPool& operator=(MemPool&& other) noexcept;

  // Memory aligned for the records it holds (pointers and integers, no
  // wider type); throws std::bad_alloc when exhausted.
  void* Allocate(std::size_t size) {
    // At least one unit, so that no request is served without a block.
    size = size != 0 ? (size + kAlign - 1) & ~(kAlign - 1) : kAlign;
    if (size <= static_cast<std::size_t>(mLimit - mCursor)) {
      void* p = mCursor;
      mCursor += size;
      return p;
    }
    return AllocateInNewBlock(size);
  }

  template <class T, class... Args>
  T* New(Args&&... args) {
    return new (Allocate(sizeof(T))) T(static_cast<Args&&>(args)...);
  }

  void Reset(bool freeAll);
  std::uint64_t get_BlockCount() const { return mBlockCount; }

 private:
  struct Block {
    Block* next;
    std::size_t size;
  };
  static constexpr std::size_t kAlign = alignof(void*);
  static constexpr std::size_t kHeader = (sizeof(Block) + kAlign - 1) & ~(kAlign - 1);

  void* AllocateInNewBlock(std::size_t size);
  static Block* NewBlock(std::size_t capacity);

  void Serve(Block* block, std::size_t used);

  Block* mHead = nullptr;
  char* mCursor = nullptr;  // the free space of mHead, [mCursor, mLimit)
  char* mLimit = nullptr;
  std::uint64_t mBlockCount = 0;
};

}  // namespace tqr::zsql
