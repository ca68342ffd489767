// The SQL keyword table: every keyword with its token type, sorted in
// ascending byte order of the text (so '_' sorts before the letters) and
// free of duplicates; the keyword trie is built from it.
#pragma once

#include <cstdint>
#include <span>

namespace tqr::zsql {

struct KeywordRow {
  const char* text;      // lowercase ASCII, NUL-terminated
  std::uint32_t packed;  // token type in the high 16 bits, byte length in the low 16

  std::uint16_t type() const { return static_cast<std::uint16_t>(packed >> 16); }
  std::uint16_t length() const { return static_cast<std::uint16_t>(packed & 0xFFFF); }
};

std::span<const KeywordRow> GetKeywordTable();

}  // namespace tqr::zsql
