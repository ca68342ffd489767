#include "fuzz/sql/sql_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tqr::zsql::fuzz::RunSqlFrontEnd(data, size);
}
