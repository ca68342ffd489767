// libFuzzer target: see index_kinds_fuzz_entry.h.
#include "fuzz/indexes/index_kinds_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzIndexKinds(data, size) != 0) __builtin_trap();
  return 0;
}
