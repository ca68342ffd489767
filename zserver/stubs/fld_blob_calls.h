// The BLOB stub's operations whose kernel names or forms differ from its
// method table: the segment size and compaction of the BLOB face, and the
// field's own defragmentation.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/fld_blob.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

class FldBlobCalls {
 public:
  explicit FldBlobCalls(I_FldBlobEx& blob) : mBlob(blob) {}

  uint32_t get_SegmentSize() const { return mBlob.get_BlobSegmentSize(); }
  // The kernel's check takes no argument: the word is read and not used.
  bool Compact(uint32_t) const { return mBlob.BlobCompact(); }
  void Defragment() {
    auto* field = static_cast<I_Field*>(mBlob.QueryInterface(kIID_Field));
    if (!field)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a BLOB without its field");
    field->Defragment();
  }

 private:
  I_FldBlobEx& mBlob;
};

}  // namespace tqr
