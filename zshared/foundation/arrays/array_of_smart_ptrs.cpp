#include "zshared/foundation/arrays/array_of_smart_ptrs.h"

#include <cstdlib>
#include <cstring>

namespace tqr {

// Out of line, so that no caller sees a first block's old size as zero: a
// compiler makes a calloc of a fresh block's malloc and memset, and calloc
// passes by the heap's per-thread cache, which serves these small blocks in
// a fraction of the time.
void* ResizeSlotBlock(void* block, std::size_t oldBytes, std::size_t newBytes) {
  void* resized = std::realloc(block, newBytes);
  if (resized != nullptr) std::memset(static_cast<char*>(resized) + oldBytes, 0, newBytes - oldBytes);
  return resized;
}

}  // namespace tqr
