// CRC-32/BZIP2 checksum of stored pages and journal records: polynomial
// 0x04C11DB7 most significant bit first, initial value 0xFFFFFFFF, result
// inverted. Safe from any thread.
#pragma once

#include <cstdint>

namespace tqr {

// 0 for an empty input.
uint32_t CRC32(const void* data, uint32_t length);
// The CRC-32 of `length` bytes followed by `zeros` zero bytes, without
// reading the zeros.
uint32_t CRC32WithZeros(const void* data, uint32_t length, uint32_t zeros);
// The CRC-32 of an input A followed by an input B, from the CRC-32 of each
// and the length of B.
uint32_t CRC32Combine(uint32_t first, uint32_t second, uint32_t secondLength);

}  // namespace tqr
