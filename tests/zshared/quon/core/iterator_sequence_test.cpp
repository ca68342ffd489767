// Range loops over sequences: items in order, up to the first one that is
// not of the element type, never beyond the length read at the start.
#include "zshared/quon/core/iterator_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/runtime/unwrap.h"

using namespace quon;

namespace {

template <class T>
std::vector<std::string> visit(Any const& sequence) {
  std::vector<std::string> seen;
  for (Any const& item : I_Sequence<T>(sequence)) {
    Any plain = internal::unwrap(item);
    seen.push_back(plain.is_kind(internal::ObjectType::STRING) ? std::string(String(plain).u8())
                                                               : std::to_string(Integer(plain).value()));
  }
  return seen;
}

}  // namespace

TEST(SequenceIteration, VisitsItemsUntilOneIsNotOfTheElementType) {
  struct row {
    char const* name;
    Any sequence;
    std::vector<std::string> as_integers;
    std::vector<std::string> as_any;
  };
  row const rows[] = {
      {"empty list", List_Generic::create({}), {}, {}},
      {"three integers", List_Generic::create({Any(1), Any(2), Any(3)}), {"1", "2", "3"}, {"1", "2", "3"}},
      {"a text in between", List_Generic::create({Any(1), Any("a"), Any(2)}), {"1"}, {"1", "a", "2"}},
      {"a text first", List_Generic::create({Any("a"), Any(2)}), {}, {"a", "2"}},
      {"units of a string", String("AB"), {"65", "66"}, {"65", "66"}},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visit<Integer>(r.sequence), r.as_integers);
    EXPECT_EQ(visit<Any>(r.sequence), r.as_any);
  }
}

TEST(SequenceIteration, TheEndIsReachedAndLaterItemsAreNotVisited) {
  I_Sequence<Integer> empty(List_Generic::create({}));
  EXPECT_FALSE(empty.begin() != empty.end());
  List_Generic list = List_Generic::create({Any(1), Any(2)});
  I_Sequence<Integer> items(static_cast<Any const&>(list));
  int visited = 0;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (visited == 0) list.append(Any(3));
    ++visited;
  }
  EXPECT_EQ(visited, 2) << "the count is the length when the loop began";
  auto first = items.begin(), second = items.begin();
  EXPECT_FALSE(first != second) << "two iterators at the same position of one sequence";
  ++second;
  EXPECT_TRUE(first != second);
}
