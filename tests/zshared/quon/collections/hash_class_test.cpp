// The script classes HashMap<K, V> and HashSet<T>: instantiation and its
// refusals, the factories, and the members as a script calls them, with
// their texts and the frozen refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/generic_class.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace hash_class_test {
namespace {

using namespace quon::testing::collection_names;

Any call_member(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no member"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

Any read(Any const& self, char const* name) {
  return self.propertyValue(meta_property_untyped(name));
}

Any instantiate(Any const& generic, std::initializer_list<Type> types) {
  std::vector<Any> args(types.begin(), types.end());
  return unwrap(Any(generic).call_n(args.data(), static_cast<unsigned>(args.size())));
}

Class_Generic class_made(Any const& made) {
  if (Class_Generic::cast(made).empty()) {
    ADD_FAILURE() << "no class: " << shown(made);
    return Class_Generic();
  }
  return Class_Generic(made);
}

Class_Generic map_class(Type const& keys, Type const& values) {
  return class_made(instantiate(HashMap_Generic::getClass(), {keys, values}));
}

Class_Generic set_class(Type const& type) {
  return class_made(instantiate(HashSet_Generic::getClass(), {type}));
}

Any int_strings(std::initializer_list<Any> pairs) {
  return unwrap(map_class(Integer::getType(), String::getType())(list_of(pairs)));
}

Any int_set(std::initializer_list<Any> items) {
  return unwrap(set_class(Integer::getType())(list_of(items)));
}

struct row {
  char const* name;
  std::function<Any(Any const&)> call;
  char const* answer;
  char const* after;
};

void check(std::vector<row> const& rows, std::function<Any()> const& make) {
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any value = make();
    EXPECT_EQ(shown(r.call(value)), r.answer);
    EXPECT_EQ(shown(value), r.after);
  }
}

}  // namespace

TEST(HashMapClass, InstantiationsCheckTheirKeyTypeAndMakeMaps) {
  Any refused = instantiate(HashMap_Generic::getClass(), {List<Integer>::getType(), Any::getType()});
  ASSERT_TRUE(is_error_result(refused));
  EXPECT_EQ(shown(refused).rfind("error: [", 0), 0u);
  EXPECT_NE(shown(refused).find("] Only immutable objects must be used as keys."), std::string::npos);
  Class_Generic cls = map_class(Integer::getType(), String::getType());
  ASSERT_FALSE(cls.empty());
  EXPECT_TRUE(cls.isAncestor(I_MutableMap_Generic::getClass()));
  EXPECT_TRUE(cls.isAncestor(I_Cloneable::getClass()));
  EXPECT_EQ(shown(cls()), "{}");
  // The built-in maps, as the other value classes, take no children.
  EXPECT_TRUE(HashMap_Generic::getClass().isFinalized());
  std::string refusal =
      quon::testing::message_of(defclass(List_Generic(list_of({Any("MapChild"), list_of({Any(9), cls})}))));
  EXPECT_NE(refusal.find("Unable to use finalized class"), std::string::npos) << refusal;
  struct made {
    char const* name;
    Any source;
    char const* expected;
  } const rows[] = {
      {"first pair of a key wins", list_of({list_of({Any(0), Any("ABC")}), list_of({Any(0), Any("XYZ")})}),
       "{0:'ABC'}"},
      {"a key of another type", list_of({list_of({Any("a"), Any("b")})}),
       "error: [HashMap<Integer, String>] The key type is incompatible: a."},
      {"a value of another type", list_of({list_of({Any(1), Any(2)})}),
       "error: [HashMap<Integer, String>] The value type is incompatible: 2."},
      {"an element that is no pair", list_of({Any(1)}), "error"},
  };
  for (made const& m : rows) {
    SCOPED_TRACE(m.name);
    std::string got = shown(cls(m.source));
    EXPECT_EQ(got.substr(0, std::string(m.expected).size()), m.expected);
  }
}

