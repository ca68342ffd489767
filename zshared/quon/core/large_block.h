// Heap blocks of containers that may grow large: the item arrays of vectors
// and the entry arrays and indexes of hash tables. A block of at least
// large_block_min bytes is mapped on its own, in whole huge pages where the
// system allows them, so filling a big container takes a page fault per 2 MiB
// instead of per 4 KiB. Released mappings are kept for later blocks of the same
// size, up to a bound, and handed back to the system whole beyond it. Smaller
// blocks come from the normal allocator. The caller passes the size it asked
// for to every later call; the contents of a block are not initialised.
#pragma once

#include <cstddef>

namespace quon::internal {

inline constexpr std::size_t large_block_min = std::size_t(1) << 20;

// Throw std::bad_alloc when no memory is left; a failed resize leaves the old
// block as it was.
void* block_allocate(std::size_t bytes);
void* block_resize(void* block, std::size_t old_bytes, std::size_t new_bytes);
void block_free(void* block, std::size_t bytes) noexcept;

}  // namespace quon::internal
