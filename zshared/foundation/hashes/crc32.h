// CRC-32/BZIP2 checksum of stored pages and journal records: polynomial
// 0x04C11DB7 most significant bit first, initial value 0xFFFFFFFF, result
// inverted. Safe from any thread.
#pragma once

#include <cstdint>

namespace tqr {

// 0 for an empty input.
uint32_t CRC32(const void* data, uint32_t length);

}  // namespace tqr
