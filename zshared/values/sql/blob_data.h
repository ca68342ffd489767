// Reading the whole BLOB data of a field's current record: small data goes
// through a buffer on the stack, only larger data allocates.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/schema/i_fld_blob.h"

namespace tqr::zsql {

// Calls use(bytes, length) with the data; bytes may be the stack buffer, so
// use must not keep it.
template <class Use>
void WithBlobData(const I_FldBlob& blob, Use use) {
  char small[256];
  std::unique_ptr<char[]> large;
  char* buffer = small;
  const uint32_t size = blob.get_DataSize();
  if (size > sizeof small) {
    large.reset(new char[size]);
    buffer = large.get();
  }
  const uint32_t read = size == 0 ? 0 : blob.ReadData(buffer, size);
  use(static_cast<const char*>(buffer), read < size ? read : size);
}

}  // namespace tqr::zsql
