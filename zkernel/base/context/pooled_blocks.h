// PooledBlocks: a base that gives a class the object pool's blocks in place
// of the general heap. A statement makes and drops hundreds of small objects
// of a few kinds (strings, syntax nodes, tokens, its result table); the heap's
// per-thread cache holds only a few blocks per size, so most of them went
// through its slower shared lists. The pool keeps many per size and thread.
//
// A class derives from it (a derived class of any size is served too: the
// pool picks the block by the size asked for) and is then made one object at
// a time; arrays of it still come from the heap. A kernel built with
// AddressSanitizer takes the blocks from the heap as well, so that the leak
// checker sees every object and its buffers.
#pragma once

#include <cstddef>

namespace tqr {

struct PooledBlocks {
  // Out of line: the choice between pool and heap is the library's, made
  // once, whatever the flags of the code that makes or drops an object.
  static void* operator new(std::size_t size);
  static void operator delete(void* block) noexcept;
};

// A class of a lower layer, which cannot derive from PooledBlocks itself,
// made from the pool: the arrays of nodes that every statement makes and drops
// with its tree. Its destructor must be virtual when it is dropped through its
// base, so that the pool takes the block back.
template <class T>
struct Pooled final : T, PooledBlocks {
  using T::T;
  using PooledBlocks::operator new;
  using PooledBlocks::operator delete;
};

// The standard allocator's face of the pool: a container that every
// statement fills and drops, or std::allocate_shared's one block of an
// object and its counts.
template <class T>
struct PooledAllocator {
  using value_type = T;
  PooledAllocator() = default;
  template <class U>
  PooledAllocator(PooledAllocator<U> const&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t count) { return static_cast<T*>(PooledBlocks::operator new(count * sizeof(T))); }
  void deallocate(T* block, std::size_t) noexcept { PooledBlocks::operator delete(block); }
  friend bool operator==(PooledAllocator const&, PooledAllocator const&) { return true; }
};

}  // namespace tqr
