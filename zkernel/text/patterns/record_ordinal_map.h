// Record ordinals for the SQL dump, which writes no record ids: an object
// pointer is written as the ordinal of its target record, the position of
// that record among the table's existing records in the order of the
// table's set of all records. Ids the walk does not reach (deleted records)
// and ids past the table's physical record count have ordinal 0.
#pragma once

#include <cstdint>

#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class RecordOrdinalMap {
 public:
  RecordOrdinalMap() = default;
  // From a table's physical record count and its set of all records.
  RecordOrdinalMap(uint32_t physicalRecordCount, I_Set const* allRecords);

  // 0 for record id 0, for an empty map and for an id the walk did not reach.
  uint32_t get_Ordinal(ID_TYPE recordId) const;

 private:
  ArraySet mOrdinals;
};

}  // namespace tqr
