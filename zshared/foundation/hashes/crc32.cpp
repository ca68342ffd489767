#include "zshared/foundation/hashes/crc32.h"

#include <algorithm>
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

// The blocks of 16 bytes left after the lanes, then the register of the
// folded polynomial and the last bytes, by the tables.
__attribute__((target("pclmul,ssse3"))) uint32_t FoldRest(__m128i folded, uint8_t const* bytes, size_t at,
                                                          size_t length) {
  static __m128i const by128 =
      _mm_set_epi64x(static_cast<long long>(PowerOfX(128 + 64)), static_cast<long long>(PowerOfX(128)));
  for (; at + 16 <= length; at += 16) folded = _mm_xor_si128(Fold(folded, by128), LoadBlock(bytes + at));
  uint8_t block[16];
  __m128i const reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(folded, reverse));
  return Continue(Continue(0, block, sizeof block), bytes + at, length - at);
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
  __m128i const folded = _mm_xor_si128(_mm_xor_si128(Fold(lane0, keys.by384), Fold(lane1, keys.by256)),
                                       _mm_xor_si128(Fold(lane2, keys.by128), lane3));
  return FoldRest(folded, bytes, at, length);
}

// Where the processor multiplies two pairs of words in one instruction, the
// same folding runs over 256-bit lanes, two 16-byte blocks each: four lanes
// fold 128 bytes per step. Only the keys and the final gathering differ.
__attribute__((target("vpclmulqdq,avx2,pclmul,ssse3"))) __m256i LoadWideBlock(uint8_t const* bytes) {
  __m256i const reverse = _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4,
                                          5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<__m256i const*>(bytes)), reverse);
}

__attribute__((target("vpclmulqdq,avx2,pclmul,ssse3"))) __m256i WideFold(__m256i value, __m256i keys) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(value, keys, 0x11),
                          _mm256_clmulepi64_epi128(value, keys, 0x00));
}

// The keys of a fold over n bits, for the 16-byte blocks 0 to 7 of the
// last 128 bytes folded: block j moves over (7 - j) * 128 bits.
struct WideFoldKeys {
  __m256i by1024;
  __m128i toEnd[7];
};

__attribute__((target("vpclmulqdq,avx2,pclmul,ssse3"))) WideFoldKeys MakeWideFoldKeys() {
  auto const pair = [](unsigned n) {
    return _mm_set_epi64x(static_cast<long long>(PowerOfX(n + 64)), static_cast<long long>(PowerOfX(n)));
  };
  WideFoldKeys keys{};
  keys.by1024 = _mm256_broadcastsi128_si256(pair(1024));
  for (unsigned j = 0; j < 7; ++j) keys.toEnd[j] = pair((7 - j) * 128);
  return keys;
}

__attribute__((target("vpclmulqdq,avx2,pclmul,ssse3"))) uint32_t WideFoldedCrc(uint8_t const* bytes,
                                                                               size_t length) {
  static WideFoldKeys const keys = MakeWideFoldKeys();
  __m256i lane0 = _mm256_xor_si256(LoadWideBlock(bytes), _mm256_set_epi32(0, 0, 0, 0, -1, 0, 0, 0));
  __m256i lane1 = LoadWideBlock(bytes + 32);
  __m256i lane2 = LoadWideBlock(bytes + 64);
  __m256i lane3 = LoadWideBlock(bytes + 96);
  __m256i const by1024 = keys.by1024;
  size_t at = 128;
  for (; at + 128 <= length; at += 128) {
    lane0 = _mm256_xor_si256(WideFold(lane0, by1024), LoadWideBlock(bytes + at));
    lane1 = _mm256_xor_si256(WideFold(lane1, by1024), LoadWideBlock(bytes + at + 32));
    lane2 = _mm256_xor_si256(WideFold(lane2, by1024), LoadWideBlock(bytes + at + 64));
    lane3 = _mm256_xor_si256(WideFold(lane3, by1024), LoadWideBlock(bytes + at + 96));
  }
  __m128i const blocks[8] = {_mm256_castsi256_si128(lane0), _mm256_extracti128_si256(lane0, 1),
                             _mm256_castsi256_si128(lane1), _mm256_extracti128_si256(lane1, 1),
                             _mm256_castsi256_si128(lane2), _mm256_extracti128_si256(lane2, 1),
                             _mm256_castsi256_si128(lane3), _mm256_extracti128_si256(lane3, 1)};
  __m128i folded = blocks[7];
  for (unsigned j = 0; j < 7; ++j) folded = _mm_xor_si128(folded, Fold(blocks[j], keys.toEnd[j]));
  return FoldRest(folded, bytes, at, length);
}

// a * b mod P for a and b of degree below 32: their carry-less product is
// high * x^32 + low, and high * x^32 mod P is what the tables make of high's
// four bytes from a zero register.
__attribute__((target("pclmul,ssse3"))) uint32_t MulMod(uint32_t a, uint32_t b) {
  __m128i const product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                               _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
  auto const whole = static_cast<uint64_t>(_mm_cvtsi128_si64(product));
  auto const high = static_cast<uint32_t>(whole >> 32);
  Tables const& tables = TheTables();
  return static_cast<uint32_t>(whole) ^ tables[3][high >> 24] ^ tables[2][(high >> 16) & 0xFF] ^
         tables[1][(high >> 8) & 0xFF] ^ tables[0][high & 0xFF];
}

