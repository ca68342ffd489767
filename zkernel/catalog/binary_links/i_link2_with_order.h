// The face of a binary link that keeps, for each record of one side, the
// order of its partners.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Set;

class I_Link2_WithOrder : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Link2_WithOrder;

  // Makes `list` (records of the other table, in the wanted order) the
  // complete ordered list of partners of record x of the ordered side.
  virtual void LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) = 0;
};

}  // namespace tqr
