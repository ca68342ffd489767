#include "zkernel/text/patterns/deterministic_level.h"

namespace tqr {

char const* DeterministicLevel2String(int32_t level) {
  switch (level) {
    case 1:
      return "Volatile";
    case 2:
      return "Stable";
    case 3:
      return "Immutable";
    case 4:
      return "Const";
    default:
      return nullptr;
  }
}

}  // namespace tqr
