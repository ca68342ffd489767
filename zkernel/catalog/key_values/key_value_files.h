// The names of a store's embedded files in volume 1 of its database's
// storage. A name is an owner ID (the low 32 bits) and a kind word (the
// high 32 bits: its low half the file class, its high half the part):
//
//   store of the database (file class 18):
//     owner = the store's ID, kind word = 18 | part << 16
//   store of a table (19) or of a link (20), whose IDs count per owner:
//     owner = the table's or link's ID,
//     kind word = class | part << 8 | (ID < 0 ? 0x8000 : 0) | |ID| << 16
//
// so no two stores share a file. An owned store's ID must lie within
// 1..0xFFFF or -0xFFFF..-1; another is refused with xKeyValueError
// ERR_KEYVALUE_ID_LIMIT rather than named like a store it is not.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

inline constexpr int32_t kMaxOwnedKeyValueID = 0xFFFF;

// The internal name of part `part` (0 to 4) of the store's files.
uint64_t KeyValueFileName(uint16_t fileClass, int32_t ownerId, int32_t storeId, uint16_t part);

// Throws ERR_KEYVALUE_ID_LIMIT (naming the store) when an owned store's ID
// cannot name its files; stores of the database pass.
void CheckKeyValueFileID(uint16_t fileClass, int32_t storeId, String const& name);

}  // namespace tqr
