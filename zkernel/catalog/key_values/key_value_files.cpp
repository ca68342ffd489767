#include "zkernel/catalog/key_values/key_value_files.h"

#include <cstdlib>

#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

bool IsOwnedClass(uint16_t fileClass) {
  return fileClass == kKeyValueFileClass_Table || fileClass == kKeyValueFileClass_Link;
}

bool IsNameableOwnedID(int32_t storeId) {
  return storeId != 0 && storeId >= -kMaxOwnedKeyValueID && storeId <= kMaxOwnedKeyValueID;
}

}  // namespace

uint64_t KeyValueFileName(uint16_t fileClass, int32_t ownerId, int32_t storeId, uint16_t part) {
  if (!IsOwnedClass(fileClass)) return MakeInternalName(static_cast<uint32_t>(storeId), fileClass, part);
  auto const low = static_cast<uint16_t>(fileClass | part << 8 | (storeId < 0 ? 0x8000 : 0));
  auto const high = static_cast<uint16_t>(std::abs(storeId));
  return MakeInternalName(static_cast<uint32_t>(ownerId), low, high);
}

void CheckKeyValueFileID(uint16_t fileClass, int32_t storeId, String const& name) {
  if (!IsOwnedClass(fileClass) || IsNameableOwnedID(storeId)) return;
  String id;
  id.setLLong(storeId);
  throw xKeyValueError(ERR_KEYVALUE_ID_LIMIT, name.c_str(), id.c_str());
}

}  // namespace tqr
