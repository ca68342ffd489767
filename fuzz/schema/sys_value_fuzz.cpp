// libFuzzer target: see sys_value_fuzz_entry.h.
#include "fuzz/schema/sys_value_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzSysValue(data, size) != 0) __builtin_trap();
  return 0;
}
