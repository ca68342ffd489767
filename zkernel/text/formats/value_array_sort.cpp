#include "zkernel/text/formats/value_array_sort.h"

#include <cstddef>
#include <utility>

#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

// Sifts element i down the max-heap a[0..end].
void SiftDown(I_Value** a, size_t i, size_t end) {
  for (;;) {
    size_t child = 2 * i + 1;
    if (child > end) return;
    if (child + 1 <= end && a[child]->Compare(*a[child + 1], NatureCompare) < 0) ++child;
    if (a[i]->Compare(*a[child], NatureCompare) >= 0) return;
    std::swap(a[i], a[child]);
    i = child;
  }
}

}  // namespace

void QuickSort(I_Value** first, I_Value** last) {
  StGlobalEngineLock lock;
  if (first == nullptr || last == nullptr || last <= first) return;
  size_t const n = static_cast<size_t>(last - first);
  for (size_t i = (n + 1) / 2; i-- > 0;) SiftDown(first, i, n);
  for (size_t end = n; end > 0; --end) {
    std::swap(first[0], first[end]);
    if (end > 1) SiftDown(first, 0, end - 1);
  }
}

uint32_t BinarySearch(I_Value** first, I_Value** last, I_Value const* value) {
  StGlobalEngineLock lock;
  if (first == nullptr || last == nullptr || value == nullptr || last < first) return 0;
  size_t lo = 0;
  size_t hi = static_cast<size_t>(last - first);
  while (lo < hi) {
    size_t const mid = lo + (hi - lo) / 2;
    int const c = value->Compare(*first[mid], NatureCompare);
    if (c == 0) return static_cast<uint32_t>(mid + 1);
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return value->Compare(*first[lo], NatureCompare) == 0 ? static_cast<uint32_t>(lo + 1) : 0;
}

}  // namespace tqr
