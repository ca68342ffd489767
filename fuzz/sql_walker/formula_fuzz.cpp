// libFuzzer target: see formula_fuzz_entry.h.
#include "fuzz/sql_walker/formula_fuzz_entry.h"
#include "zkernel/startup/kernel_start.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nodes need the started kernel: strings, values and the function catalogue.
  tqr::ZarquineInit_imp(4 * 1024 * 1024, nullptr, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzFormula(data, size) != 0) __builtin_trap();
  return 0;
}
