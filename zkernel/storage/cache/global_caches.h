// The kernel's four shared page caches, made by the kernel start and
// destroyed by the stop. Every cache has 4096-byte pages; the start asks for
// these sizes:
//   data cache       the requested size, at least 1,048,576 bytes
//   table cache      65,536 bytes
//   map cache        22,544,384 bytes
//   temporary cache  a quarter of the data cache's request, rounded down
// The kernel counts as started exactly while the data cache exists.
#pragma once

#include <cstdint>

#include "zkernel/storage/cache/page_header.h"

namespace tqr {

class Cache;

inline constexpr uint32_t kMinDataCacheSize = 1048576;
inline constexpr uint32_t kTableCacheSize = 65536;
inline constexpr uint32_t kMapCacheSize = 22544384;

// Cache types as the cache numbers them.
enum class GlobalCacheKind : int32_t { kData = 1, kTable = 2, kMap = 3, kTemporary = 4 };

struct GlobalCacheSizes {
  uint32_t mData = 0;
  uint32_t mTable = 0;
  uint32_t mMap = 0;
  uint32_t mTemporary = 0;
};

// The sizes the start asks for when the caller asks for `requested` bytes.
GlobalCacheSizes ComputeGlobalCacheSizes(uint32_t requested);

// Makes the four caches in the order data, table, map, temporary.
void CreateGlobalCaches(GlobalCacheSizes const& sizes);
// Destroys them in the order temporary, map, table, data.
void DestroyGlobalCaches();
// The byte size of a cache as the cache rounds it; 0 when it does not exist.
uint32_t GetGlobalCacheByteSize(GlobalCacheKind kind);
// The cache of that kind, or null.
Cache* GetGlobalCache(GlobalCacheKind kind);

}  // namespace tqr