// x^(8 * d * 64^level) mod P for each base-64 digit d of a count of zero
// bytes, six levels for any 32-bit count.
using ZeroShifts = std::array<std::array<uint32_t, 64>, 6>;

__attribute__((target("pclmul,ssse3"))) ZeroShifts MakeZeroShifts() {
  ZeroShifts shifts{};
  uint32_t unit = 0x100;  // x^8: one zero byte
  for (auto& level : shifts) {
    level[0] = 1;
    for (size_t d = 1; d < level.size(); ++d) level[d] = MulMod(level[d - 1], unit);
    unit = MulMod(level[63], unit);
  }
  return shifts;
}

// The register carried through `count` zero bytes: times x^(8 count) mod P,
// a few multiplications where the tables would take a step per byte.
__attribute__((target("pclmul,ssse3"))) uint32_t ShiftByZeros(uint32_t crc, size_t count) {
  static ZeroShifts const shifts = MakeZeroShifts();
  for (size_t level = 0; count != 0 && level < shifts.size(); ++level, count >>= 6)
    if (uint32_t const digit = count & 63; digit != 0) crc = MulMod(crc, shifts[level][digit]);
  return crc;
}

// Where the zero bytes that end the input begin: pages are often filled
// only part way, and the zeros behind their content cost a shift instead of
// a fold.
__attribute__((target("pclmul,ssse3"))) size_t ContentEnd(uint8_t const* bytes, size_t length) {
  size_t end = length;
  __m128i const zero = _mm_setzero_si128();
  for (; end >= 64; end -= 64) {
    __m128i const any =
        _mm_or_si128(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + end - 64)),
                                  _mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + end - 48))),
                     _mm_or_si128(_mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + end - 32)),
                                  _mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + end - 16))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF) break;
  }
  for (uint64_t word = 0; end >= 8; end -= 8) {
    std::memcpy(&word, bytes + end - 8, sizeof word);
    if (word != 0) break;
  }
  while (end > 0 && bytes[end - 1] == 0) --end;
  return end;
}

// Zero bytes at the end worth a shift rather than folding them.
constexpr size_t kZerosWorthShifting = 64;

bool HasCarryless() {
  static bool const has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

bool HasWideCarryless() {
  static bool const has =
      HasCarryless() && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
  return has;
}

// The register after the input, by the widest folding the processor has.
uint32_t FoldedCrcOf(uint8_t const* bytes, size_t length) {
  return length >= 128 && HasWideCarryless() ? WideFoldedCrc(bytes, length) : FoldedCrc(bytes, length);
}

#endif

// The register after `count` more zero bytes.
uint32_t ContinueZeros(uint32_t crc, uint64_t count) {
#ifdef ZARQUINE_CRC32_CARRYLESS
  if (HasCarryless()) return ShiftByZeros(crc, count);
#endif
  static uint8_t const zeros[256] = {};
  for (; count > 0; count -= std::min<uint64_t>(count, sizeof zeros))
    crc = Continue(crc, zeros, static_cast<size_t>(std::min<uint64_t>(count, sizeof zeros)));
  return crc;
}

// The register after the input, from the initial one.
uint32_t RegisterOf(uint8_t const* bytes, size_t length) {
#ifdef ZARQUINE_CRC32_CARRYLESS
  if (length >= 64 && HasCarryless()) return FoldedCrcOf(bytes, length);
#endif
  return Continue(0xFFFFFFFFu, bytes, length);
}

}  // namespace

uint32_t CRC32WithZeros(const void* data, uint32_t length, uint32_t zeros) {
  if (length == 0 && zeros == 0) return 0;
  uint32_t const crc =
      length == 0 || data == nullptr ? 0xFFFFFFFFu : RegisterOf(static_cast<uint8_t const*>(data), length);
  return ~ContinueZeros(crc, zeros);
}

uint32_t CRC32Combine(uint32_t first, uint32_t second, uint32_t secondLength) {
  // The register after A, carried through B, is B's own register from zero
  // plus A's carried through as many zeros; the initial value and the final
  // inversion cancel out of the sum.
  return second ^ ContinueZeros(first, secondLength);
}

uint32_t CRC32(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
#ifdef ZARQUINE_CRC32_CARRYLESS
  if (length >= 64 && HasCarryless()) {
    size_t const content = ContentEnd(bytes, length);
    if (length - content < kZerosWorthShifting) return ~FoldedCrcOf(bytes, length);
    uint32_t const crc = content >= 64 ? FoldedCrcOf(bytes, content) : Continue(0xFFFFFFFFu, bytes, content);
    return ~ShiftByZeros(crc, length - content);
  }
#endif
  return ~Continue(0xFFFFFFFFu, bytes, length);
}

}  // namespace tqr
