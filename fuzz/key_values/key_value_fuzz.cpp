// libFuzzer target: see key_value_fuzz_entry.h.
#include "fuzz/key_values/key_value_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzKeyValueFiles(data, size) != 0) __builtin_trap();
  return 0;
}
