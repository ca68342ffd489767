// libFuzzer target: see database_header_fuzz_entry.h.
#include "fuzz/storage/database_header_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  static std::string const path = tqr::fuzz::OwnTemporaryFile("fuzz_database_header.zdb");
  if (tqr::fuzz::FuzzDatabaseHeader(data, size, path.c_str()) != 0) __builtin_trap();
  return 0;
}
