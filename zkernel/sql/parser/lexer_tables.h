// The scanner's byte tables: the class of a token's first byte selects its
// scanning routine, the flags are tested inside the routines. Shared by the
// scanner and the token list's fast path for common tokens.
#pragma once

#include <array>
#include <cstdint>

namespace tqr::zsql::lexer_tables {

// Character classes select the scanning routine for a token's first byte.
enum Class : std::uint8_t {
  kInvalid,
  kLetter,
  kIdentStart,
  kDigit,
  kBlank,
  kLineFeed,
  kCarriageReturn,
  kPunct,  // every other printable ASCII byte: its own class, dispatched by value
};

// Character flags, tested inside the routines.
enum Flag : std::uint8_t {
  fBlank = 0x01,
  fLetter = 0x02,
  fDigit = 0x04,
  fHex = 0x08,
  fWord = 0x10,  // letters, digits and '_': the bytes of a plain word
  fLower = 0x20,
  fIdentExtra = 0x40,
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t k = kInvalid;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
      k = kLetter;
    else if (c == '#' || c == '@' || c >= 0x80)
      k = kIdentStart;
    else if (c >= '0' && c <= '9')
      k = kDigit;
    else if (c == '\t' || c == '\f' || c == ' ')
      k = kBlank;
    else if (c == '\n')
      k = kLineFeed;
    else if (c == '\r')
      k = kCarriageReturn;
    else if (c > 0x20 && c < 0x7F && c != '\\' && c != '^' && c != '{' && c != '}' && c != '~')
      k = kPunct;
    t[static_cast<std::size_t>(c)] = k;
  }
  return t;
}

constexpr std::array<std::uint8_t, 256> MakeFlags() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t f = 0;
    if (c == '\t' || c == 0x0B || c == '\f' || c == ' ') f |= fBlank;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@') f |= fLetter;
    if (c >= '0' && c <= '9') f |= fDigit | fHex;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) f |= fHex;
    if (c >= 'a' && c <= 'z') f |= fLower;
    if (c == '$' || c == '_' || c >= 0x80) f |= fIdentExtra;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') f |= fWord;
    t[static_cast<std::size_t>(c)] = f;
  }
  return t;
}

inline constexpr auto kClasses = MakeClasses();
inline constexpr auto kFlags = MakeFlags();

inline bool Is(std::uint8_t c, std::uint8_t flags) {
  return (kFlags[c] & flags) != 0;
}
inline bool IsIdentChar(std::uint8_t c) {
  return Is(c, fLetter | fDigit | fIdentExtra);
}
inline bool IsWordChar(std::uint8_t c) {
  return Is(c, fWord);
}

}  // namespace tqr::zsql::lexer_tables
