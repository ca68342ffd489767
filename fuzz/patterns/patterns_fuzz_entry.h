// Fuzz entries of the two readers of outside patterns, shared by the
// libFuzzer targets and the test that runs them over hostile seeds. Each
// returns 0, or 1 when the code under test broke its contract:
// - a generator pattern parses or is refused with xValueError, and what it
//   generates is never longer than its declared longest text;
// - the LIKE matchers give what the recursive reference matcher gives on
//   inputs short enough for it, and finish on any input.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/patterns/like_reference.h"
#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/text/patterns/like_match.h"
#include "zkernel/text/patterns/pattern_generator.h"
#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::fuzz {

inline int RunPatternGenerator(std::uint8_t const* data, std::size_t size) {
  UseKernelStringsOnce();
  std::string_view const pattern(reinterpret_cast<char const*>(data), size);
  smart_ptr<I_Generator> root;
  try {
    root = ParsePatternGenerator(pattern);
  } catch (xValueError const&) {
    return 0;
  }
  if (!root || root->MaxLength() > kMaxGeneratedLength) return 1;
  // The random number from the pattern's own bytes, so runs are repeatable.
  uint32_t r = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) r = (r ^ data[i]) * 16777619u;
  for (uint32_t v : {r, r >> 17, 0u}) {
    std::string out;
    root->Generate(out, v);
    if (out.size() > root->MaxLength()) return 1;
  }
  return 0;
}

// The first byte is the escape unit; the text runs up to the first 0 byte,
// the pattern after it. Each byte is one UTF-16 unit.
inline int RunLikeMatch(std::uint8_t const* data, std::size_t size) {
  UseKernelStringsOnce();
  if (size == 0) return 0;
  char16_t const escape = data[0];
  std::u16string text;
  std::u16string pattern;
  bool inPattern = false;
  for (std::size_t i = 1; i < size; ++i) {
    if (!inPattern && data[i] == 0) {
      inPattern = true;
      continue;
    }
    (inPattern ? pattern : text).push_back(static_cast<char16_t>(data[i]));
  }
  auto const tl = static_cast<int32_t>(text.size());
  auto const pl = static_cast<int32_t>(pattern.size());

  static std::unique_ptr<I_Collator> const collator = [] {
    std::unique_ptr<I_Collator> made(Locale_ICU("en_US").CreateCollator());
    int32_t status = 0;
    made->put_Attribute(UCOL_STRENGTH, UCOL_SECONDARY, &status);
    return made;
  }();

  int const byUnit = MatchLikePattern(text.data(), tl, pattern.data(), pl, escape);
  int const byCollator = MatchLikePatternNoCase(text.data(), tl, pattern.data(), pl, escape, collator.get());
  if (byUnit < -1 || byUnit > 1 || byCollator < -1 || byCollator > 1) return 1;

  // The reference recurses once per '%' run and may take time proportional
  // to the text times the pattern: short inputs only.
  auto same = [](char16_t a, char16_t b) { return a == b; };
  if (tl <= 2048 && pl <= 256 &&
      reference::Like(text.data(), tl, pattern.data(), pl, escape, same, same) != byUnit)
    return 1;
  if (tl <= 64 && pl <= 32) {
    auto collated = [](char16_t a, char16_t b) {
      if (a == b) return true;
      int32_t status = 0;
      return collator->Compare(&a, 1, &b, 1, &status) == 0;
    };
    auto lowered = [](char16_t a, char16_t b) { return u_tolower(a) == u_tolower(b); };
    if (reference::Like(text.data(), tl, pattern.data(), pl, escape, collated, lowered) != byCollator)
      return 1;
  }
  return 0;
}

}  // namespace tqr::fuzz
