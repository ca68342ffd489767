// libFuzzer target: see storage_fuzz_entry.h.
#include "fuzz/storage/storage_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzVolumeFile(data, size) != 0) __builtin_trap();
  return 0;
}
