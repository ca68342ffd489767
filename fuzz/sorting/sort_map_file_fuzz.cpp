// libFuzzer target: see sort_map_file_fuzz_entry.h.
#include "fuzz/sorting/sort_map_file_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzSortMapFile(data, size) != 0) __builtin_trap();
  return 0;
}
