// libFuzzer target: see blob_chain_fuzz_entry.h.
#include "fuzz/fields/blob_chain_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzBlobChains(data, size) != 0) __builtin_trap();
  return 0;
}
