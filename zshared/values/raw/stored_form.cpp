#include "zshared/values/raw/stored_form.h"

#include <cstring>

#include "zshared/values/raw/raw_format.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

uint32_t StoredFormLength(const I_Value& value, const uint8_t* bytes, uint32_t available) {
  const bool counted =
      dynamic_cast<const Value_string*>(&value) || dynamic_cast<const Value_Raw_imp*>(&value);
  if (!counted) {
    const uint32_t fixed = value.get_BinaryRepresentationByteLength();
    return fixed <= available ? fixed : 0;
  }
  if (available < rawformat::kDiskLengthBytes) return 0;
  uint32_t count = 0;
  std::memcpy(&count, bytes, rawformat::kDiskLengthBytes);
  if (count > available - rawformat::kDiskLengthBytes) return 0;
  return rawformat::kDiskLengthBytes + count;
}

}  // namespace tqr
