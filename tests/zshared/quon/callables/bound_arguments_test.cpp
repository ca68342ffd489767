#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace {

// The arguments as the digits of one number, so a test sees their order:
// (1, 2, 3) gives 123.
I_Callable_Generic digits(int parameters, char const* signature = nullptr) {
  I_Callable_Generic fn = make_callable(parameters, [](std::span<Any const> args) {
    int64_t made = 0;
    for (Any const& a : args) made = made * 10 + Integer(a).value();
    return Any(static_cast<long long>(made));
  });
  fn.object()->rename(String("digits"));
  if (signature) fn.object()->set_signature(String(signature));
  return fn;
}

List_Generic items(std::vector<int> const& values) {
  small_vector<Any, 6> v;
  for (int i : values) v.push_back(Any(i));
  return List_Generic::create(std::move(v));
}

HashMap_Generic named(std::vector<std::pair<char const*, int>> const& entries) {
  HashMap_Generic map(Any(instance_ptr{object_value_hash_map::create(Any(), Any(), immutable_map())}));
  for (auto const& [name, value] : entries) map.set(Any(name), Any(value));
  return map;
}

int64_t number(Any const& result) {
  Error error = Error::cast(result);
  if (error.hasError()) ADD_FAILURE() << error.message().u8();
  return error.hasError() ? -1 : Integer(result).value();
}

TEST(BoundArguments, PositionalValuesComeBeforeTheCallersOwn) {
  I_Callable_Generic fn = digits(3);
  I_Callable_Generic bound = fn.bindArgumentsFrom(items({1, 2}));
  ASSERT_FALSE(bound.empty());
  EXPECT_FALSE(bound.same_object(fn));
  EXPECT_EQ(number(bound(Any(3))), 123);
  EXPECT_EQ(bound.parameterCount(), 1);
  EXPECT_EQ(bound.name().u8(), "digits");
  // A value stands in for the instance now.
  EXPECT_TRUE(bound.isIndependent());
  // The callable it was made from is unchanged.
  EXPECT_EQ(fn.parameterCount(), 3);
  EXPECT_FALSE(fn.isIndependent());
  EXPECT_EQ(number(fn(Any(4), Any(5), Any(6))), 456);
  // Binding again adds to the values already fixed.
  EXPECT_EQ(number(bound.bindArgumentsFrom(items({7}))()), 127);
}

TEST(BoundArguments, NothingBoundGivesTheCallableOrAForwarder) {
  I_Callable_Generic fn = digits(2);
  EXPECT_TRUE(fn.bindArgumentsFrom(List_Generic()).same_object(fn));
  EXPECT_TRUE(fn.bindArgumentsFrom(items({})).same_object(fn));
  I_Callable_Generic forwarder = fn.bindMultipleArgumentsImpl({});
  ASSERT_FALSE(forwarder.empty());
  EXPECT_FALSE(forwarder.same_object(fn));
  EXPECT_EQ(number(forwarder(Any(8), Any(9))), 89);
  EXPECT_EQ(forwarder.parameterCount(), 2);
  EXPECT_TRUE(I_Callable_Generic().bindArgumentsFrom(items({1})).empty());
}

