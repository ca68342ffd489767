// libFuzzer target: see page_cipher_fuzz_entry.h.
#include "fuzz/cache/page_cipher_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (tqr::fuzz::FuzzPageCipher(data, size) != 0) __builtin_trap();
  return 0;
}
