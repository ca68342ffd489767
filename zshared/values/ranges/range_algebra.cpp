#include "zshared/values/ranges/range_algebra.h"

#include <utility>

namespace tqr {
namespace {

// The first's right value against the second's left value; both present.
int CompareGap(const Range& first, const Range& second) {
  return first.get_RightValue()->Compare(*second.get_LeftValue(), NatureCompare);
}

bool HaveGapValues(const Range& first, const Range& second) {
  return first.get_RightValue() && second.get_LeftValue();
}

using Combine = smart_ptr<Range> (*)(const smart_ptr<const Range>&, const smart_ptr<const Range>&);

smart_ptr<ArrayOfRanges> CombineWithList(Combine combine, const smart_ptr<const Range>& range,
                                         const ArrayOfRanges* list, uint32_t* position) {
  smart_ptr<ArrayOfRanges> result;
  uint32_t remembered = position ? *position : 0;
  uint32_t const start = position ? *position : 1;
  uint32_t const count = list ? list->get_Count() : 0;
  for (uint32_t i = start; i <= count; ++i) {
    smart_ptr<Range> hit = combine(range, smart_ptr<const Range>(list->get_ItemAt(i)));
    if (hit) {
      if (!result) result = smart_ptr<ArrayOfRanges>(new ArrayOfRanges(10));
      result->AddItem(std::move(hit));
      remembered = i;
    } else if (result) {
      break;  // sorted list: nothing later can match
    }
  }
  if (position) *position = remembered;
  return result;
}

smart_ptr<ArrayOfRanges> CombineLists(Combine combine, const ArrayOfRanges* listA,
                                      const ArrayOfRanges* listB) {
  smart_ptr<ArrayOfRanges> result(new ArrayOfRanges(10));
  uint32_t position = 1;
  uint32_t const count = listA ? listA->get_Count() : 0;
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<ArrayOfRanges> part =
        CombineWithList(combine, smart_ptr<const Range>(listA->get_ItemAt(i)), listB, &position);
    if (!part) continue;
    for (uint32_t j = 1; j <= part->get_Count(); ++j) result->AddItem(part->get_ItemAt(j));
  }
  return result->get_Count() ? result : nullptr;
}

}  // namespace

void SwapRanges(smart_ptr<const Range>* a, smart_ptr<const Range>* b) {
  const Range& first = **a;
  const Range& second = **b;
  if (second.CheckLeft(first.get_LeftValue().get()) ||
      second.IsLeftEqual(first.get_LeftValue().get(), first.get_IsLeftIncluded()))
    std::swap(*a, *b);
}

smart_ptr<Range> DoIntersection(const smart_ptr<const Range>& a, const smart_ptr<const Range>& b) {
  smart_ptr<const Range> first = a;
  smart_ptr<const Range> second = b;
  SwapRanges(&first, &second);
  if (HaveGapValues(*first, *second)) {
    int c = CompareGap(*first, *second);
    if (c < 0 || (c == 0 && !(first->get_IsRightIncluded() && second->get_IsLeftIncluded()))) return nullptr;
  }
  bool const firstEndsInside =
      second->CheckLeft(first->get_RightValue().get()) && second->CheckRight(first->get_RightValue().get());
  const Range& right = firstEndsInside ? *first : *second;
  return smart_ptr<Range>(new Range(second->get_IsLeftIncluded(), second->get_LeftValue(),
                                    right.get_RightValue(), right.get_IsRightIncluded()));
}

smart_ptr<Range> DoUnion(const smart_ptr<const Range>& a, const smart_ptr<const Range>& b) {
  smart_ptr<const Range> first = a;
  smart_ptr<const Range> second = b;
  SwapRanges(&first, &second);
  if (HaveGapValues(*first, *second)) {
    int c = CompareGap(*first, *second);
    if (c < 0 || (c == 0 && !first->get_IsRightIncluded() && !second->get_IsLeftIncluded())) return nullptr;
  }
  bool const firstCoversSecond =
      first->CheckLeft(second->get_RightValue().get()) && first->CheckRight(second->get_RightValue().get());
  const Range& right = firstCoversSecond ? *first : *second;
  return smart_ptr<Range>(new Range(first->get_IsLeftIncluded(), first->get_LeftValue(),
                                    right.get_RightValue(), right.get_IsRightIncluded()));
}

smart_ptr<ArrayOfRanges> DoIntersection(const smart_ptr<const Range>& range, const ArrayOfRanges* list,
                                        uint32_t* position) {
  return CombineWithList(&DoIntersection, range, list, position);
}

smart_ptr<ArrayOfRanges> DoUnion(const smart_ptr<const Range>& range, const ArrayOfRanges* list,
                                 uint32_t* position) {
  return CombineWithList(&DoUnion, range, list, position);
}

smart_ptr<ArrayOfRanges> DoIntersection(const ArrayOfRanges* listA, const ArrayOfRanges* listB) {
  return CombineLists(&DoIntersection, listA, listB);
}

smart_ptr<ArrayOfRanges> DoUnion(const ArrayOfRanges* listA, const ArrayOfRanges* listB) {
  return CombineLists(&DoUnion, listA, listB);
}

}  // namespace tqr
