#include "zshared/foundation/hashes/crc32.h"

#include <array>

namespace tqr {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
        table[i] = crc;
    }
    return table;
}

inline uint32_t Step(const std::array<uint32_t, 256>& table, uint32_t crc, uint8_t byte) {
    return (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFFu];
}

}  // namespace

uint32_t CRC32(const void* data, uint32_t length) {
    if (data == nullptr || length == 0) return 0;
    static const std::array<uint32_t, 256> table = MakeTable();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i) crc = Step(table, crc, bytes[i]);
    return ~crc;
}

}  // namespace tqr
