// The data of a BLOB-like field (BLOB, Text, Picture, Sound, Movie, JSON and
// JSONB) for the table's current record, reached by QueryInterface(603) on
// the field. The kernel implements it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_FldBlob : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 603;

  // Bytes of the current record's data; 0 for NULL or empty data.
  virtual uint32_t get_DataSize() const = 0;
  // Copies the first `size` bytes of the data into buffer; returns the count copied.
  virtual uint32_t ReadData(char* buffer, uint32_t size) const = 0;
  // Replaces the whole data; size 0 writes empty data.
  virtual void WriteData(const char* buffer, uint32_t size) = 0;
};

}  // namespace tqr
