// The native face of hash maps: typed and checked changes, frozen refusals,
// merging and exchanging, and the growth of the table's buckets.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zshared/quon/collections/immutable_table.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/support/recorder.h"

namespace quon {
namespace hash_map_face_test {
namespace {

using namespace quon::testing::collection_names;
using quon::testing::recorder;

HashMap_Generic typed_map(Type const& keys, Type const& values) {
  return HashMap_Generic(
      Any(instance_ptr{object_value_hash_map::create(Any(keys), Any(values), immutable_map())}));
}

HashMap_Generic string_ints() {
  HashMap_Generic map = typed_map(String::getType(), Integer::getType());
  map.setChecked(Any("a"), Any(1));
  return map;
}

struct map_row {
  char const* name;
  std::function<Any(HashMap_Generic const&)> change;
  char const* answer;
  char const* after;
};

void check_map_rows(std::vector<map_row> const& rows, bool frozen) {
  for (map_row const& r : rows) {
    SCOPED_TRACE(r.name);
    HashMap_Generic map = string_ints();
    if (frozen) map.object()->freeze();
    EXPECT_EQ(shown(r.change(map)), r.answer);
    EXPECT_EQ(shown(map), r.after);
  }
}

}  // namespace

TEST(HashMapFace, TypedChangesTestTheKeyAndTheValue) {
  check_map_rows(
      {
          {"set", [](auto const& m) { return Any(m.set(Any("b"), Any(2))); }, "none", "{'a':1,'b':2}"},
          {"set of a key of another type", [](auto const& m) { return Any(m.set(Any(5), Any(2))); },
           "error: An invalid key: 5.", "{'a':1}"},
          {"set of a mutable key", [](auto const& m) { return Any(m.set(list_of({}), Any(2))); },
           "error: An invalid key: <List<Any> []>.", "{'a':1}"},
          {"set of a value of another type", [](auto const& m) { return Any(m.set(Any("b"), Any("x"))); },
           "error: An invalid value: x.", "{'a':1}"},
          {"setChecked takes any value", [](auto const& m) { return Any(m.setChecked(Any("b"), Any("x"))); },
           "none", "{'a':1,'b':'x'}"},
          {"remove", [](auto const& m) { return m.remove(Any("a")); }, "1", "{}"},
          {"remove of an absent key", [](auto const& m) { return m.remove(Any("z")); }, "none", "{'a':1}"},
          {"extendChecked from a map",
           [](auto const& m) {
             return Any(m.extendChecked(string_int_map({{"c", 3}})));
           },
           "none", "{'a':1,'c':3}"},
          {"extendChecked from pairs",
           [](auto const& m) {
             return Any(m.extendChecked(list_of({list_of({Any("d"), Any(4)})})));
           },
           "none", "{'a':1,'d':4}"},
          {"swapChecked",
           [](auto const& m) {
             return Any(m.swapChecked(HashMap_Generic(string_int_map({{"e", 5}}))));
           },
           "none", "{'e':5}"},
          {"swapChecked with itself", [](auto const& m) { return Any(m.swapChecked(m)); }, "none", "{'a':1}"},
          {"clear", [](auto const& m) { return Any(m.clear()); }, "none", "{}"},
      },
      false);
  EXPECT_THROW(static_cast<void>(string_ints().extendChecked(list_of({list_of({list_of({}), Any(4)})}))),
               bad_option_access);
}

TEST(HashMapFace, AFrozenMapRefusesEveryChange) {
  char const* frozen = "error: Cannot modify frozen value";
  check_map_rows(
      {
          {"set", [](auto const& m) { return Any(m.set(Any("b"), Any(2))); }, frozen, "{'a':1}"},
          {"set to the same value", [](auto const& m) { return Any(m.set(Any("a"), Any(1))); }, "none",
           "{'a':1}"},
          {"remove", [](auto const& m) { return m.remove(Any("a")); }, frozen, "{'a':1}"},
          {"remove of an absent key", [](auto const& m) { return m.remove(Any("z")); }, frozen, "{'a':1}"},
          {"extendChecked",
           [](auto const& m) {
             return Any(m.extendChecked(string_int_map({{"c", 3}})));
           },
           frozen, "{'a':1}"},
          {"swapChecked",
           [](auto const& m) { return Any(m.swapChecked(HashMap_Generic(string_int_map({})))); }, frozen,
           "{'a':1}"},
          {"clear", [](auto const& m) { return Any(m.clear()); }, frozen, "{'a':1}"},
          {"clone is not frozen",
           [](auto const& m) {
             HashMap_Generic copy = m.clone();
             return Any(copy.set(Any("b"), Any(2)));
           },
           "none", "{'a':1}"},
      },
      true);
}

TEST(HashMapFace, ASwapTellsBothMapsToReset) {
  HashMap_Generic a = string_ints();
  HashMap_Generic b(string_int_map({{"x", 9}}));
  recorder watched_a(a), watched_b(b);
  EXPECT_EQ(shown(Any(a.swapChecked(b))), "none");
  ASSERT_EQ(watched_a.size(), 1u);
  ASSERT_EQ(watched_b.size(), 1u);
  EXPECT_EQ(watched_a.last().id, static_cast<int>(MessageId::RESET));
  EXPECT_EQ(shown(a.keys()), "['x']");
  EXPECT_EQ(shown(b.values()), "[1]");
  EXPECT_FALSE(HashMap_Generic::cast(a).empty());
  EXPECT_TRUE(HashMap_Generic::cast(list_of({})).empty());
  EXPECT_TRUE(HashMap_Generic::getType().matches(a));
}

TEST(HashMapFace, TypesOfInstantiationsCompareTheTypesExactly) {
  HashMap_Generic strings_to_any = typed_map(String::getType(), Any::getType());
  EXPECT_TRUE((HashMap<String, Any>::getType().matches(strings_to_any)));
  EXPECT_TRUE(HashMap_Generic::getType().matches(strings_to_any));
  EXPECT_FALSE((HashMap<I_Immutable, Any>::getType().matches(strings_to_any)));
  EXPECT_FALSE((HashMap<String, Any>::getType().matches(list_of({}))));
  EXPECT_EQ((HashMap<String, Any>::getClass().name().u8()), "HashMap<String, Any>");
}

TEST(HashMapFace, CopiesAndReplacementsKeepThePairs) {
  HashMap_Generic map = string_ints();
  std::vector<std::pair<Any, Any>> pairs = map.copyPairs();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(shown(pairs[0].first), "'a'");
  HashMap_Generic retyped = map.toHashMapChecked(I_Immutable::getType(), Any::getType());
  EXPECT_EQ(shown(retyped), "{'a':1}");
  EXPECT_TRUE(retyped.object()->values_type() == Any::getType());
  EXPECT_FALSE(retyped.same_object(map));
  HashMap_Generic fresh = typed_map(String::getType(), Integer::getType());
  fresh.replaceUnsafe({{Any("x"), Any(1)}, {Any("x"), Any(2)}, {Any("y"), Any(3)}});
  EXPECT_EQ(shown(fresh), "{'x':1,'y':3}") << "the first pair of a key wins";
}

// Eight buckets at first, eight times as many below 512, then as many as
// the keys need.
TEST(HashMapFace, TheBucketsGrowEightfoldThenByPowersOfTwo) {
  immutable_map table;
  EXPECT_EQ(table.bucket_count(), 8u);
  struct step {
    int keys;
    std::size_t buckets;
  } const steps[] = {{8, 8}, {9, 64}, {64, 64}, {65, 512}, {512, 512}, {513, 1024}, {1025, 2048}};
  int inserted = 0;
  for (step const& s : steps) {
    SCOPED_TRACE(s.keys);
    for (; inserted < s.keys; ++inserted) table.try_emplace(Any(inserted), Any(inserted));
    EXPECT_EQ(table.size(), static_cast<std::size_t>(s.keys));
    EXPECT_EQ(table.bucket_count(), s.buckets);
  }
  for (int k = 0; k < inserted; k += 97) EXPECT_NE(table.find(Any(k)), table.end());
}

}  // namespace hash_map_face_test
}  // namespace quon
