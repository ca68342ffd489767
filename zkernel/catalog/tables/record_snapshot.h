// A copy of one record's stored values, taken so that the record can come
// back as it was: a copy of each value, and the bytes of each raw-data field
// (BLOB, Picture, Sound, Movie), NULL marked apart. Calculated fields are
// left out: they follow from the others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class Table;

struct SavedRecord {
  struct Blob {
    bool isNull = true;
    std::string bytes;
  };
  uint32_t id = 0;
  std::vector<uint16_t> positions;
  std::vector<smart_ptr<I_Value>> values;
  std::vector<Blob> blobs;
};

// Loads the record and copies its stored fields' values; an empty copy for
// a record that does not exist.
SavedRecord SaveRecord(Table& table, uint32_t id);
// A deleted record comes back at its id with its values, without triggers,
// constraints or link rules; nothing when the id is in use again.
void PutBackSavedRecord(Table& table, SavedRecord const& saved);

}  // namespace tqr
