// libFuzzer target: see schema_records_fuzz_entry.h.
#include "fuzz/schema/schema_records_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzSchemaRecords(data, size) != 0) __builtin_trap();
  return 0;
}
