// What every storage fuzz entry needs around the reader it feeds: the
// kernel's string functions (the entries run without a kernel start) and the
// input bytes as a file in memory or, for readers that take a path, on disk.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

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

// The input's first byte, which picks the entry's mode (0 for an empty
// input); the bytes after it are what the entry reads.
inline uint8_t TakeModeByte(uint8_t const*& data, size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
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

// A file of this process's own in the temporary folder, for the readers
// that take a path: fuzzing processes that run side by side keep apart.
inline std::string OwnTemporaryFile(char const* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
}

}  // namespace tqr::fuzz
