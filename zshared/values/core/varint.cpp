#include "zshared/values/core/varint.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

int PutVarInt64(uint8_t* buffer, uint64_t value) {
  if (value >> 56) {
    // Eight 7-bit groups from the top, then the low 8 bits whole.
    buffer[8] = static_cast<uint8_t>(value);
    value >>= 8;
    for (int i = 7; i >= 0; --i) {
      buffer[i] = static_cast<uint8_t>((value & 0x7F) | 0x80);
      value >>= 7;
    }
    return 9;
  }
  uint8_t groups[8];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>((value & 0x7F) | 0x80);
    value >>= 7;
  } while (value != 0);
  groups[0] &= 0x7F;
  for (int i = 0; i < n; ++i) buffer[i] = groups[n - 1 - i];
  return n;
}

uint8_t GetVarInt64(const uint8_t* buffer, uint64_t* value) {
  uint64_t v = 0;
  for (uint8_t i = 0; i < 8; ++i) {
    v = (v << 7) | (buffer[i] & 0x7F);
    if ((buffer[i] & 0x80) == 0) {
      *value = v;
      return static_cast<uint8_t>(i + 1);
    }
  }
  *value = (v << 8) | buffer[8];
  return 9;
}

uint8_t GetVarInt32_(const uint8_t* buffer, uint32_t* value) {
  uint64_t v = 0;
  const uint8_t n = GetVarInt64(buffer, &v);
  *value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  return n;
}

namespace {
// Bytes the integer at buffer occupies, or 0 when it does not end before end.
uint8_t VarIntLength(const uint8_t* buffer, const uint8_t* end) {
  for (uint8_t i = 0; i < 9; ++i) {
    if (buffer + i >= end) return 0;
    if (i == 8 || (buffer[i] & 0x80) == 0) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}
[[noreturn]] void ThrowTruncated() {
  throw xValueError(ERR_VALUE_INVALID, "variable-length integer runs past the end of its data");
}
}  // namespace

uint8_t GetVarInt64(const uint8_t* buffer, const uint8_t* end, uint64_t* value) {
  if (VarIntLength(buffer, end) == 0) ThrowTruncated();
  return GetVarInt64(buffer, value);
}

uint8_t GetVarInt32_(const uint8_t* buffer, const uint8_t* end, uint32_t* value) {
  if (VarIntLength(buffer, end) == 0) ThrowTruncated();
  return GetVarInt32_(buffer, value);
}

}  // namespace tqr
