// Size-class pools for object blocks. Blocks up to the largest class come from
// one reserved address range, carved into spans that each serve one class;
// a freed block goes back to its class for the next object and is never given
// back to the system. Larger blocks, and every block once the range is spent,
// come from the normal allocator.
//
// Each thread keeps chains of free blocks per class in front of the shared
// lists, so creating and releasing an object takes no lock. A block belongs to
// its class, not to the thread that took it: any thread may free it. A thread
// that ends hands its chains back to the shared lists.
//
// Built with AddressSanitizer, free blocks are poisoned and wait in a short
// per-thread quarantine before reuse, so that a use after free is reported,
// and the pool's range is a root region of the leak checker. Setting
// ZARQUINE_OBJECT_POOL=off in the environment sends every block to the normal
// allocator, where the leak checker sees each object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quon::internal {

class object_pool {
 public:
  // Every block starts a cache line: the header groups each need one.
  static constexpr std::size_t alignment = 64;
  static constexpr std::size_t largest_class = 4096;

  // A block of at least `size` bytes, aligned to `alignment`; null on
  // exhaustion.
  static void* allocate(std::size_t size) noexcept;
  // Takes back a block of allocate(), on any thread; null is ignored.
  static void deallocate(void* block) noexcept;

  // The bytes of the block that serves `size`: the size of its class, or
  // beyond the largest class `size` rounded up to the alignment.
  static std::size_t block_size(std::size_t size) noexcept;
  // Whether the block lies in the pool's range rather than the normal
  // allocator's.
  static bool owns(void const* block) noexcept;

  // Blocks allocated by the calling thread so far, and the bytes of those
  // that came from the pool.
  static uint64_t thread_allocations() noexcept;
  static uint64_t thread_pooled_bytes() noexcept;
};

}  // namespace quon::internal
