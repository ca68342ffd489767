// The link stubs call the kernel's own face of a link; a kernel object that
// has none cannot be served (an internal error, not a crash).
#pragma once

#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

inline I_LinkEx* RequireLinkEx(I_Link* link) {
  I_LinkEx* face = link ? LinkExOf(link) : nullptr;
  if (!face) ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a link without its face");
  return face;
}

}  // namespace tqr
