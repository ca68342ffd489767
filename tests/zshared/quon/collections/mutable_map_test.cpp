// The mutable map interface over hash maps (tests before storing, frozen
// maps, all-or-nothing merges) and over a class that gives only set,
// remove, clear and the read members.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace mutable_map_test {
namespace {

using namespace quon::testing::collection_names;

Any untyped_map(std::initializer_list<std::pair<Any, Any>> entries) {
  Any map(instance_ptr{object_value_hash_map::create(Any(), Any(), immutable_map())});
  for (auto const& [key, value] : entries) HashMap_Generic(map).set(key, value);
  return map;
}

I_MutableMap_Generic mutable_map(Any const& value) {
  return quon::testing::face_of<I_MutableMap_Generic>(value);
}

Any empty_list() {
  return List_Generic::create(small_vector<Any, 6>{});
}

using change = std::function<Any(I_MutableMap_Generic const&)>;

Any property(char const* name, quon::testing::lambda_callable::body_t body) {
  return class_builder_base::property_entry(String(name),
                                            Property::create(make_callable(1, std::move(body))));
}

// A class of maps kept in `store`, a hash map of strings to integers.
Any backed_map(char const* name, Any store) {
  object_value_class::type_arguments arguments;
  arguments.push_back(String::getType());
  arguments.push_back(Integer::getType());
  Class_Generic parent =
      I_MutableMap_Generic::getClass().object()->instantiate(std::move(arguments)).unwrap();
  auto map = [store] { return I_MutableMap_Generic(store); };
  Any methods = list_of(
      {Any(23), parent,
       named_callable("contains", 2, [map](std::span<Any const> a) { return Any(map().contains(a[1])); }),
       named_callable("get", 3, [map](std::span<Any const> a) { return Any(map().get(a[1], a[2])); }),
       named_callable("set", 3, [map](std::span<Any const> a) { return Any(map().set(a[1], a[2])); }),
       named_callable("remove", 2, [map](std::span<Any const> a) { return Any(map().remove(a[1])); }),
       named_callable("clear", 1, [map](std::span<Any const>) { return Any(map().clear()); })});
  Any properties =
      list_of({Any(31), parent, property("keys", [map](std::span<Any const>) { return Any(map().keys()); }),
               property("keysType", [](std::span<Any const>) { return Any(String::getType()); }),
               property("valuesType", [](std::span<Any const>) { return Any(Integer::getType()); })});
  Class_Generic cls = define({Any(name), list_of({Any(9), parent}), methods, properties});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

TEST(MutableMaps, HashMapsTestBeforeTheyStore) {
  struct row {
    char const* name;
    bool frozen;
    change op;
    char const* answer;
    char const* after;
  };
  row const rows[] = {
      {"set", false, [](auto const& m) { return Any(m.set(Any("b"), Any(2))); }, "none", "{'a':1,'b':2}"},
      {"set a list key", false, [](auto const& m) { return Any(m.set(empty_list(), Any(2))); },
       "error: [HashMap::set] Invalid key: <List<Any> []>.", "{'a':1}"},
      {"set a key of another type", false, [](auto const& m) { return Any(m.set(Any(5), Any(2))); },
       "error: [HashMap::set] Invalid key: 5.", "{'a':1}"},
      {"set a value of another type", false, [](auto const& m) { return Any(m.set(Any("b"), Any("x"))); },
       "error: [HashMap::set] Invalid value: x.", "{'a':1}"},
      {"setChecked skips the types", false, [](auto const& m) { return Any(m.setChecked(Any(5), Any("x"))); },
       "none", "{'a':1,5:'x'}"},
      {"remove", false, [](auto const& m) { return Any(m.remove(Any("a"))); }, "1", "{}"},
      {"remove absent", false, [](auto const& m) { return Any(m.remove(Any("z"))); }, "none", "{'a':1}"},
      {"remove a list key", false, [](auto const& m) { return Any(m.remove(empty_list())); }, "none",
       "{'a':1}"},
      {"clear", false, [](auto const& m) { return Any(m.clear()); }, "none", "{}"},
      {"frozen set", true, [](auto const& m) { return Any(m.set(Any("b"), Any(2))); },
       "error: Cannot modify frozen value", "{'a':1}"},
      {"frozen set of the same value", true, [](auto const& m) { return Any(m.set(Any("a"), Any(1))); },
       "none", "{'a':1}"},
      {"frozen set of a list key names the key", true,
       [](auto const& m) { return Any(m.set(empty_list(), Any(1))); },
       "error: [HashMap::set] Invalid key: <List<Any> []>.", "{'a':1}"},
      {"frozen remove", true, [](auto const& m) { return Any(m.remove(Any("a"))); },
       "error: Cannot modify frozen value", "{'a':1}"},
      {"frozen clear", true, [](auto const& m) { return Any(m.clear()); },
       "error: Cannot modify frozen value", "{'a':1}"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any map = string_int_map({{"a", 1}});
    if (r.frozen) map.get()->freeze();
    EXPECT_EQ(shown(r.op(mutable_map(map))), r.answer);
    EXPECT_EQ(shown(map), r.after);
  }
  Any empty = string_int_map({});
  empty.get()->freeze();
  EXPECT_EQ(shown(mutable_map(empty).clear()), "none");
}

TEST(MutableMaps, ExtendMergesAllPairsOrNone) {
  struct row {
    char const* name;
    Any other;
    char const* answer;
    char const* after;
  };
  row const rows[] = {
      {"good pairs", untyped_map({{Any("b"), Any(2)}, {Any("a"), Any(3)}}), "none", "{'a':3,'b':2}"},
      {"a bad value among good ones", untyped_map({{Any("b"), Any(2)}, {Any("c"), Any("x")}}),
       "error: [HashMap::extend] Invalid value: x.", "{'a':1}"},
      {"a bad key", untyped_map({{Any(7), Any(2)}}), "error: [HashMap::extend] Invalid key: 7.", "{'a':1}"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any map = string_int_map({{"a", 1}});
    EXPECT_EQ(shown(mutable_map(map).extend(I_Map_Generic(r.other))), r.answer);
    EXPECT_EQ(shown(map), r.after);
  }
  Any frozen = string_int_map({{"a", 1}});
  frozen.get()->freeze();
  EXPECT_EQ(shown(mutable_map(frozen).extend(I_Map_Generic(untyped_map({{Any("b"), Any(2)}})))),
            "error: Cannot modify frozen value");
}

TEST(MutableMaps, AClassExtendsThroughItsOwnSet) {
  Any store = string_int_map({});
  Any map = backed_map("BackedMap", store);
  I_MutableMap_Generic face = mutable_map(map);
  EXPECT_FALSE(I_Map_Generic::cast(map).empty());
  EXPECT_EQ(shown(face.extend(I_Map_Generic(untyped_map({{Any("a"), Any(1)}})))), "none");
  EXPECT_EQ(shown(store), "{'a':1}");
  // The pairs stored before the failing one stay.
  Any other = untyped_map({{Any("b"), Any(2)}});
  HashMap_Generic(other).set(Any("c"), Any("x"));
  EXPECT_EQ(shown(face.extend(I_Map_Generic(other))), "error: [HashMap::set] Invalid value: x.");
  EXPECT_EQ(shown(store), "{'a':1,'b':2}");
  EXPECT_EQ(shown(face.remove(Any("a"))), "1");
  EXPECT_EQ(shown(face.length()), "1");
  EXPECT_EQ(shown(face.clear()), "none");
  EXPECT_EQ(shown(store), "{}");
}

TEST(MutableMaps, CastAndTypes) {
  EXPECT_TRUE(I_MutableMap_Generic::cast(empty_list()).empty());
  Any map = string_int_map({});
  Class_Generic const& generic = I_MutableMap_Generic::getClass();
  EXPECT_TRUE(
      I_MutableMap_Generic::getTypeInstance(String::getType(), Integer::getType(), generic).matches(map));
  EXPECT_FALSE(
      I_MutableMap_Generic::getTypeInstance(String::getType(), Any::getType(), generic).matches(map));
  EXPECT_TRUE(I_MutableMap_Generic::getType().matches(map));
}

}  // namespace mutable_map_test
}  // namespace quon
