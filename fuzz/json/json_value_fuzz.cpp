// libFuzzer target: see json_value_fuzz_entry.h.
#include "fuzz/json/json_value_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzJsonValue(data, size) != 0) __builtin_trap();
  return 0;
}
