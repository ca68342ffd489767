// Intersection and union of ranges and of lists of ranges. Lists are sorted
// by left end and their ranges do not overlap; positions count from 1. A
// result with no range is null, never an empty list.
#pragma once

#include <cstdint>

#include "zshared/values/ranges/range.h"

namespace tqr {

// Puts the range with the earlier left end first: an unbounded left end
// before any value, an included end before an excluded one at the same value.
void SwapRanges(smart_ptr<const Range>* a, smart_ptr<const Range>* b);

smart_ptr<Range> DoIntersection(const smart_ptr<const Range>& a, const smart_ptr<const Range>& b);
smart_ptr<Range> DoUnion(const smart_ptr<const Range>& a, const smart_ptr<const Range>& b);

// The range combined with the list from *position (1 when position is null);
// *position receives the position of the last element that gave a result.
smart_ptr<ArrayOfRanges> DoIntersection(const smart_ptr<const Range>& range, const ArrayOfRanges* list,
                                        uint32_t* position);
smart_ptr<ArrayOfRanges> DoUnion(const smart_ptr<const Range>& range, const ArrayOfRanges* list,
                                 uint32_t* position);

smart_ptr<ArrayOfRanges> DoIntersection(const ArrayOfRanges* listA, const ArrayOfRanges* listB);
smart_ptr<ArrayOfRanges> DoUnion(const ArrayOfRanges* listA, const ArrayOfRanges* listB);

}  // namespace tqr
