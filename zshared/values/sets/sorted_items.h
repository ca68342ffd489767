// Walks over the items of an array set that is known to ascend, word by word
// of the bit array that would hold them, so that the combinations of such a
// set with a bit set run over 32 ids at a time.
#pragma once

#include <bit>
#include <cstdint>

#include "zshared/values/sets/array_set.h"

namespace tqr {

// Calls f(word index, mask) for each 32-bit word of a bit array of maximum
// `max` that the items of `sorted` in 1..max fall into, ascending; the mask
// has one bit for each distinct item in that word (id index * 32 + 1 is bit 0).
template <class F>
void ForEachItemWord(const ArraySet& sorted, uint32_t max, F f) {
  const ID_TYPE* p = sorted.begin();
  const ID_TYPE* end = sorted.end();
  while (p != end && *p == 0) ++p;
  while (p != end && *p <= max) {
    uint32_t word = (*p - 1) / 32;
    uint32_t mask = 0;
    do {
      mask |= 1u << ((*p - 1) % 32);
      ++p;
    } while (p != end && *p <= max && (*p - 1) / 32 == word);
    f(word, mask);
  }
}

// Writes the ids of the bits of `mask` in word `word`, ascending; answers the
// place after the last one written.
inline ID_TYPE* WriteIds(uint32_t word, uint32_t mask, ID_TYPE* out) {
  for (ID_TYPE base = word * 32 + 1; mask != 0; mask &= mask - 1)
    *out++ = base + static_cast<ID_TYPE>(std::countr_zero(mask));
  return out;
}

// The number of 1-bits, inline on every target (std::popcount may become a
// library call).
inline uint32_t CountOnes(uint32_t x) {
  x -= (x >> 1) & 0x55555555u;
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  return (((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

}  // namespace tqr
