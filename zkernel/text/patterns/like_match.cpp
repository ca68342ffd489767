#include "zkernel/text/patterns/like_match.h"

#include <unicode/uchar.h>

#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

namespace {

constexpr char16_t kAnyRun = u'%';
constexpr char16_t kAnyUnit = u'_';

// The text after a '%' against the pattern from that '%' on: a glob match
// that retries only from the latest '%'. When a later '%' is reached the
// earlier ones need no retry: whatever they could absorb, the later one can.
// When the text runs out before the pattern after the latest '%' does, a
// later start leaves even less text for the same units, so there is no match.
template <class Same, class SameEscaped>
int MatchFromPercent(char16_t const* t, int32_t tl, int32_t ti, char16_t const* p, int32_t pl, int32_t pi,
                     char16_t escape, Same same, SameEscaped sameEscaped) {
  int32_t retryPattern = -1;
  int32_t retryText = 0;
  for (;;) {
    if (pi < pl && p[pi] == kAnyRun) {
      while (pi < pl && p[pi] == kAnyRun) ++pi;
      if (pi == pl) return 1;
      retryPattern = pi;
      retryText = ti;
      continue;
    }
    if (ti == tl) {
      while (pi < pl && p[pi] == kAnyRun) ++pi;
      return pi == pl ? 1 : -1;
    }
    bool matched = false;
    int32_t width = 1;
    if (pi < pl) {
      char16_t const u = p[pi];
      if (u == escape) {
        width = 2;
        matched = pi + 1 < pl && sameEscaped(p[pi + 1], t[ti]);
      } else {
        matched = u == kAnyUnit || same(u, t[ti]);
      }
    }
    if (matched) {
      pi += width;
      ++ti;
      continue;
    }
    // The latest '%' absorbs one more unit; there always is one here.
    ti = ++retryText;
    pi = retryPattern;
  }
}

template <class Same, class SameEscaped>
int MatchLike(char16_t const* t, int32_t tl, char16_t const* p, int32_t pl, char16_t escape, Same same,
              SameEscaped sameEscaped) {
  if (t == nullptr || tl < 0) tl = 0;
  if (p == nullptr || pl < 0) pl = 0;
  if (pl == 1 && p[0] == kAnyRun) return 1;
  int32_t ti = 0;
  int32_t pi = 0;
  // Up to the first '%' every unit of the pattern takes exactly one unit of
  // the text; a mismatch there leaves later starts open (0).
  while (ti < tl) {
    if (pi == pl) return 0;
    char16_t const u = p[pi];
    if (u == escape) {
      if (++pi == pl) return 0;
      if (!sameEscaped(p[pi], t[ti])) return 0;
    } else if (u == kAnyRun) {
      return MatchFromPercent(t, tl, ti, p, pl, pi, escape, same, sameEscaped);
    } else if (u != kAnyUnit && !same(u, t[ti])) {
      return 0;
    }
    ++ti;
    ++pi;
  }
  while (pi < pl && p[pi] == kAnyRun) ++pi;
  return pi == pl ? 1 : -1;
}

}  // namespace

int MatchLikePattern(char16_t const* text, int32_t textLength, char16_t const* pattern, int32_t patternLength,
                     char16_t escape) {
  auto same = [](char16_t a, char16_t b) { return a == b; };
  return MatchLike(text, textLength, pattern, patternLength, escape, same, same);
}

String FoldCaseForLike(String const& text) {
  String folded = text;
  folded.toLower();
  return folded;
}

int MatchLikePatternNoCase(char16_t const* text, int32_t textLength, char16_t const* pattern,
                           int32_t patternLength, char16_t escape, I_Collator* collator) {
  auto same = [collator](char16_t a, char16_t b) {
    if (a == b) return true;
    if (collator == nullptr) return false;
    int32_t status = 0;
    return collator->Compare(&a, 1, &b, 1, &status) == 0;
  };
  auto sameEscaped = [](char16_t a, char16_t b) { return u_tolower(a) == u_tolower(b); };
  return MatchLike(text, textLength, pattern, patternLength, escape, same, sameEscaped);
}

}  // namespace tqr
