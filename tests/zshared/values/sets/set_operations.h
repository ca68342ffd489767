// Test support: each operation of the set algebra by its code, through the
// sets' own entry points, and the std algorithm that models it.
#pragma once

#include <algorithm>

#include "zshared/values/sets/i_set.h"
#include "zshared/values/sets/set_operation.h"

namespace tqr::test {

inline constexpr SetOperation kOperations[] = {SetOperation::kUnion, SetOperation::kIntersection,
                                               SetOperation::kDifference, SetOperation::kSymmetricDifference};

inline smart_ptr<I_Set> Apply(SetOperation op, const smart_ptr<I_Set>& a, const smart_ptr<I_Set>& b) {
  switch (op) {
    case SetOperation::kUnion:
      return a->Union(b);
    case SetOperation::kIntersection:
      return a->Intersection(b);
    case SetOperation::kDifference:
      return a->Difference(b);
    default:
      return a->SymmetricDifference(b);
  }
}

inline void ApplyInPlace(SetOperation op, I_Set& a, const smart_ptr<I_Set>& b) {
  switch (op) {
    case SetOperation::kUnion:
      return a.UnionInPlace(b);
    case SetOperation::kIntersection:
      return a.IntersectionInPlace(b);
    case SetOperation::kDifference:
      return a.DifferenceInPlace(b);
    default:
      return a.SymmetricDifferenceInPlace(b);
  }
}

// The std model over two ascending ranges (repeats kept as those algorithms keep them).
template <class Range, class Out>
void Model(SetOperation op, const Range& a, const Range& b, Out out) {
  switch (op) {
    case SetOperation::kUnion:
      std::set_union(a.begin(), a.end(), b.begin(), b.end(), out);
      break;
    case SetOperation::kIntersection:
      std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), out);
      break;
    case SetOperation::kDifference:
      std::set_difference(a.begin(), a.end(), b.begin(), b.end(), out);
      break;
    default:
      std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), out);
      break;
  }
}

}  // namespace tqr::test
