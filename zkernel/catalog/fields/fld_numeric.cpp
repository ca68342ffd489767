#include "zkernel/catalog/fields/fld_numeric.h"

#include "zkernel/access/indexes/i_index.h"

namespace tqr {

int32_t ZByte::get_IndexKind(bool forceNotUnique) const {
  return !forceNotUnique && HasFlags(kFieldFlagUnique) ? kIndexKind_Unique : kIndexKind_Byte;
}

}  // namespace tqr
