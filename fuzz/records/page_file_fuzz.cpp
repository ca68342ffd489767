// libFuzzer target: see records_fuzz_entry.h.
#include "fuzz/records/records_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzPageFile(data, size) != 0) __builtin_trap();
  return 0;
}