TEST(HashMapClass, TheMembersAsAScriptCallsThem) {
  check(
      {
          {"get", [](Any const& m) { return call_member(m, "get", {Any(0)}); }, "'ABC'", "{0:'ABC'}"},
          {"get of an absent key", [](Any const& m) { return call_member(m, "get", {Any(5)}); }, "none",
           "{0:'ABC'}"},
          {"get with a default",
           [](Any const& m) {
             return call_member(m, "get", {Any(5), Any(7)});
           },
           "7", "{0:'ABC'}"},
          {"contains", [](Any const& m) { return call_member(m, "contains", {Any(0)}); }, "TRUE",
           "{0:'ABC'}"},
          {"set",
           [](Any const& m) {
             return call_member(m, "set", {Any(1), Any("x")});
           },
           "none", "{0:'ABC',1:'x'}"},
          {"set of a value of another type",
           [](Any const& m) {
             return call_member(m, "set", {Any(1), Any(2)});
           },
           "error: An invalid value: 2.", "{0:'ABC'}"},
          {"set of a mutable key",
           [](Any const& m) {
             return Any(is_error_result(call_member(m, "set", {list_of({}), Any("x")})));
           },
           "TRUE", "{0:'ABC'}"},
          {"remove", [](Any const& m) { return call_member(m, "remove", {Any(0)}); }, "'ABC'", "{}"},
          {"clear", [](Any const& m) { return call_member(m, "clear"); }, "none", "{}"},
          {"extend",
           [](Any const& m) {
             return call_member(m, "extend", {int_strings({list_of({Any(2), Any("y")})})});
           },
           "none", "{0:'ABC',2:'y'}"},
          {"__add__ takes the right value",
           [](Any const& m) {
             return call_member(m, "__add__", {int_strings({list_of({Any(0), Any("new")})})});
           },
           "{0:'new'}", "{0:'ABC'}"},
          {"__add__ of a key of another type",
           [](Any const& m) {
             return call_member(m, "__add__", {string_int_map({{"k", 1}})});
           },
           "error: An invalid key: k.", "{0:'ABC'}"},
          {"swap",
           [](Any const& m) {
             return call_member(m, "swap", {int_strings({list_of({Any(9), Any("z")})})});
           },
           "none", "{9:'z'}"},
          {"swap with itself", [](Any const& m) { return call_member(m, "swap", {m}); }, "none", "{0:'ABC'}"},
          {"swap with other types", [](Any const& m) { return call_member(m, "swap", {string_int_map({})}); },
           "error: Types mismatch.", "{0:'ABC'}"},
          {"clone", [](Any const& m) { return call_member(m, "clone"); }, "{0:'ABC'}", "{0:'ABC'}"},
          {"__len__", [](Any const& m) { return read(m, "__len__"); }, "1", "{0:'ABC'}"},
          {"__isEmpty__", [](Any const& m) { return read(m, "__isEmpty__"); }, "FALSE", "{0:'ABC'}"},
          {"keys", [](Any const& m) { return read(m, "keys"); }, "[0]", "{0:'ABC'}"},
          {"values", [](Any const& m) { return read(m, "values"); }, "['ABC']", "{0:'ABC'}"},
          {"__init__ refuses a value that is not iterable",
           [](Any const& m) { return Any(is_error_result(call_member(m, "__init__", {Any(3)}))); }, "TRUE",
           "{0:'ABC'}"},
      },
      [] {
        return int_strings({list_of({Any(0), Any("ABC")})});
      });
  Any frozen = int_strings({list_of({Any(0), Any("ABC")})});
  frozen.get()->freeze();
  EXPECT_EQ(shown(call_member(frozen, "set", {Any(1), Any("x")})), "error: Cannot modify frozen value");
  EXPECT_EQ(shown(call_member(frozen, "clear")), "error: Cannot modify frozen value");
  EXPECT_EQ(shown(call_member(frozen, "remove", {Any(0)})), "error: Cannot modify frozen value");
}

TEST(HashSetClass, InstantiationsCheckTheirElementTypeAndMakeSets) {
  Any refused = instantiate(HashSet_Generic::getClass(), {List<Integer>::getType()});
  ASSERT_TRUE(is_error_result(refused));
  EXPECT_NE(shown(refused).find("] Only immutables objects must be used as elements."), std::string::npos);
  Class_Generic cls = set_class(Integer::getType());
  ASSERT_FALSE(cls.empty());
  EXPECT_TRUE(cls.isAncestor(I_MutableSet_Generic::getClass()));
  EXPECT_EQ(shown(cls()), "{}");
  EXPECT_EQ(shown(cls(list_of({Any(0), Any(1), Any(0)}))), "{0,1}");
  EXPECT_EQ(shown(cls(list_of({Any(0), Any("a")}))),
            "error: [HashSet<Integer>] The item type is incompatible: a.");
}