TEST(BoundArguments, NamedValuesFillTheParametersLeftOut) {
  struct row {
    char const* name;
    char const* signature;
    std::vector<std::pair<char const*, int>> bound;
    std::vector<int> given;
    int64_t result;  // -1: the error below
    char const* error;
  };
  row const rows[] = {
      {"AfterThePositional", "( a: Integer, b: Integer, c: Integer ) -> Integer", {{"b", 5}}, {1}, 15, ""},
      {"GivenValuesTakeTheUnboundParameters",
       "( a: Integer, b: Integer, c: Integer ) -> Integer",
       {{"b", 5}},
       {1, 2},
       152,
       ""},
      {"LeftOverGivenValuesAreDropped",
       "( a: Integer, b: Integer, c: Integer ) -> Integer",
       {{"b", 5}},
       {1, 2, 7},
       152,
       ""},
      {"AllByName", "( a: Integer, b: Integer, c: Integer ) -> Integer", {{"a", 4}, {"b", 5}}, {}, 45, ""},
      {"LastByName", "( a: Integer, b: Integer, c: Integer ) -> Integer", {{"c", 9}}, {1, 2}, 129, ""},
      {"GapTakesItsDefault",
       "( a: Integer, b: Integer = 6, c: Integer = 7 ) -> Integer",
       {{"c", 9}},
       {1},
       169,
       ""},
      {"GapWithoutDefault",
       "( a: Integer, b: Integer, c: Integer ) -> Integer",
       {{"c", 9}},
       {1},
       -1,
       "[digits] Unable to get value for: b."},
      {"UnknownNameIsNotPassed",
       "( a: Integer, b: Integer, c: Integer ) -> Integer",
       {{"z", 9}},
       {1, 2, 3},
       123,
       ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    I_Callable_Generic fn = digits(3, r.signature);
    I_Callable_Generic bound = fn.bindNamedArgumentsFrom(named(r.bound));
    ASSERT_FALSE(bound.empty());
    std::vector<Any> given;
    for (int v : r.given) given.push_back(Any(v));
    Any result = bound.call_n(given.data(), static_cast<unsigned>(given.size()));
    if (r.result < 0) {
      Error error = Error::cast(result);
      ASSERT_TRUE(error.hasError());
      EXPECT_EQ(error.message().u8(), r.error);
      continue;
    }
    EXPECT_EQ(number(result), r.result);
    // Each bound name counts off one parameter, whether it names one or not.
    EXPECT_EQ(bound.parameterCount(), 3 - static_cast<int>(r.bound.size()));
  }
}

TEST(TypedCallables, BindingKeepsTheResultType) {
  I_Callable<Integer> fn(digits(2));
  I_Callable<Integer> bound = fn.bindArgumentsFrom(items({4}));
  EXPECT_EQ(number(bound(Any(2))), 42);
  // Without names of its own the function's parameters are named after their
  // types: arg1, arg2.
  I_Callable<Integer> by_name = fn.bindNamedArgumentsFrom(named({{"arg2", 3}}));
  EXPECT_FALSE(by_name.same_object(fn));
  EXPECT_EQ(number(by_name(Any(1))), 13);
}

TEST(TypedCallables, CastAsksTheResultType) {
  I_Callable_Generic integers = digits(1);
  static_cast<quon::testing::lambda_callable*>(integers.object())->set_result_type(Integer::getType());
  EXPECT_FALSE(I_Callable<None>::cast(Any(integers)).empty());
  EXPECT_FALSE(I_Callable<Untyped>::cast(Any(integers)).empty());
  EXPECT_FALSE(I_Callable<Integer>::cast(Any(integers)).empty());
  EXPECT_TRUE(I_Callable<Class_Generic>::cast(Any(integers)).empty());
  EXPECT_TRUE(I_Callable<Class_Generic>::cast(integers).empty());
  // Not callable at all, or the None object.
  EXPECT_TRUE(I_Callable<None>::cast(Any(3)).empty());
  EXPECT_TRUE(I_Callable<None>::cast(Any(None::value())).empty());
  EXPECT_TRUE(I_Callable<None>::cast(Any()).empty());
  // A weak reference is looked through to its live target.
  WeakRef_Generic weak(integers);
  Union<I_Callable<None>, None> through = I_Callable<None>::cast(Any(weak));
  ASSERT_FALSE(through.empty());
  EXPECT_TRUE(through.same_object(integers));
}

TEST(TypedCallables, CastLooksThroughAPrototype) {
  I_Callable_Generic fn = digits(1);
  Any holder = List_Generic::create(small_vector<Any, 6>());
  ASSERT_TRUE(holder.get()->set_prototype(Any(fn)));
  Union<I_Callable_Generic, None> found = I_Callable_Generic::cast(holder);
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(found.same_object(fn));
}

}  // namespace

namespace {

TEST(CallingWithContainers, ItemsAreThePositionalArguments) {
  I_Callable_Generic fn = digits(3);
  EXPECT_EQ(number(fn.callWith(items({1, 2, 3}))), 123);
  EXPECT_EQ(number(fn.callWith(items({4, 5}))), 45);
  EXPECT_EQ(number(digits(0).callWith(List_Generic())), 0);
}

TEST(CallingWithContainers, EntriesNameTheParameters) {
  struct row {
    char const* name;
    char const* signature;
    std::vector<std::pair<char const*, int>> entries;
    int64_t result;  // -1: the error below
    char const* error;
  };
  row const rows[] = {
      {"Every", "( a: Integer, b: Integer, c: Integer ) -> Integer", {{"c", 3}, {"a", 1}, {"b", 2}}, 123, ""},
      {"DefaultsFillTheRest",
       "( a: Integer, b: Integer = 6, c: Integer = 7 ) -> Integer",
       {{"a", 1}},
       167,
       ""},
      {"MissingRequired",
       "( a: Integer, b: Integer, c: Integer = 7 ) -> Integer",
       {{"a", 1}},
       -1,
       "[digits] Unable to get value for: b."},
      {"MissingFirst",
       "( a: Integer, b: Integer = 6, c: Integer = 7 ) -> Integer",
       {{"c", 1}},
       -1,
       "[digits] Unable to get value for: a."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any result = digits(3, r.signature).callWithNamed(named(r.entries));
    if (r.result < 0) {
      Error error = Error::cast(result);
      ASSERT_TRUE(error.hasError());
      EXPECT_EQ(error.message().u8(), r.error);
    } else {
      EXPECT_EQ(number(result), r.result);
    }
  }
}

// The typed face converts what the callee gives: a class passes, an Error
// passes unchanged, another value becomes the cast Error.
TEST(CallingWithContainers, TypedCallConvertsTheResult) {
  Class_Generic const& list_class = List_Generic::getClass();
  I_Callable<Class_Generic> gives_class(
      make_callable(0, [&](std::span<Any const>) { return Any(list_class); }));
  Any made = gives_class.callWith(List_Generic());
  EXPECT_TRUE(made.same_object(list_class));

  I_Callable<Class_Generic> gives_error(
      make_callable(0, [](std::span<Any const>) { return Any(Error(String("refused"))); }));
  EXPECT_EQ(Error::cast(gives_error.callWith(List_Generic())).message().u8(), "refused");

  I_Callable<Class_Generic> gives_integer(digits(0));
  Error wrong = Error::cast(gives_integer.callWith(List_Generic()));
  ASSERT_TRUE(wrong.hasError());
  std::string text(wrong.message().u8());
  EXPECT_EQ(text.rfind("[Result<", 0), 0u) << text;
}

}  // namespace
