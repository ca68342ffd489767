// The script class Tuple<...> and the native tuple face: make, the exact
// casts and types of element-typed tuples, the factories and immutability of
// instantiations, and the members as a script calls them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_tuple.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/class_coerce.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace tuple_class_test {
namespace {

using namespace quon::testing::collection_names;

Any tuple_of(std::initializer_list<Any> items) {
  small_vector<Any, 6> v;
  for (Any const& i : items) v.push_back(i);
  return Any(instance_ptr{object_value_tuple::create(std::move(v))});
}

Any tuple_call(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no member"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

// A class-level member called without an instance.
Any independent_call(char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> found = Tuple_Generic::getClass().definedMethod(meta_method_untyped(name));
  if (found.empty()) return Error(String("no member"));
  return I_Callable_Generic(static_cast<Any const&>(found))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

Class_Generic tuple_class(std::vector<Type> const& types) {
  return internal::instantiate_tuple(types);
}

}  // namespace

TEST(TupleClass, MakeSharesTheCollectedItems) {
  Any pending = Computed_Generic::make(Any(5));
  Union<Tuple_Generic, Computed<Tuple_Generic>, Error> made =
      Tuple_Generic::make(I_Iterable_Generic(list_of({Any(1), pending})));
  ASSERT_FALSE(made.isError());
  Tuple_Generic tuple(unwrap(made));
  ASSERT_EQ(tuple.length(), 2u);
  EXPECT_TRUE(tuple.object()->items()[1].same_object(pending)) << "a computed item stays itself";
  EXPECT_EQ(shown(Tuple_Generic::make(I_Iterable_Generic(list_of({})))), "()");
  EXPECT_EQ(shown(Tuple_Generic::make(I_Iterable_Generic(Any("ab")))), "(97,98)");
}

TEST(TupleClass, CastsAndTypesTellElementTypedTuplesExactly) {
  std::vector<Type> const int_string{Integer::getType(), String::getType()};
  Any pair = tuple_of({Any(1), Any("a")});
  struct cast_row {
    char const* name;
    Any value;
    std::vector<Type> types;
    bool accepted;
    bool of_int_string;  // what the type of (Integer, String) says
  } const rows[] = {
      {"matching", pair, int_string, true, true},
      {"one type", pair, {Integer::getType()}, false, true},
      {"swapped types", pair, {String::getType(), Integer::getType()}, false, true},
      {"three against two", tuple_of({Any(1), Any(2), Any(3)}), int_string, false, false},
      {"a list", list_of({Any(1), Any("a")}), int_string, false, false},
      {"a computed tuple", Computed_Generic::make(pair), int_string, true, true},
  };
  Type const typed = Tuple_Generic::getTypeInstance(int_string, tuple_class(int_string));
  for (cast_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!Tuple_Generic::castInstance(r.value, r.types).empty(), r.accepted);
    EXPECT_EQ(typed.matches(r.value), r.of_int_string);
  }
  EXPECT_FALSE(Tuple_Generic::cast(Computed_Generic::make(pair)).empty());
  EXPECT_TRUE(Tuple_Generic::cast(list_of({})).empty());
  EXPECT_TRUE(Tuple_Generic::getType().matches(pair));
  EXPECT_FALSE(Tuple_Generic::getType().matches(list_of({})));
  EXPECT_TRUE((Tuple<Integer, String>::getType().matches(pair)));
  EXPECT_TRUE((Tuple<Integer, String>::cast(tuple_of({Any("a"), Any(1)})).empty()));
}

TEST(TupleClass, InstantiationsMakeTuplesAndAreImmutableWhenTheirTypesAre) {
  struct immutability {
    char const* name;
    std::vector<Type> types;
    bool immutable;
  } const rows[] = {
      {"Integer, String", {Integer::getType(), String::getType()}, true},
      {"Integer, a list class", {Integer::getType(), List<Integer>::getType()}, false},
      {"Integer, None", {Integer::getType(), None::getType()}, true},
  };
  for (immutability const& r : rows) {
    SCOPED_TRACE(r.name);
    Class_Generic cls = tuple_class(r.types);
    EXPECT_EQ(cls.isAncestor(I_Immutable::getClass()), r.immutable);
  }
  Class_Generic cls = tuple_class({Integer::getType(), String::getType()});
  EXPECT_EQ(shown(cls(Any(1), Any("x"))), "(1,'x')");
  EXPECT_TRUE(cls.isAncestor(I_Cloneable::getClass()));
}

// The tuples take I_Tuple as a parent and its conversion with it; the packs,
// which derive from the tuples, give that conversion up.
TEST(TupleClass, TuplesAreTuplesOfTheInterfaceAndPacksKeepTheirOwnConversion) {
  Class_Generic const& tuples = Tuple_Generic::getClass();
  Class_Generic const& face = I_Tuple_Generic::getClass();
  meta_method_untyped const try_from("__tryFrom__");
  EXPECT_TRUE(tuples.isAncestor(face));
  EXPECT_TRUE(tuples.isAncestor(I_Sequence_Generic::getClass()));
  ASSERT_NE(tuples.object()->find_method(try_from), nullptr);
  EXPECT_TRUE(tuples.object()->find_method(try_from)->same_object(*face.object()->find_method(try_from)))
      << "the very callable of the interface";
  Class_Generic pair = tuple_class({Integer::getType(), String::getType()});
  EXPECT_TRUE(pair.isAncestor(face));
  EXPECT_NE((pair.object()->cast_mask() & cast_bits::TUPLE), 0u);
  struct conversion {
    char const* name;
    Any value;
    Class_Generic cls;
    char const* answer;
  } const rows[] = {
      {"a list to (Integer, String)", list_of({Any(1), Any("a")}), pair, "(1,'a')"},
      {"a list of three to (Integer, String)", list_of({Any(1), Any("a"), Any("b")}), pair, "none"},
      {"an empty list to the plain class", list_of({}), tuples, "()"},
      {"a list to the plain class", list_of({Any(1)}), tuples, "none"},
      {"no iterable", Any(3), pair, "none"},
  };
  for (conversion const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(independent_call("__tryFrom__", {r.value, r.cls})), r.answer);
  }
  Class_Generic const& packs = Ellipsis_Generic::getClass();
  EXPECT_TRUE(packs.isAncestor(tuples));
  EXPECT_EQ(packs.object()->find_method(try_from), nullptr);
  EXPECT_EQ(internal::instantiate_ellipsis(Integer::getType()).object()->find_method(try_from), nullptr);
}

