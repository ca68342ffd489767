#include "zshared/foundation/locks/tls_var.h"

#include <atomic>

namespace tqr {

constinit thread_local TlsFastCell gTlsFastCells[kTlsFastCellCount]
    __attribute__((tls_model("initial-exec"))) = {};

namespace {

static_assert(kTlsFastCellCount <= 32);
std::atomic<uint32_t> gTlsFastCellsTaken{0};
// Never 0, which marks a cell that this thread never wrote; a variable made
// after the count ran out keeps the heap form.
std::atomic<uint32_t> gTlsNextGeneration{1};

}  // namespace

int AcquireTlsFastCell(uint32_t* generation) {
  uint32_t const stamp = gTlsNextGeneration.fetch_add(1, std::memory_order_relaxed);
  if (stamp == 0 || stamp == UINT32_MAX) {
    gTlsNextGeneration.store(UINT32_MAX, std::memory_order_relaxed);
    return -1;
  }
  uint32_t taken = gTlsFastCellsTaken.load(std::memory_order_relaxed);
  for (;;) {
    uint32_t const open = ~taken & ((uint32_t{1} << kTlsFastCellCount) - 1);
    if (open == 0) return -1;
    int const cell = __builtin_ctz(open);
    if (gTlsFastCellsTaken.compare_exchange_weak(taken, taken | (uint32_t{1} << cell),
                                                 std::memory_order_acq_rel)) {
      *generation = stamp;
      return cell;
    }
  }
}

void ReleaseTlsFastCell(int cell) {
  gTlsFastCellsTaken.fetch_and(~(uint32_t{1} << cell), std::memory_order_acq_rel);
}

}  // namespace tqr
