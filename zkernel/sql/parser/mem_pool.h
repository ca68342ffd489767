// MemPool: a bump-pointer arena for the records of one scanned SQL text.
// Allocations are never freed one by one; Reset(false) keeps the newest block
// for the next text, Reset(true) and the destructor free everything.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tqr::zsql {

class MemPool {
 public:
  static constexpr std::size_t kBlockSize = 0x40000;

  MemPool() = default;
  ~MemPool() { Reset(true); }
  MemPool(const MemPool&) = delete;
  MemPool& operator=(const MemPool&) = delete;
  MemPool(MemPool&& other) noexcept;
  MemPool& operator=(MemPool&& other) noexcept;

  // Memory aligned for any record type; throws std::bad_alloc when exhausted.
  void* Allocate(std::size_t size);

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
  static constexpr std::size_t kHeader =
      (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

  Block* mHead = nullptr;
  std::size_t mUsed = 0;  // bytes taken in mHead after its header
  std::uint64_t mBlockCount = 0;
};

}  // namespace tqr::zsql
