// Submission of work to the process-wide pool, and memory fills and copies
// that large areas split over it. Without an installed pool, zasync raises
// the internal error ERR_INTERNAL_ERROR and queues nothing; the memory operations then
// work on the calling thread.
#pragma once

#include <cstring>
#include <future>
#include <type_traits>
#include <utility>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace tqr {

template <typename F, typename... Args>
auto zasync(F&& f, Args&&... args) -> std::future<std::invoke_result_t<F, Args...>> {
  if (gpThreadPool == nullptr)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::zasync", __LINE__,
                       "You must call ZarquineInit/ZarquineInitC before.");
  return gpThreadPool->push(std::forward<F>(f), std::forward<Args>(args)...);
}

// Areas of this many bytes are the pieces of the parallel fill and copy.
inline constexpr unsigned kParallelMemoryPiece = 10000000;

namespace details {
// Split into pieces of kParallelMemoryPiece bytes, each submitted through
// zasync and waited for in order; an error of a piece reaches the caller.
void memset_mt(void* destination, int value, unsigned size);
void memcpy_mt(void* destination, const void* source, unsigned size);
}  // namespace details

inline void memset_mt(void* destination, int value, unsigned size) {
  if (gpThreadPool != nullptr && size > kParallelMemoryPiece)
    details::memset_mt(destination, value, size);
  else
    std::memset(destination, value, size);
}

inline void memcpy_mt(void* destination, const void* source, unsigned size) {
  if (gpThreadPool != nullptr && size >= kParallelMemoryPiece)
    details::memcpy_mt(destination, source, size);
  else
    std::memcpy(destination, source, size);
}

}  // namespace tqr
