// The kernel's links, key-value stores and index styles as the foundation
// sees them: objects a database lists, known here only by their faces. The
// kernel's own declarations add the operations.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Link : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Link;
};

class I_KeyValue : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_KeyValue;
};

class I_IndexStyle : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_IndexStyle;
};

}  // namespace tqr
