// Numbers in a volume's byte order: little-endian in a volume of native
// order, big-endian in a swapped one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "zshared/foundation/enums/value_types.h"

namespace tqr {

// An unsigned number moves as one word, swapped when the volume's order is
// not the machine's: these run for every count and key a page scan reads.
template <class T>
inline T SwappedBytes(T value) {
  if constexpr (sizeof(T) == 2)
    return static_cast<T>(__builtin_bswap16(value));
  else if constexpr (sizeof(T) == 4)
    return static_cast<T>(__builtin_bswap32(value));
  else if constexpr (sizeof(T) == 8)
    return static_cast<T>(__builtin_bswap64(value));
  else
    return value;
}

template <class T>
inline void StoreOrdered(uint8_t* out, T value, bool bigEndian) {
  if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
    if (bigEndian != (std::endian::native == std::endian::big)) value = SwappedBytes(value);
    std::memcpy(out, &value, sizeof(T));
  } else {
    for (unsigned i = 0; i < sizeof(T); ++i) {
      unsigned const shift = 8 * (bigEndian ? sizeof(T) - 1 - i : i);
      out[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> shift);
    }
  }
}

template <class T>
inline T LoadOrdered(uint8_t const* in, bool bigEndian) {
  if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
    T value;
    std::memcpy(&value, in, sizeof(T));
    if (bigEndian != (std::endian::native == std::endian::big)) value = SwappedBytes(value);
    return value;
  } else {
    uint64_t value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) {
      unsigned const shift = 8 * (bigEndian ? sizeof(T) - 1 - i : i);
      value |= uint64_t{in[i]} << shift;
    }
    return static_cast<T>(value);
  }
}

// The bytes of a stored item of the plain number types, whose column pages
// the scans read in place; 0 for any other type.
inline uint32_t StoredNumberWidth(uint32_t type) {
  switch (type) {
    case kTypeByte:
      return 1;
    case kTypeShort:
    case kTypeUShort:
      return 2;
    case kTypeLong:
    case kTypeULong:
    case kTypeFloat:
      return 4;
    case kTypeLLong:
    case kTypeULLong:
    case kTypeDouble:
      return 8;
    default:
      return 0;
  }
}

// A stored item of any number type, its bytes reversed in a swapped volume:
// the column scans read reals and signed numbers straight from the page.
template <class T>
[[gnu::always_inline]] inline T LoadStoredItem(char const* bytes, bool swapped) {
  if (!swapped) {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  char image[sizeof(T)];
  std::memcpy(image, bytes, sizeof(T));
  if (swapped)
    for (unsigned i = 0; i < sizeof(T) / 2; ++i) std::swap(image[i], image[sizeof(T) - 1 - i]);
  T value;
  std::memcpy(&value, image, sizeof(T));
  return value;
}

// The same over the characters of a page read into a char buffer.
inline uint16_t Load16(char const* at, bool bigEndian) {
  return LoadOrdered<uint16_t>(reinterpret_cast<uint8_t const*>(at), bigEndian);
}
inline uint32_t Load32(char const* at, bool bigEndian) {
  return LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(at), bigEndian);
}
inline void Store16(char* at, uint16_t value, bool bigEndian) {
  StoreOrdered(reinterpret_cast<uint8_t*>(at), value, bigEndian);
}
inline void Store32(char* at, uint32_t value, bool bigEndian) {
  StoreOrdered(reinterpret_cast<uint8_t*>(at), value, bigEndian);
}

}  // namespace tqr
