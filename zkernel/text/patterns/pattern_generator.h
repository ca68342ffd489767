// The generator pattern language of RAND_REGEXP, parsed into a tree of
// generators (generators.h). One byte at a time, in the pattern's 8-bit
// form:
//   (x|y)    a group of alternatives; | also separates alternatives at the top
//   [a-z\]]  a character class with ranges; an empty class adds nothing
//   {n} {n,m} repeats the element before it: the run of literal bytes, the
//            class or the group that ends there
//   \c       the byte c as it is
// Every other byte, *, +, ?, ., ^, $, ] and } included, is a literal. The
// result is an alternative of one or more series.
//
// Patterns come from users, so the parser refuses with xValueError
// (ERR_VALUE_INVALID) what it cannot build or should not run: a repetition
// with nothing before it, a maximum count below the minimum, a ')' without
// a group, a group left open, a pattern that ends inside a class, a
// repetition or an escape ("Finished parsing in an unexpected state"),
// groups nested deeper than kMaxPatternGroupDepth, and any count or
// structure that could produce more than kMaxGeneratedLength bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/text/patterns/generators.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

inline constexpr uint32_t kMaxGeneratedLength = 1u << 20;
inline constexpr uint32_t kMaxPatternGroupDepth = 100;

// The pattern's 8-bit form in the default encoding is parsed.
smart_ptr<I_Generator> ParsePatternGenerator(String const& pattern);
smart_ptr<I_Generator> ParsePatternGenerator(std::string_view pattern);

}  // namespace tqr
