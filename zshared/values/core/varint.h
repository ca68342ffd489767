// Variable-length unsigned integers as compact records store them: big-endian
// groups of 7 bits, the high bit set on every byte but the last; a value over
// 56 bits takes exactly 9 bytes, the ninth carrying 8 bits whole.
#pragma once

#include <cstdint>

namespace tqr {

// Writes 1 to 9 bytes; returns how many.
int PutVarInt64(uint8_t* buffer, uint64_t value);
// Reads 1 to 9 bytes, never more; returns how many.
uint8_t GetVarInt64(const uint8_t* buffer, uint64_t* value);
// As GetVarInt64; a result above 32 bits is delivered as 0xFFFFFFFF.
uint8_t GetVarInt32_(const uint8_t* buffer, uint32_t* value);

// Checked forms for bytes read from disk or a packet: an integer that does
// not end before `end` throws xValueError instead of reading past it.
uint8_t GetVarInt64(const uint8_t* buffer, const uint8_t* end, uint64_t* value);
uint8_t GetVarInt32_(const uint8_t* buffer, const uint8_t* end, uint32_t* value);

}  // namespace tqr
