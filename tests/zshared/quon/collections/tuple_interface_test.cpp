// The tuple interface: casts, element-typed types and the conversion of
// iterables into typed tuples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/i_tuple.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace tuple_interface_test {
namespace {

using namespace quon::testing::collection_names;

Any tuple_of(std::vector<Any> values) {
  return I_Tuple_Generic::createInstance(std::move(values));
}

Any list_with(std::initializer_list<Any> values) {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Class_Generic tuple_class(std::vector<Type> types) {
  object_value_class::type_arguments arguments;
  for (Type& t : types) arguments.push_back(std::move(t));
  return Class_Generic(I_Tuple_Generic::getClass().object()->instantiate(std::move(arguments)).unwrap());
}

// An instance of a class derived from I_Tuple whose `__len__` answers `len`.
Any tuple_instance(char const* name, Any len) {
  Class_Generic parent = tuple_class({Integer::getType(), Integer::getType(), Integer::getType()});
  Any at = make_callable(2, [](std::span<Any const> a) { return Any(Integer(unwrap(a[1])).value() + 1); });
  I_Callable_Generic(at).object()->rename(String("at"));
  Any length = class_builder_base::property_entry(
      String("__len__"), Property::create(make_callable(1, [len](std::span<Any const>) { return len; })));
  Class_Generic cls = define({Any(name), list_of({Any(9), parent}), list_of({Any(23), parent, at}),
                              list_of({Any(31), parent, length})});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

TEST(TupleInterface, CastsAndLengths) {
  Any empty = tuple_of({});
  EXPECT_TRUE(I_Tuple_Generic(empty).isEmpty());
  EXPECT_EQ(I_Tuple_Generic(empty).length(), 0);
  Any three = tuple_of({Any(1), Any(2), Any(3)});
  I_Callable_Generic later = make_callable(0, [three](std::span<Any const>) { return three; });
  Any computed(instance_ptr{new object_value_computed(later, {}, Type(), Computed_Generic::Policy::LAZY)});
  EXPECT_TRUE(Any(I_Tuple_Generic::cast(computed)).same_object(three));
  EXPECT_TRUE(I_Tuple_Generic::cast(list_with({Any(1)})).empty());
  Any list_over_tuple = list_with({});
  list_over_tuple.get()->set_prototype(Any(three));
  EXPECT_TRUE(Any(I_Tuple_Generic::cast(list_over_tuple)).same_object(three));
  Any instance = tuple_instance("ThreeLong", Any(3));
  ASSERT_FALSE(I_Tuple_Generic::cast(instance).empty());
  EXPECT_EQ(I_Tuple_Generic(instance).length(), 3);
  EXPECT_FALSE(I_Tuple_Generic(instance).isEmpty());
  EXPECT_THROW(I_Tuple_Generic(tuple_instance("WordLong", Any("three"))).length(), std::exception);
  EXPECT_TRUE(I_Tuple_Generic::getType().matches(three));
  EXPECT_TRUE(I_Tuple_Generic::getType().matches(instance));
  EXPECT_FALSE(I_Tuple_Generic::getType().matches(list_with({})));
}

TEST(TupleInterface, ElementTypesPerPosition) {
  std::vector<Type> two_integers{Integer::getType(), Integer::getType()};
  Type typed = I_Tuple_Generic::getTypeInstance(two_integers, tuple_class(two_integers));
  struct row {
    char const* name;
    Any value;
    bool accepted;
  };
  row const rows[] = {
      {"two integers", tuple_of({Any(1), Any(2)}), true},
      {"an integer and a string", tuple_of({Any(1), Any("a")}), false},
      {"three integers", tuple_of({Any(1), Any(2), Any(3)}), false},
      {"a list", list_with({Any(1), Any(2)}), false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(typed.matches(r.value), r.accepted);
    EXPECT_EQ(!I_Tuple_Generic::castInstance(r.value, two_integers).empty(), r.accepted);
  }
  Any three = tuple_of({Any(1), Any(2), Any(3)});
  std::vector<Type> three_integers{Integer::getType(), Integer::getType(), Integer::getType()};
  EXPECT_TRUE(I_Tuple_Generic::castInstance(three, three_integers).same_object(three));
  // A tuple of A and B is a sequence of the union of A and B.
  Class_Generic mixed = tuple_class({Integer::getType(), String::getType()});
  Type element;
  for (Any const& ancestor : mixed.object()->ancestors()) {
    auto const* parent = static_cast<object_value_class const*>(ancestor.get());
    if (parent->parent_generic() == I_Sequence_Generic::getClass().object() &&
        !parent->parameter_values().empty())
      element = parent->parameter_values()[0];
  }
  ASSERT_FALSE(element.empty());
  EXPECT_TRUE(Integer::getType().conformsTo(element));
  EXPECT_TRUE(String::getType().conformsTo(element));
  EXPECT_FALSE(Float::getType().conformsTo(element));
}

TEST(TupleInterface, TryFromConvertsIterables) {
  struct row {
    char const* name;
    Any value;
    std::vector<Type> types;
    char const* answer;
  };
  row const rows[] = {
      {"fits", list_with({Any(1), Any("a")}), {Integer::getType(), String::getType()}, "(1,'a')"},
      {"count differs",
       list_with({Any(1), Any("a")}),
       {Integer::getType(), String::getType(), String::getType()},
       "none"},
      {"no types", list_with({Any(1)}), {}, "none"},
      {"empty to no types", list_with({}), {}, "()"},
      {"coerced", list_with({Any(2.0)}), {Integer::getType()}, "(2)"},
      {"coercion fails", list_with({Any("x")}), {Integer::getType()}, "error: "},
      {"not iterable", Any(3), {Integer::getType()}, "none"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Class_Generic cls = r.types.empty() ? Class_Generic(I_Tuple_Generic::getClass()) : tuple_class(r.types);
    std::string got = shown(I_Tuple_Generic::tryFrom(r.value, cls));
    EXPECT_EQ(got.substr(0, std::string(r.answer).size()), r.answer) << got;
  }
}

}  // namespace tuple_interface_test
}  // namespace quon
