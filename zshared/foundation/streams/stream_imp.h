// The state every stream class shares: the last error (0 = none) and the
// count of the last transfer; DoPut and DoGet are the transport that the
// concrete streams supply (they return the bytes moved, -1 on failure).
#pragma once

#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

class Stream_Imp : public virtual I_Stream {
 public:
  int get_LastError() const override { return mLastError; }
  uint32_t get_LastCount() const override { return mLastCount; }
  uint64_t get_ByteSize() const override { return 0; }
  int get_Handle() const override { return 0; }
  void Reset() override { mLastError = 0; }

 protected:
  virtual int64_t DoPut(const void* buffer, uint32_t bytes) = 0;
  virtual int64_t DoGet(void* buffer, uint32_t bytes) = 0;

  int mLastError = 0;
  uint32_t mLastCount = 0;
};

}  // namespace tqr
