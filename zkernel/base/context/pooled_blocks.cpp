#include "zkernel/base/context/pooled_blocks.h"

#include <new>

#include "zshared/quon/core/object_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARQUINE_POOLED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARQUINE_POOLED_BLOCKS 0
#endif
#endif
#ifndef ZARQUINE_POOLED_BLOCKS
#define ZARQUINE_POOLED_BLOCKS 1
#endif

namespace tqr {

#if ZARQUINE_POOLED_BLOCKS

void* PooledBlocks::operator new(std::size_t size) {
  if (void* block = quon::internal::object_pool::allocate(size)) return block;
  throw std::bad_alloc();
}

void PooledBlocks::operator delete(void* block) noexcept {
  quon::internal::object_pool::deallocate(block);
}

#else

void* PooledBlocks::operator new(std::size_t size) {
  return ::operator new(size);
}

void PooledBlocks::operator delete(void* block) noexcept {
  ::operator delete(block);
}

#endif

}  // namespace tqr
