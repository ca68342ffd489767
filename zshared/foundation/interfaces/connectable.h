// The remote-object face (interface id 301) of an object that lives on a
// server: the client library's objects answer it with the id under which
// the server knows them.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Connectable : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 301;

  virtual int64_t get_RemoteID() const = 0;
};

}  // namespace tqr
