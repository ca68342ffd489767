// The map interface over hash maps and over a class that gives only its
// abstract members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_map.h"
#include "zshared/quon/collections/i_tuple.h"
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
namespace map_interface_test {
namespace {

using namespace quon::testing::collection_names;

I_Map_Generic map_face(Any const& value) {
  return quon::testing::face_of<I_Map_Generic>(value);
}

Any property(char const* name, Any value) {
  return class_builder_base::property_entry(
      String(name), Property::create(make_callable(1, [value](std::span<Any const>) { return value; })));
}

// A map of the keys "a" and "b" whose values are 1 and `b_value`.
Any two_keys(char const* name, Any b_value) {
  object_value_class::type_arguments arguments;
  arguments.push_back(String::getType());
  arguments.push_back(Integer::getType());
  Class_Generic parent = I_Map_Generic::getClass().object()->instantiate(std::move(arguments)).unwrap();
  auto value_of = [b_value](Any const& key) -> Any {
    std::string k(String(unwrap(key)).u8());
    return k == "a" ? Any(1) : k == "b" ? b_value : Any();
  };
  small_vector<Any, 6> keys;
  keys.push_back(Any("a"));
  keys.push_back(Any("b"));
  Any methods =
      list_of({Any(23), parent,
               named_callable("contains", 2,
                              [value_of](std::span<Any const> a) { return Any(!value_of(a[1]).empty()); }),
               named_callable("get", 3, [value_of](std::span<Any const> a) {
                 Any v = value_of(a[1]);
                 return v.empty() ? a[2] : v;
               })});
  Any properties =
      list_of({Any(31), parent, property("keys", List_Generic::create(std::move(keys))),
               property("keysType", String::getType()), property("valuesType", Integer::getType())});
  Class_Generic cls = define({Any(name), list_of({Any(9), parent}), methods, properties});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

TEST(MapInterface, HashMapsAnswerFromTheirStorage) {
  Any def = Any("fallback");
  struct row {
    char const* name;
    Any map;
    std::function<Any(I_Map_Generic const&)> ask;
    char const* answer;
  };
  row const rows[] = {
      {"empty is empty", string_int_map({}), [](auto const& m) { return Any(m.isEmpty()); }, "TRUE"},
      {"empty length", string_int_map({}), [](auto const& m) { return Any(m.length()); }, "0"},
      {"empty keys", string_int_map({}), [](auto const& m) { return Any(m.keys()); }, "[]"},
      {"empty values", string_int_map({}), [](auto const& m) { return Any(m.values()); }, "[]"},
      {"contains", string_int_map({{"a", 1}}), [](auto const& m) { return Any(m.contains(Any("a"))); },
       "TRUE"},
      {"contains not", string_int_map({{"a", 1}}), [](auto const& m) { return Any(m.contains(Any("b"))); },
       "FALSE"},
      {"a list key is never there", string_int_map({{"a", 1}}),
       [](auto const& m) { return Any(m.contains(List_Generic::create({}))); }, "FALSE"},
      {"get", string_int_map({{"a", 1}}), [](auto const& m) { return Any(m.get(Any("a"))); }, "1"},
      {"get missing", string_int_map({{"a", 1}}), [](auto const& m) { return Any(m.get(Any("z"))); }, "none"},
      {"get of a list key", string_int_map({{"a", 1}}),
       [](auto const& m) { return Any(m.get(List_Generic::create({}))); }, "none"},
      {"keys and values pair up", string_int_map({{"a", 1}, {"b", 2}}),
       [](auto const& m) { return Any(shown(m.keys()) == "['a','b']" ? m.values() : m.keys()); }, "[1,2]"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(r.ask(map_face(r.map))), r.answer);
  }
  I_Map_Generic map = map_face(string_int_map({{"a", 1}}));
  EXPECT_TRUE(Any(map.get(Any("z"), def)).same_object(def));
  EXPECT_TRUE(map.keysType() == String::getType());
  EXPECT_TRUE(map.valuesType() == Integer::getType());
  EXPECT_TRUE(I_Map_Generic::getType().matches(map));
  EXPECT_TRUE(I_Map_Generic::cast(List_Generic::create({})).empty());
  Any with_prototype(instance_ptr{object_value_instance::create(define({Any("MapPrototyped")}).object())});
  with_prototype.get()->set_prototype(Any(map));
  EXPECT_TRUE(Any(I_Map_Generic::cast(with_prototype)).same_object(map));
}

TEST(MapInterface, AClassWithTheAbstractMembersAnswersTheRest) {
  Any map = two_keys("TwoKeys", Any(2));
  I_Map_Generic face = map_face(map);
  EXPECT_EQ(shown(face.length()), "2");
  EXPECT_EQ(shown(face.isEmpty()), "FALSE");
  EXPECT_EQ(shown(face.values()), "[1,2]");
  EXPECT_EQ(shown(face.get(Any("b"))), "2");
  EXPECT_EQ(shown(face.contains(Any("z"))), "FALSE");
  EXPECT_EQ(shown(I_Iterable_Generic(map).collect()), "[('a',1),('b',2)]");
  // Its items are (key, value) tuples of its two types.
  Type entries = I_Iterable_Generic(map).elementsType();
  EXPECT_TRUE(entries.matches(I_Tuple_Generic::createInstance({Any("a"), Any(1)})));
  EXPECT_FALSE(entries.matches(I_Tuple_Generic::createInstance({Any("a"), Any("x")})));
  EXPECT_TRUE(face.keysType() == String::getType());
  Type typed =
      I_Map_Generic::getTypeInstance(String::getType(), Integer::getType(), I_Map_Generic::getClass());
  EXPECT_TRUE(typed.matches(map));
  EXPECT_FALSE(
      I_Map_Generic::getTypeInstance(Integer::getType(), Integer::getType(), I_Map_Generic::getClass())
          .matches(map));
  Any bad = two_keys("BadValues", Any("x"));
  EXPECT_EQ(shown(map_face(bad).values()), "error: [BadValues::values] Unable to cast value: x.");
  EXPECT_EQ(std::string(I_Map_Generic::errorInvalidValue(face, Any(3)).message().u8()),
            "[TwoKeys::get] Returned invalid value: 3.");
}

TEST(MapInterface, NativeBuiltMapsKeepTheLastEqualKey) {
  I_Map_Generic made = I_Map_Generic::createInstance(String::getType(), Integer::getType());
  made.setUnsafe(I_Immutable(Any("k")), Any(1));
  made.setUnsafe(I_Immutable(Any("k")), Any(2));
  EXPECT_EQ(shown(made.length()), "1");
  EXPECT_EQ(shown(made.get(Any("k"))), "2");
}

}  // namespace map_interface_test
}  // namespace quon
