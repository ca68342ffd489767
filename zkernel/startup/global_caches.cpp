#include "zkernel/startup/global_caches.h"

namespace tqr {

GlobalCacheSizes ComputeGlobalCacheSizes(uint32_t requested) {
  GlobalCacheSizes sizes;
  sizes.mData = requested < kMinDataCacheSize ? kMinDataCacheSize : requested;
  sizes.mTable = kTableCacheSize;
  sizes.mMap = kMapCacheSize;
  sizes.mTemporary = sizes.mData / 4;
  return sizes;
}

}  // namespace tqr
