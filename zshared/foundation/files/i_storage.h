// Something that exists, opens, closes and flushes: the common base of files
// and of the kernel's links and key-value stores.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Storage : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1902;

  virtual bool get_Exists() const = 0;
  virtual bool get_IsOpen() const = 0;
  virtual bool get_IsReadOnly() const = 0;
  virtual void put_IsReadOnly(bool readOnly) = 0;
  virtual uint64_t get_Size() const = 0;
  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // Deletes the storage.
  virtual void ThrowOut() = 0;
};

}  // namespace tqr
