// The typed handles of the collection interfaces over the built-in kinds.
#include "zshared/quon/types/typed_interfaces.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/support/collection_fixture.h"

namespace quon {
namespace typed_interfaces_test {
namespace {

using namespace quon::testing::collection_names;

Any integers(std::initializer_list<int> items) {
  small_vector<Any, 6> values;
  for (int i : items) values.push_back(Any(i));
  return List_Generic::create(std::move(values), Integer::getType());
}

}  // namespace

TEST(TypedInterfaces, ClassesAndTypesAreMadeOnceForTheTypeArguments) {
  EXPECT_TRUE(I_Iterable<Integer>::getClass().same_object(I_Iterable<Integer>::getClass()));
  EXPECT_TRUE(
      I_Iterable<Integer>::getClass().same_object(I_Iterable_Generic::genericInstance(Integer::getType())))
      << "equal arguments give the same instantiation";
  EXPECT_FALSE(I_Iterable<Integer>::getClass().same_object(I_Iterable<String>::getClass()));
  EXPECT_TRUE(I_Iterable<Integer>::getType().matches(integers({1})));
  EXPECT_FALSE(I_Iterable<Integer>::getType().matches(list_of({Any(1)}))) << "an untyped list holds Any";
  EXPECT_TRUE(I_Iterable<Any>::getType().matches(list_of({Any(1)})));
  EXPECT_TRUE(I_Set<String>::getClass().object()->is_ancestor(I_Iterable_Generic::getClass().object()));
  using string_map = I_Map<String, Integer>;
  using integer_map = I_Map<Integer, Integer>;
  EXPECT_TRUE(string_map::getType().matches(string_int_map({{"a", 1}})));
  EXPECT_FALSE(integer_map::getType().matches(string_int_map({{"a", 1}})));
  EXPECT_FALSE(I_MutableSequence<Integer>::getClass().empty());
  EXPECT_FALSE(I_Iterator<Integer>::getClass().empty());
  EXPECT_FALSE(I_MutableSet<String>::getClass().empty());
  using mutable_map = I_MutableMap<String, Integer>;
  EXPECT_FALSE(mutable_map::getClass().empty());
}

TEST(TypedInterfaces, CastsLeaveTheArgumentsUntestedAndResultsAreBroughtToTheType) {
  EXPECT_TRUE(I_Iterable<Integer>::cast(Any(5)).empty());
  Union<I_Iterable<Integer>, None> cast = I_Iterable<Integer>::cast(list_of({Any(1), Any("x")}));
  ASSERT_FALSE(cast.empty()) << "the cast does not test the element type";
  I_Iterator<Integer> it = I_Iterable<Integer>(static_cast<Any const&>(cast)).iter();
  EXPECT_EQ(shown(Any(it.next())), "1");
  EXPECT_EQ(shown(Any(it.next())).rfind("error: [Result<", 0), 0u) << "an item of another type";
  EXPECT_EQ(shown(Any(it.next())), "error: Stop iteration");

  I_Iterable<Integer> numbers(I_Iterable_Generic(integers({3, 4})));
  EXPECT_EQ(shown(Any(numbers.collect())), "[3,4]");
  std::string seen;
  for (Any const& item : numbers) seen += shown(item);
  EXPECT_EQ(seen, "34");

  I_MutableSequence<Integer> list(face_of<I_MutableSequence_Generic>(integers({1})));
  EXPECT_EQ(shown(Any(list.append(Integer(2)))), "none");
  EXPECT_EQ(shown(Any(list.at(-1))), "2");
  EXPECT_EQ(shown(Any(list.pop(0))), "1");
  EXPECT_EQ(shown(Any(list.at(5))), "error: Index out of range: 5.");

  I_Map<String, Integer> map(face_of<I_Map_Generic>(string_int_map({{"a", 1}})));
  EXPECT_EQ(shown(Any(map.get(String("a")))), "1");
  EXPECT_EQ(shown(Any(map.get(String("z")))), "none");
  I_MutableMap<String, Integer> mutable_map(face_of<I_MutableMap_Generic>(string_int_map({})));
  EXPECT_EQ(shown(Any(mutable_map.set(String("k"), Integer(7)))), "none");
  EXPECT_EQ(shown(Any(mutable_map.get(String("k")))), "7");

  I_MutableSet<String> set(I_MutableSet_Generic(Any(I_Set_Generic::createInstance(String::getType()))));
  EXPECT_EQ(shown(Any(set.insert(String("a")))), "TRUE");
  EXPECT_EQ(shown(Any(set.insert(String("a")))), "FALSE");
  EXPECT_EQ(shown(Any(I_Set<String>(set).contains(String("a")))), "TRUE");
  EXPECT_EQ(shown(Any(set.remove(String("a")))), "TRUE");
}

TEST(TypedInterfaces, TypedSequencesSliceAndReadByPosition) {
  EXPECT_TRUE(I_Sequence<Integer>::getClass().same_object(I_Sequence<Integer>::getClass()));
  EXPECT_TRUE(I_Sequence<Integer>::getType().matches(integers({1})));
  EXPECT_FALSE(I_Sequence<Integer>::getType().matches(list_of({Any(1)})));
  EXPECT_TRUE(I_Sequence<Integer>::cast(Any(3)).empty());
  I_Sequence<Integer> five(face_of<I_Sequence_Generic>(integers({1, 2, 3, 4, 5})));
  struct row {
    char const* name;
    Any got;
    char const* answer;
  };
  row const rows[] = {
      {"first", five.first(), "1"},
      {"last", five.last(), "5"},
      {"atOr inside", five.atOr(1, Integer(0)), "2"},
      {"atOr outside", five.atOr(9, Integer(0)), "0"},
      {"atOrNone outside", Any(five.atOrNone(9)), "none"},
      {"left", Any(five.left(2)), "[1,2]"},
      {"left beyond", Any(five.left(9)), "[1,2,3,4,5]"},
      {"right", Any(five.right(2)), "[4,5]"},
      {"right beyond", Any(five.right(9)), "[1,2,3,4,5]"},
      {"mid", Any(five.mid(1, 3)), "[2,3,4]"},
      {"mid to the end", Any(five.mid(3)), "[4,5]"},
      {"chopped", Any(five.chopped(2)), "[1,2,3]"},
      {"chopped beyond", Any(five.chopped(9)), "[]"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(r.got), r.answer);
  }
}

}  // namespace typed_interfaces_test
}  // namespace quon
