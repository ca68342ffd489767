#include "zkernel/catalog/user_types/run_stamp.h"

#include <atomic>

namespace tqr {

namespace {
std::atomic<uint32_t> gRunTimeStamp{0};
}  // namespace

uint32_t GetRunTimeStamp() {
  return gRunTimeStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tqr
