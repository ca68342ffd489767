// The one custom record that a volume keeps beside its own header. The
// volume reads it right after its own header and writes it whenever it
// flushes its header, as long as the record is dirty and the file writable;
// the record itself decides where in the file it lives.
#pragma once

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_VolumeHeaderCustom : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 2253;

  virtual bool get_IsDirty() const = 0;
  // `file` is the volume's open file; `swap` is true when the volume stores
  // its numbers big-endian.
  virtual void Read(I_File* file, bool swap) = 0;
  virtual void Write(I_File* file, bool swap) = 0;
};

}  // namespace tqr
