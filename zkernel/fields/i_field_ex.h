// The kernel-side face of a field: what the kernel's own code asks of a
// field beyond the public interface. The field types fill it in; for now it
// adds nothing to the public face.
#pragma once

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

class I_FieldEx : public I_Field {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FieldEx;
};

}  // namespace tqr