TEST(TupleClass, TheMembersAsAScriptCallsThem) {
  Any pair = tuple_of({Any(1), Any(false)});
  struct member_row {
    char const* name;
    std::function<Any()> call;
    char const* answer;
  } const rows[] = {
      {"make",
       [] {
         return independent_call("make", {Any(1), Any(false)});
       },
       "(1,FALSE)"},
      {"make of nothing", [] { return independent_call("make"); }, "()"},
      {"at", [&] { return tuple_call(pair, "at", {Any(0)}); }, "1"},
      {"at out of range", [&] { return tuple_call(pair, "at", {Any(2)}); }, "error: Index out of range: 2."},
      {"atOr",
       [] {
         return tuple_call(tuple_of({Any(1)}), "atOr", {Any(1), Any(123)});
       },
       "123"},
      {"__len__", [&] { return pair.propertyValue(meta_property_untyped("__len__")); }, "2"},
      {"clone", [&] { return tuple_call(pair, "clone"); }, "(1,FALSE)"},
      {"deepClone", [&] { return tuple_call(pair, "deepClone"); }, "(1,FALSE)"},
  };
  for (member_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shown(r.call()), r.answer);
  }
  EXPECT_FALSE(unwrap(tuple_call(pair, "clone")).same_object(pair));
}

// Coercing to an element-typed tuple class goes through the tuple
// interface's conversion, and a tuple that fits already is kept as it is.
TEST(TupleClass, ValuesCoerceToAnElementTypedTupleClass) {
  Class_Generic pair_class = tuple_class({Integer::getType(), String::getType()});
  Any fitting = tuple_of({Any(1), Any("a")});
  struct coerce_row {
    char const* name;
    Any value;
    char const* answer;
  } const rows[] = {
      {"a list that fits", list_of({Any(1), Any("a")}), "(1,'a')"},
      {"a list whose items convert", list_of({Any(2.0), Any("b")}), "(2,'b')"},
      {"a list too short", list_of({Any(1)}), "error: "},
      {"a list whose item cannot convert", list_of({Any("x"), Any("a")}), "error: "},
      {"a tuple that fits", fitting, "(1,'a')"},
      {"a tuple in the other order", tuple_of({Any("a"), Any(1)}), "error: "},
  };
  for (coerce_row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string by_class = shown(coerce_to_class(pair_class, r.value));
    std::string by_type = shown(coerce(Tuple<Integer, String>::getType(), r.value));
    EXPECT_EQ(by_class.substr(0, std::string(r.answer).size()), r.answer) << by_class;
    EXPECT_EQ(by_type.substr(0, std::string(r.answer).size()), r.answer) << by_type;
  }
  EXPECT_EQ(shown(coerce_to_class(pair_class, list_of({Any(1)}))), "error: Unsupported conversion");
  EXPECT_TRUE(unwrap(coerce_to_class(pair_class, fitting)).same_object(fitting));
  EXPECT_TRUE(kind_of(fitting, pair_class));
  EXPECT_FALSE(kind_of(tuple_of({Any(1)}), pair_class));
  EXPECT_TRUE(kind_of(fitting, Tuple_Generic::getClass()));
}

}  // namespace tuple_class_test
}  // namespace quon
