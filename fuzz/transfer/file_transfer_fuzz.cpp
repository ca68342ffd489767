// libFuzzer target: see file_transfer_fuzz_entry.h.
#include "fuzz/transfer/file_transfer_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  static std::string const path = tqr::fuzz::OwnTemporaryFile("fuzz_file_transfer.bin");
  if (tqr::fuzz::FuzzFileTransfer(data, size, path.c_str()) != 0) __builtin_trap();
  return 0;
}
