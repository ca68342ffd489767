// A file read and written at 64-bit byte positions; there is no file pointer.
#pragma once

#include <cstdint>

#include "zshared/foundation/files/i_storage.h"

namespace tqr {

class I_Location;

class I_File : public I_Storage {
 public:
  static constexpr uint32_t kInterfaceId = 602;

  virtual smart_ptr<I_Location> get_Location() const = 0;
  // Holds the location's disk interface (none when it has none).
  virtual void put_Location(smart_ptr<I_Location> location) = 0;
  virtual uint64_t get_Length() const = 0;
  // With `resize` the file itself is cut or extended first.
  virtual void put_Length(uint64_t length, bool resize = true) = 0;
  virtual bool get_IsEmpty() const = 0;
  // True when another program (or another open of this process) holds it.
  virtual bool get_IsOpenExternally() const = 0;
  // Returns the count read, smaller than asked at the end of the file.
  virtual uint32_t Read(void* buffer, uint64_t position, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint64_t position, uint32_t count) = 0;
  // Nothing when the known length is already at least `length`.
  virtual void EnsureLength(uint64_t length, bool resize = true) = 0;
};

}  // namespace tqr
