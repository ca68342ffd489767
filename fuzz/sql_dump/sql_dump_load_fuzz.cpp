// libFuzzer target: see sql_dump_load_fuzz_entry.h.
#include <cstdlib>
#include <string>

#include "fuzz/sql_dump/sql_dump_load_fuzz_entry.h"
#include "zkernel/startup/kernel_start.h"

namespace {
std::string gFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tqr::ZarquineInit_imp(4 * 1024 * 1024, nullptr, nullptr, nullptr);
  char const* const base = std::getenv("TMPDIR");
  gFolder = base ? base : "/tmp";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzSqlDumpLoad(data, size, gFolder) != 0) __builtin_trap();
  return 0;
}
