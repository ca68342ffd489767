// Searching sequences from the end, and their emptiness, by kind.
#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon {
namespace sequence_search_test {
namespace {

using namespace quon::internal;

Any ints(std::initializer_list<int> values) {
  small_vector<Any, 6> items;
  for (int v : values) items.push_back(Any(v));
  return List_Generic::create(std::move(items));
}

Any tuple_of(std::initializer_list<int> values) {
  small_vector<Any, 6> items;
  for (int v : values) items.push_back(Any(v));
  return Any(instance_ptr{object_value_tuple::create(std::move(items))});
}

int64_t answer(Union<Integer, Computed<Integer>, Error> const& got) {
  Any v = unwrap(got);
  return v.is_kind(ObjectType::INTEGER) ? Integer(v).value() : -100;
}

}  // namespace

TEST(SequenceSearch, LastIndexOfByKind) {
  struct row {
    char const* name;
    Any value;
    Any item;
    int from;
    int64_t found;
  };
  row const rows[] = {
      {"list", ints({1, 2, 1, 3}), Any(1), -1, 2},
      {"list before from", ints({1, 2, 1, 3}), Any(1), 1, 0},
      {"list from far past the end", ints({1, 2, 1}), Any(1), 10, 2},
      {"list missing", ints({1, 2}), Any(5), -1, -1},
      {"tuple", tuple_of({4, 4, 5}), Any(4), -1, 1},
      {"string code unit", String("abca"), Any(97), -1, 3},
      {"string by low 16 bits", String("abca"), Any(97 + 65536), -2, 0},
      {"string and a string item", String("abca"), Any("a"), -1, -1},
      {"bytes", ByteArray("xyx", 3), Any(120), -1, 2},
      {"bytes from before the start", ByteArray("xyx", 3), Any(120), -10, -1},
      {"empty string", String(), Any(97), -1, -1},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(answer(I_Sequence_Generic(r.value).lastIndexOf(r.item, r.from)), r.found);
  }
}

TEST(SequenceSearch, EmptinessByKind) {
  struct row {
    char const* name;
    Any value;
    bool empty;
  };
  row const rows[] = {
      {"empty list", ints({}), true},          {"list", ints({1}), false},
      {"empty tuple", tuple_of({}), true},     {"string", String("a"), false},
      {"empty bytes", ByteArray("", 0), true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any got = unwrap(I_Sequence_Generic(r.value).isEmpty());
    ASSERT_TRUE(got.is_kind(ObjectType::BOOLEAN));
    EXPECT_EQ(Boolean(got).value(), r.empty);
  }
}

}  // namespace sequence_search_test
}  // namespace quon
