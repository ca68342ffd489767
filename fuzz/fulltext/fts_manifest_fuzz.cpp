// libFuzzer target: see fulltext_fuzz_entry.h.
#include "fuzz/fulltext/fulltext_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzFtsManifest(data, size) != 0) __builtin_trap();
  return 0;
}
