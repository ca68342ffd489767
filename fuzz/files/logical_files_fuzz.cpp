// libFuzzer target: see logical_files_fuzz_entry.h.
#include "fuzz/files/logical_files_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzLogicalFiles(data, size) != 0) __builtin_trap();
  return 0;
}
