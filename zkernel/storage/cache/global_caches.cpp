#include "zkernel/storage/cache/global_caches.h"

#include <array>
#include <cstddef>
#include <memory>

#include "zkernel/storage/cache/cache.h"

namespace tqr {
namespace {

// Indexed by GlobalCacheKind - 1. Only the kernel start and stop change it,
// and they run under the start lock.
std::array<std::unique_ptr<Cache>, 4> gCaches;

std::size_t SlotOf(GlobalCacheKind kind) {
  return static_cast<std::size_t>(kind) - 1;
}

}  // namespace

GlobalCacheSizes ComputeGlobalCacheSizes(uint32_t requested) {
  GlobalCacheSizes sizes;
  sizes.mData = requested < kMinDataCacheSize ? kMinDataCacheSize : requested;
  sizes.mTable = kTableCacheSize;
  sizes.mMap = kMapCacheSize;
  sizes.mTemporary = sizes.mData / 4;
  return sizes;
}

void CreateGlobalCaches(GlobalCacheSizes const& sizes) {
  // Built aside and published together, so that a failed allocation leaves
  // the kernel without caches rather than with some of them.
  std::array<std::unique_ptr<Cache>, 4> made;
  made[0] = std::make_unique<Cache>(sizes.mData, kCachePageSize, Cache::kDataCache);
  made[1] = std::make_unique<Cache>(sizes.mTable, kCachePageSize, Cache::kTableCache);
  made[2] = std::make_unique<Cache>(sizes.mMap, kCachePageSize, Cache::kMapCache);
  made[3] = std::make_unique<Cache>(sizes.mTemporary, kCachePageSize, Cache::kTemporaryCache);
  gCaches = std::move(made);
}

void DestroyGlobalCaches() {
  for (std::size_t i = gCaches.size(); i-- > 0;) gCaches[i].reset();
}

uint32_t GetGlobalCacheByteSize(GlobalCacheKind kind) {
  Cache const* cache = gCaches[SlotOf(kind)].get();
  return cache ? cache->get_ByteSize() : 0;
}

Cache* GetGlobalCache(GlobalCacheKind kind) {
  return gCaches[SlotOf(kind)].get();
}

}  // namespace tqr
