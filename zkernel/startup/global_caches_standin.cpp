// STAND-IN, to be replaced when the page cache joins the kernel: this file
// keeps only the sizes the four caches would have. Its replacement makes
// `new Cache(size, kCachePageSize, type)` in CreateGlobalCaches, deletes them
// in DestroyGlobalCaches and answers get_ByteSize of each; the start and stop
// call nothing else of the caches.
#include <array>
#include <cstddef>
#include <cstdint>

#include "zkernel/startup/global_caches.h"

namespace tqr {
namespace {

// Byte sizes as the cache rounds them: whole pages, plus one page; 0 = none.
std::array<uint32_t, 4> gStandInByteSizes{};

uint32_t RoundedAsTheCacheDoes(uint32_t size) {
  return size / kCachePageSize * kCachePageSize + kCachePageSize;
}

}  // namespace

void CreateGlobalCaches(GlobalCacheSizes const& sizes) {
  gStandInByteSizes = {RoundedAsTheCacheDoes(sizes.mData), RoundedAsTheCacheDoes(sizes.mTable),
                       RoundedAsTheCacheDoes(sizes.mMap), RoundedAsTheCacheDoes(sizes.mTemporary)};
}

void DestroyGlobalCaches() {
  for (int i = 3; i >= 0; --i) gStandInByteSizes[static_cast<std::size_t>(i)] = 0;
}

uint32_t GetGlobalCacheByteSize(GlobalCacheKind kind) {
  return gStandInByteSizes[static_cast<std::size_t>(kind) - 1];
}

Cache* GetGlobalCache(GlobalCacheKind) {
  return nullptr;
}

}  // namespace tqr
