// The four operations of the set algebra and the one entry that runs them for
// any receiver kind (the rules per kind pair are in set_algebra.h).
#pragma once

#include <cstdint>

#include "zshared/values/sets/i_set.h"

namespace tqr {

enum class SetOperation : uint32_t {
  kIntersection = 1,
  kUnion = 2,
  kDifference = 3,
  kSymmetricDifference = 4
};

namespace internal {
// A new set, or no set, from the receiver and the argument.
smart_ptr<I_Set> Combine(SetOperation op, const I_Set& receiver, smart_ptr<const I_Set> other);
}  // namespace internal

}  // namespace tqr