TEST(HashSetClass, TheNativeFaceCopiesExchangesAndTypesExactly) {
  HashSet_Generic a(int_set({1, 2})), b(int_set({3}));
  EXPECT_EQ(a.copyItems().size(), 2u);
  a.swapChecked(b);
  EXPECT_EQ(shown(a), "{3}");
  EXPECT_EQ(shown(b), "{1,2}");
  Class_Generic integers = set_class(Integer::getType());
  EXPECT_TRUE(HashSet_Generic::getTypeInstance(Integer::getType(), integers).matches(a));
  EXPECT_FALSE(HashSet_Generic::getTypeInstance(I_Immutable::getType(), integers).matches(a));
  EXPECT_TRUE(HashSet_Generic::getType().matches(a));
  EXPECT_FALSE(HashSet_Generic::cast(Computed_Generic::make(a)).empty());
  EXPECT_EQ(shown(Any(a.insertChecked(Any("any")))), "TRUE") << "the checked insertion tests no type";
}

TEST(HashSetClass, TheMembersAsAScriptCallsThem) {
  check(
      {
          {"insert", [](Any const& s) { return call_member(s, "insert", {Any(3)}); }, "TRUE", "{1,2,3}"},
          {"insert of one that is there", [](Any const& s) { return call_member(s, "insert", {Any(1)}); },
           "FALSE", "{1,2}"},
          {"insert of another type", [](Any const& s) { return call_member(s, "insert", {Any("a")}); },
           "error: [HashSet<Integer>::insert] An invalid object: a.", "{1,2}"},
          {"extend with one bad item",
           [](Any const& s) {
             return call_member(s, "extend", {list_of({Any(5), Any("a")})});
           },
           "error: [HashSet::extend] An invalid object: a.", "{1,2}"},
          {"remove", [](Any const& s) { return call_member(s, "remove", {Any(1)}); }, "TRUE", "{2}"},
          {"remove of an absent item", [](Any const& s) { return call_member(s, "remove", {Any(9)}); },
           "FALSE", "{1,2}"},
          {"contains of another type", [](Any const& s) { return call_member(s, "contains", {Any("1")}); },
           "FALSE", "{1,2}"},
          {"contains of a mutable value",
           [](Any const& s) { return Any(is_error_result(call_member(s, "contains", {list_of({})}))); },
           "TRUE", "{1,2}"},
          {"__add__", [](Any const& s) { return call_member(s, "__add__", {list_of({Any(3)})}); }, "{1,2,3}",
           "{1,2}"},
          {"__add__ of another type",
           [](Any const& s) { return call_member(s, "__add__", {list_of({Any("a")})}); },
           "error: An invalid object: a.", "{1,2}"},
          {"__sub__ skips other types",
           [](Any const& s) {
             return call_member(s, "__sub__", {list_of({Any(1), Any("a")})});
           },
           "{2}", "{1,2}"},
          {"swap with another element type",
           [](Any const& s) {
             Any strings = unwrap(set_class(String::getType())());
             return call_member(s, "swap", {strings});
           },
           "error: Elements types mismatch.", "{1,2}"},
          {"swap", [](Any const& s) { return call_member(s, "swap", {int_set({7})}); }, "none", "{7}"},
          {"clear", [](Any const& s) { return call_member(s, "clear"); }, "none", "{}"},
          {"__len__", [](Any const& s) { return read(s, "__len__"); }, "2", "{1,2}"},
          {"__isEmpty__", [](Any const& s) { return read(s, "__isEmpty__"); }, "FALSE", "{1,2}"},
      },
      [] {
        return int_set({1, 2});
      });
}

TEST(HashSetClass, AFrozenSetRefusesEveryChangeAndIteratesASnapshot) {
  Any set = int_set({1, 2});
  I_Iterator_Generic items(call_member(set, "iter"));
  call_member(set, "insert", {Any(3)});
  int seen = 0;
  for (;;) {
    Any next = unwrap(items.next());
    if (is_error_result(next)) break;
    ++seen;
  }
  EXPECT_EQ(seen, 2) << "the iterator walks the items there when it was made";
  set.get()->freeze();
  char const* frozen = "error: Cannot modify frozen value";
  EXPECT_EQ(shown(call_member(set, "insert", {Any(4)})), frozen);
  EXPECT_EQ(shown(call_member(set, "remove", {Any(9)})), frozen);
  EXPECT_EQ(shown(call_member(set, "clear")), frozen);
  EXPECT_EQ(shown(call_member(set, "swap", {int_set({})})), frozen);
  Any empty_frozen = int_set({});
  empty_frozen.get()->freeze();
  EXPECT_EQ(shown(call_member(empty_frozen, "clear")), "none");
  EXPECT_EQ(shown(call_member(call_member(set, "clone"), "insert", {Any(4)})), "TRUE");
}

}  // namespace hash_class_test
}  // namespace quon
