#include "zkernel/catalog/links/link_direction.h"

namespace tqr {

uint32_t LinkDirection(I_Table const* branch1, I_Table const* branch2, I_Table const* a, I_Table const* b) {
  if (branch1 == branch2) return branch1 == b ? kLinkToItselfAtB : kLinkNotBetween;
  if (branch1 == a && branch2 == b) return kLinkFromAToB;
  if (branch1 == b && branch2 == a) return kLinkFromBToA;
  return kLinkNotBetween;
}

}  // namespace tqr
