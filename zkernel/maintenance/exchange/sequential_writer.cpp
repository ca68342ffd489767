#include "zkernel/maintenance/exchange/sequential_writer.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

void SequentialWriter::Put(std::string_view bytes) {
  mPending.append(bytes);
  if (mPending.size() >= kBlock) Flush();
}

void SequentialWriter::Flush() {
  if (mPending.empty()) return;
  uint32_t const written = mFile->Write(mPending.data(), mPosition, static_cast<uint32_t>(mPending.size()));
  if (written != mPending.size()) throw xOSFileError(ERR_OS_FILE, "Text export: the file took fewer bytes.");
  mPosition += written;
  mPending.clear();
}

}  // namespace tqr
