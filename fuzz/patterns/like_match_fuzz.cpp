#include "fuzz/patterns/patterns_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (tqr::fuzz::RunLikeMatch(data, size) != 0) __builtin_trap();
  return 0;
}
