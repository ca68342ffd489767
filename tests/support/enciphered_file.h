// For tests of embedded files whose pages lie enciphered on a volume: a key
// pair made from a text, page-spanning text content, and what the fuzz
// entries use as well (a file's bytes read through the data cache, and a
// volume in RAM with its own caches, reopened fresh for every step so the
// cache holds none of the file's pages at first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/enciphered_volume.h"

namespace tqr::test {

using fuzz::CipherPair;
using fuzz::EmbeddedFileVolume;
using fuzz::ReadThroughCache;

inline CipherPair MakeCipherPair(std::string const& text) {
  return fuzz::MakeCipherPair(reinterpret_cast<uint8_t const*>(text.data()),
                              static_cast<uint32_t>(text.size()));
}

// `length` bytes of `line` repeated, shifted by one every 4096 bytes so that
// no two pages hold the same bytes.
inline std::vector<uint8_t> RepeatedText(std::string const& line, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(line[(i + i / 4096) % line.size()]);
  return bytes;
}

}  // namespace tqr::test
