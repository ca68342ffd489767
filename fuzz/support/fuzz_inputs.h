// What every storage fuzz entry needs around the reader it feeds: the
// kernel's string functions (the entries run without a kernel start) and the
// input bytes as a file in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::fuzz {

inline void UseKernelStringsOnce() {
  static bool const installed = [] {
    InitBackpointers();
    return true;
  }();
  (void)installed;
}

// The first `limit` bytes as a closed file in memory: larger inputs only
// slow the fuzzer down, since the readers' own limits are what is tested.
inline smart_ptr<I_File> RamFileOf(uint8_t const* data, size_t size, size_t limit) {
  smart_ptr<I_File> file(new File_RAM());
  file->Create();
  size = std::min(size, limit);
  if (size) file->Write(data, 0, static_cast<uint32_t>(size));
  file->Close();
  return file;
}

}  // namespace tqr::fuzz
