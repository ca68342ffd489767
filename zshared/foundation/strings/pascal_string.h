// Length-prefixed strings: the first byte holds the length (at most 255).
#pragma once

namespace tqr {

// Copies up to min(max, 255) characters of src to dst[1..] and stores the
// count in dst[0]; nothing happens when either pointer is null.
void c2pstrcpy(const char* src, unsigned char* dst, unsigned short max);

// Copies min(src[0], size) characters from src[1..] to dst and terminates it
// (dst needs size + 1 bytes).
void p2cstrcpy(const unsigned char* src, char* dst, unsigned short size);

}  // namespace tqr
