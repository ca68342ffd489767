// Bytes to a file from its start, in blocks: what is put is held until a
// block is full or the writer is flushed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class SequentialWriter {
 public:
  explicit SequentialWriter(smart_ptr<I_File> file) : mFile(std::move(file)) {}

  void Put(std::string_view bytes);
  // Writes what is held; a file that takes fewer bytes fails with ERR_OS_FILE.
  void Flush();
  I_File& get_File() const { return *mFile; }

 private:
  static constexpr size_t kBlock = 64 * 1024;

  smart_ptr<I_File> mFile;
  std::string mPending;
  uint64_t mPosition = 0;
};

}  // namespace tqr
