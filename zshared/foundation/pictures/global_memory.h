// Movable memory blocks as DIBs travel in: a handle that is locked to reach
// its bytes. Here a block never moves; its header carries a tag, so that a
// handle of another kind (or a freed block) is refused rather than used.
#pragma once

#include <cstddef>

namespace tqr {

using HGLOBAL = void*;

inline constexpr unsigned GMEM_MOVEABLE = 0x0002;
inline constexpr unsigned GMEM_ZEROINIT = 0x0040;

// A new block of `size` bytes (zeroed with GMEM_ZEROINIT), or null.
HGLOBAL GlobalAlloc(unsigned flags, size_t size);
// The block's bytes, or null for a null or foreign handle.
void* GlobalLock(HGLOBAL block);
// True while the block stays locked by another caller.
bool GlobalUnlock(HGLOBAL block);
// The block's size; 0 for a null or foreign handle.
size_t GlobalSize(HGLOBAL block);
// Frees the block; returns null on success, the handle when it was refused.
HGLOBAL GlobalFree(HGLOBAL block);

}  // namespace tqr
