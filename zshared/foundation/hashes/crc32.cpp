#include "zshared/foundation/hashes/crc32.h"

#include <array>
#include <cstddef>

namespace tqr {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

// tables[0] is the byte table; tables[k] advances a byte through k more zero
// bytes, so that four bytes go through the tables in one step.
using Tables = std::array<std::array<uint32_t, 256>, 4>;

Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
    tables[0][i] = crc;
  }
  for (std::size_t k = 1; k < 4; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
  return tables;
}

}  // namespace

uint32_t CRC32(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  static const Tables tables = MakeTables();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24 | static_cast<uint32_t>(bytes[i + 1]) << 16 |
           static_cast<uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3];
    crc = tables[3][crc >> 24] ^ tables[2][(crc >> 16) & 0xFF] ^ tables[1][(crc >> 8) & 0xFF] ^
          tables[0][crc & 0xFF];
  }
  for (; i < length; ++i) crc = (crc << 8) ^ tables[0][((crc >> 24) ^ bytes[i]) & 0xFF];
  return ~crc;
}

}  // namespace tqr
