// The write half of a record change for tests that drive a table's index
// upkeep themselves: the fields marked changed store their values, then the
// table puts the record's new keys; when the keys fail the old values go
// back, as the table's own update does, and the error goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {

inline void WriteChangedRecord(Table& table, std::vector<smart_ptr<Field_Imp>> const& fields,
                               uint32_t recID) {
  for (auto const& field : fields)
    if (field->get_IsDirty()) field->WriteValue(recID);
  try {
    table.UpdateIndexesOnUpdate(recID);
  } catch (xException const&) {
    for (auto const& field : fields)
      if (field->get_IsDirty()) field->RestorePrevious(recID);
    for (auto const& field : fields) field->put_IsDirty(false);
    throw;
  }
  for (auto const& field : fields) field->put_IsDirty(false);
}

}  // namespace tqr::test
