// A regular expression a user gave (the Unicode library's syntax, no flags),
// compiled from UTF-16 and run over UTF-16 texts, so that '.' and the
// character classes take one character - a surrogate pair included - on
// every path that answers the same question. Each search runs under a
// match-step limit: the library keeps its backtracking on the heap up to a
// bound, so a runaway pattern such as `(a|aa)*b` neither holds the engine nor
// exhausts the thread's stack; it ends with kRegex_Runaway instead.
//
// Callers map the outcomes to their own typed errors; the record searches (a
// field's scan and its index) share theirs through CompileSearchRegex and
// SearchRegexMatches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zshared/foundation/strings/string.h"

struct URegularExpression;

namespace tqr {

// The match-step limit of one search, in the library's steps (on the order
// of a millisecond each).
inline constexpr int32_t kRegExTimeLimit = 1000;

enum ERegexOutcome : int32_t {
  kRegex_NotFound = 0,
  kRegex_Found,
  // The search ran past the step limit or the backtracking stack limit.
  kRegex_Runaway,
  // Any other failure of the library (a replacement naming a group the
  // pattern does not have, say).
  kRegex_Failed,
};

class UserRegex {
 public:
  UserRegex() = default;
  ~UserRegex();
  UserRegex(UserRegex&& other) noexcept;
  UserRegex& operator=(UserRegex&& other) noexcept;
  UserRegex(UserRegex const&) = delete;
  UserRegex& operator=(UserRegex const&) = delete;

  // False when the pattern does not compile or the limit is not one the
  // library takes (negative); the object then holds no expression. The empty
  // pattern compiles and matches everywhere. `timeLimit` 0 lifts the limit.
  bool Compile(std::u16string_view pattern, int32_t timeLimit = kRegExTimeLimit);
  bool get_IsCompiled() const { return mRegex != nullptr; }
  std::u16string_view get_Pattern() const { return mPattern; }
  // Steps of each later search; false when the library refuses the limit or
  // nothing is compiled.
  bool put_TimeLimit(int32_t limit);

  // Whether the expression matches anywhere in `text` (kRegex_Found or
  // kRegex_NotFound), or why the search ended without an answer.
  ERegexOutcome Find(std::u16string_view text);
  // Every match in `text` replaced by `replacement` (`$n` names a group) into
  // `result`: kRegex_Found when done, else why not (`result` then undefined).
  ERegexOutcome ReplaceAll(std::u16string_view text, std::u16string_view replacement, std::u16string& result);

 private:
  URegularExpression* mRegex = nullptr;
  std::u16string mPattern;
};

// The record searches' form. A pattern that does not compile throws
// xFeatureError ERR_FEATURE_NOT_SUPPORTED "Wrong regular expression: " and
// the pattern; a search of one value that runs away (or fails otherwise)
// throws the same error with "Regular expression too complex for a value: "
// and the pattern.
UserRegex CompileSearchRegex(String const& pattern);
bool SearchRegexMatches(UserRegex& regex, String const& value);

}  // namespace tqr
