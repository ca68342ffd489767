// libFuzzer target: see var_char_file_fuzz_entry.h.
#include "fuzz/records/var_char_file_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzVarCharFile(data, size) != 0) __builtin_trap();
  return 0;
}
