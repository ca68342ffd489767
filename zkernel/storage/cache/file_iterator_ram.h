// The iterator over an in-memory file: every transfer goes straight to the
// file's pages.
#pragma once

#include "zkernel/storage/cache/file_iterator.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {

class FileIterator_RAM final : public FileIterator_imp {
 public:
  explicit FileIterator_RAM(smart_ptr<I_File> file) : FileIterator_imp(std::move(file)) {}

  smart_ptr<I_FileIterator> Clone() const override;
  // The file's bytes under the position.
  PageView LockPage(EZAccessType access) override;
};

}  // namespace tqr
