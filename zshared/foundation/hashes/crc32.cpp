#include "zshared/foundation/hashes/crc32.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARQUINE_CRC32_CARRYLESS 1
#endif

namespace tqr {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

// tables[0] is the byte table; tables[k] advances a byte through k more zero
// bytes, so that eight bytes go through the tables in one step.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
    tables[0][i] = crc;
  }
  for (std::size_t k = 1; k < tables.size(); ++k)
    for (uint32_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
  return tables;
}

Tables const& TheTables() {
  static Tables const tables = MakeTables();
  return tables;
}

// Eight bytes as one number, the first the most significant.
uint64_t LoadBigEndian64(uint8_t const* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// The register after `length` more bytes, by the tables.
uint32_t Continue(uint32_t crc, uint8_t const* bytes, size_t length) {
  Tables const& tables = TheTables();
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t const word = LoadBigEndian64(bytes + i);
    uint32_t const high = crc ^ static_cast<uint32_t>(word >> 32);
    uint32_t const low = static_cast<uint32_t>(word);
    crc = tables[7][high >> 24] ^ tables[6][(high >> 16) & 0xFF] ^ tables[5][(high >> 8) & 0xFF] ^
          tables[4][high & 0xFF] ^ tables[3][low >> 24] ^ tables[2][(low >> 16) & 0xFF] ^
          tables[1][(low >> 8) & 0xFF] ^ tables[0][low & 0xFF];
  }
  for (; i < length; ++i) crc = (crc << 8) ^ tables[0][((crc >> 24) ^ bytes[i]) & 0xFF];
  return crc;
}

#ifdef ZARQUINE_CRC32_CARRYLESS

// Long inputs (the 4096-byte pages of the journal) fold by carry-less
// multiplication: 16 bytes read as a polynomial of degree below 128, first
// bit highest, followed by n more bits, are congruent modulo the polynomial
// to high * (x^(n+64) mod P) + low * (x^n mod P), a polynomial of degree
// below 96. Four lanes fold 64 bytes per step; what is left of them is one
// 16-byte polynomial congruent to the whole input, whose remainder the
// tables take, followed by the last bytes.

// x^n mod P.
uint64_t PowerOfX(unsigned n) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x100000000ull | kPolynomial;
  }
  return r;
}

struct FoldKeys {
  __m128i by512, by384, by256, by128;
};

FoldKeys MakeFoldKeys() {
  auto const pair = [](unsigned n) {
    return _mm_set_epi64x(static_cast<long long>(PowerOfX(n + 64)), static_cast<long long>(PowerOfX(n)));
  };
  return {pair(512), pair(384), pair(256), pair(128)};
}

__attribute__((target("pclmul,ssse3"))) __m128i LoadBlock(uint8_t const* bytes) {
  __m128i const reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes)), reverse);
}

__attribute__((target("pclmul,ssse3"))) __m128i Fold(__m128i value, __m128i keys) {
  return _mm_xor_si128(_mm_clmulepi64_si128(value, keys, 0x11), _mm_clmulepi64_si128(value, keys, 0x00));
}

__attribute__((target("pclmul,ssse3"))) uint32_t FoldedCrc(uint8_t const* bytes, size_t length) {
  static FoldKeys const keys = MakeFoldKeys();
  // Four named lanes, not an array: the compiler keeps them in registers and
  // the step is one run of independent multiplications.
  // The initial register is the first 32 bits of the input inverted.
  __m128i lane0 = _mm_xor_si128(LoadBlock(bytes), _mm_set_epi32(-1, 0, 0, 0));
  __m128i lane1 = LoadBlock(bytes + 16);
  __m128i lane2 = LoadBlock(bytes + 32);
  __m128i lane3 = LoadBlock(bytes + 48);
  __m128i const by512 = keys.by512;
  size_t at = 64;
  for (; at + 64 <= length; at += 64) {
    lane0 = _mm_xor_si128(Fold(lane0, by512), LoadBlock(bytes + at));
    lane1 = _mm_xor_si128(Fold(lane1, by512), LoadBlock(bytes + at + 16));
    lane2 = _mm_xor_si128(Fold(lane2, by512), LoadBlock(bytes + at + 32));
    lane3 = _mm_xor_si128(Fold(lane3, by512), LoadBlock(bytes + at + 48));
  }
  __m128i folded = _mm_xor_si128(_mm_xor_si128(Fold(lane0, keys.by384), Fold(lane1, keys.by256)),
                                 _mm_xor_si128(Fold(lane2, keys.by128), lane3));
  for (; at + 16 <= length; at += 16) folded = _mm_xor_si128(Fold(folded, keys.by128), LoadBlock(bytes + at));
  uint8_t block[16];
  __m128i const reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(folded, reverse));
  return Continue(Continue(0, block, sizeof block), bytes + at, length - at);
}

bool HasCarryless() {
  static bool const has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

#endif

}  // namespace

uint32_t CRC32(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
#ifdef ZARQUINE_CRC32_CARRYLESS
  if (length >= 64 && HasCarryless()) return ~FoldedCrc(bytes, length);
#endif
  return ~Continue(0xFFFFFFFFu, bytes, length);
}

}  // namespace tqr
