// libFuzzer target: see index_file_fuzz_entry.h.
#include "fuzz/indexes/index_file_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzIndexFile(data, size) != 0) __builtin_trap();
  return 0;
}
