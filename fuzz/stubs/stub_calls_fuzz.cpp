// libFuzzer target: see stub_calls_fuzz_entry.h.
#include "fuzz/stubs/stub_calls_fuzz_entry.h"
#include "zkernel/startup/kernel_start.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tqr::ZarquineInit_imp(4 * 1024 * 1024, nullptr, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzStubCalls(data, size) != 0) __builtin_trap();
  return 0;
}
