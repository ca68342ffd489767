// libFuzzer target: see table_bitmap_fuzz_entry.h.
#include "fuzz/storage/table_bitmap_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzTableBitmap(data, size) != 0) __builtin_trap();
  return 0;
}
