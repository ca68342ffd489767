// The LIKE matcher in its plain recursive form, one call per '%' tried.
// It serves as the reference that the kernel's constant-space matcher must
// agree with, result for result (1, 0 or -1), on texts and patterns short
// enough for its recursion.
#pragma once

#include <cstdint>

namespace tqr::reference {

template <class Same, class SameEscaped>
int Like(char16_t const* t, int32_t tl, char16_t const* p, int32_t pl, char16_t escape, Same same,
         SameEscaped sameEscaped) {
  if (pl == 1 && p[0] == u'%') return 1;
  int32_t ti = 0;
  int32_t pi = 0;
  bool percent = false;
  while (ti < tl) {
    if (pi == pl) return 0;
    if (p[pi] == escape) {
      if (++pi == pl) return 0;
      if (!sameEscaped(p[pi], t[ti])) return 0;
    } else if (p[pi] == u'%') {
      percent = true;
      break;
    } else if (p[pi] != u'_' && !same(p[pi], t[ti])) {
      return 0;
    }
    ++ti;
    ++pi;
  }
  if (!percent) {
    while (pi < pl && p[pi] == u'%') ++pi;
    return pi == pl ? 1 : -1;
  }
  while (pi < pl && p[pi] == u'%') ++pi;
  if (pi == pl) return 1;
  char16_t const c = p[pi];
  for (; ti < tl; ++ti) {
    if (c == escape || c == u'_' || same(c, t[ti])) {
      int const r = Like(t + ti, tl - ti, p + pi, pl - pi, escape, same, sameEscaped);
      if (r != 0) return r;
    }
  }
  return -1;
}

}  // namespace tqr::reference
