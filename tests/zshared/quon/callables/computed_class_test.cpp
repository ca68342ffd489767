#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/sized_integers.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::lambda_callable;
using quon::testing::make_callable;
using Policy = Computed_Generic::Policy;

namespace computed_class_test {
namespace {

// A source of no parameters declared to return `type`, counting its calls.
I_Callable_Generic source_of(Type const& type, std::atomic<int>* calls = nullptr, Any answer = Any(1)) {
  auto* fn = new lambda_callable(0, [calls, answer](std::span<Any const>) {
    if (calls) ++*calls;
    return answer;
  });
  fn->set_result_type(type);
  return I_Callable_Generic(Any(instance_ptr{fn}));
}

bool accepts(Type const& type, Any const& value) {
  return type.predicate()(value).get() == g_value_boolean_true;
}

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

Any call_method(Any const& self, char const* name, std::initializer_list<Any> args) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  std::vector<Any> all(args);
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(all.data(), static_cast<unsigned>(all.size()));
}

Any property_of(Any const& self, char const* name) {
  return unwrap(Any(self.propertyValue(meta_property_untyped(name))));
}

TEST(ComputedTypes, TheGeneralTypeMatchesEveryComputedValueWithoutEvaluatingIt) {
  std::atomic<int> calls{0};
  Computed_Generic pending = Computed_Generic::make(Policy::CACHED, source_of(Integer::getType(), &calls));
  EXPECT_TRUE(accepts(Computed_Generic::getType(), pending));
  EXPECT_TRUE(accepts(Computed_Generic::getType(), Computed_Generic::make(Any(1))));
  EXPECT_TRUE(accepts(Computed_Generic::getType(), weak_ref(pending)));
  EXPECT_FALSE(accepts(Computed_Generic::getType(), Any(1)));
  EXPECT_FALSE(accepts(Computed_Generic::getType(), None::value()));
  EXPECT_FALSE(accepts(Computed_Generic::getType(), source_of(Any::getType())));
  EXPECT_EQ(calls.load(), 0);
  EXPECT_FALSE(pending.isRequested());
}

TEST(ComputedTypes, PolicyTypesAndTypedInstancesTellValuesApart) {
  Computed_Generic lazy_integer = Computed_Generic::make(Policy::LAZY, source_of(Integer::getType()));
  Computed_Generic lazy_string = Computed_Generic::make(Policy::LAZY, source_of(String::getType()));
  Computed_Generic cached = Computed_Generic::make(Policy::CACHED, source_of(Integer::getType()));
  EXPECT_TRUE(accepts(Computed_Generic::getLazyType(), lazy_integer));
  EXPECT_FALSE(accepts(Computed_Generic::getLazyType(), cached));
  EXPECT_TRUE(accepts(Computed_Generic::getLazyType(), Computed_Generic::make(Any(1))));
  EXPECT_TRUE(accepts(Computed_Generic::getCachedType(), cached));
  Type lazy_of_integer = Computed_Generic::getLazyTypeInstance(Integer::getType());
  EXPECT_TRUE(accepts(lazy_of_integer, lazy_integer));
  EXPECT_FALSE(accepts(lazy_of_integer, lazy_string));
  EXPECT_FALSE(accepts(lazy_of_integer, cached));
  lazy_integer.evaluate();
  EXPECT_TRUE(accepts(lazy_of_integer, lazy_integer)) << "the recorded result type keeps deciding";
}

TEST(ComputedTypes, ConformanceFollowsPolicyAndResultType) {
  Type lazy_integer = Computed_Generic::getLazyTypeInstance(Integer::getType());
  Type computed_integer = Computed_Generic::getTypeInstance(
      Integer::getType(), Class_Generic(unwrap(Computed_Generic::getClass()(Integer::getType()))));
  EXPECT_TRUE(lazy_integer.conformsTo(computed_integer));
  EXPECT_TRUE(lazy_integer.conformsTo(Computed_Generic::getLazyType()));
  EXPECT_TRUE(computed_integer.conformsTo(Computed_Generic::getType()));
  EXPECT_FALSE(computed_integer.conformsTo(lazy_integer));
}

TEST(ComputedTypes, APolicyTypeMakesValuesOfItsPolicy) {
  for (auto [type, policy] : {std::pair{&Computed_Generic::getLazyType, Policy::LAZY},
                              std::pair{&Computed_Generic::getCachedType, Policy::CACHED}}) {
    SCOPED_TRACE(int(policy));
    Any maker = type().get()->prototype();
    ASSERT_TRUE(maker.is_kind(ObjectType::CALLABLE));
    Any made = I_Callable_Generic(maker)(source_of(Integer::getType()));
    Union<Computed_Generic, None> value = Computed_Generic::cast(made);
    ASSERT_FALSE(value.isNone());
    EXPECT_EQ(Computed_Generic(static_cast<Any const&>(value)).policy(), policy);
    EXPECT_FALSE(Computed_Generic(static_cast<Any const&>(value)).isEvaluated());
  }
}

TEST(ComputedTypes, CastLooksThroughPrototypesButNotOtherValues) {
  Computed_Generic pending = Computed_Generic::make(Policy::LAZY, source_of(Integer::getType()));
  Any holder = Any(instance_ptr{new object_value_computed(Any(5))});
  Any instance = unsafe_create_instance(quon::testing::kept_class("WithComputedPrototype"));
  ASSERT_TRUE(instance.get()->set_prototype(Any(pending)));
  EXPECT_TRUE(Any(Computed_Generic::cast(instance)).same_object(pending));
  EXPECT_TRUE(Computed_Generic::cast(Any(3)).isNone());
  EXPECT_FALSE(pending.isRequested());
}

TEST(ComputedPredicates, TwoPredicatesAreTheSameOnlyWhenTheyTestTheSame) {
  auto predicate_of = [](Type const& t) { return I_Callable_Generic(t.predicate()).object(); };
  Class_Generic integer_class(unwrap(Computed_Generic::getClass()(Integer::getType())));
  Type a = Computed_Generic::getTypeInstance(Integer::getType(), integer_class);
  Type b = Computed_Generic::getTypeInstance(Integer::getType(), integer_class);
  EXPECT_TRUE(predicate_of(a)->is_same(*predicate_of(b)));
  EXPECT_FALSE(
      predicate_of(a)->is_same(*predicate_of(Computed_Generic::getLazyTypeInstance(Integer::getType()))));
  EXPECT_FALSE(predicate_of(a)->is_same(
      *predicate_of(Computed_Generic::getTypeInstance(String::getType(), integer_class))));
}

// ---- mapping -----------------------------------------------------------------

TEST(ComputedMapping, AnEvaluatedValueIsMappedAtOnce) {
  Computed_Generic value = Computed_Generic::make(Any(20));
  Any mapped = value.mapImpl(I_Callable<Any>(
      make_callable(1, [](std::span<Any const> args) { return Any(Integer(args[0]).value() + 1); })));
  ASSERT_TRUE(mapped.is_kind(ObjectType::INTEGER));
  EXPECT_EQ(Integer(mapped).value(), 21);
}

TEST(ComputedMapping, APendingValueIsMappedLazilyWithItselfAsTheArgument) {
  std::atomic<int> calls{0};
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source_of(Integer::getType()));
  Any received;
  Any mapped = value.mapImpl(I_Callable<Any>(make_callable(1, [&](std::span<Any const> args) {
    ++calls;
    received = args[0];
    return Any(2);
  })));
  ASSERT_TRUE(mapped.is_kind(ObjectType::COMPUTED));
  Computed_Generic pending(mapped);
  EXPECT_EQ(pending.policy(), Policy::LAZY);
  EXPECT_EQ(calls.load(), 0);
  List_Generic arguments(pending.sourceArguments());
  ASSERT_EQ(arguments.length(), 1u);
  EXPECT_TRUE(arguments.at(0).same_object(value));
  EXPECT_EQ(Integer(pending.evaluate()).value(), 2);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(received.same_object(value));
  received = Any();
}

TEST(ComputedMapping, SeveralValuesAreMappedAtOnceUnlessOneIsPending) {
  auto add = I_Callable<Any>(make_callable(2, [](std::span<Any const> args) -> Any {
    return Any(Integer(unwrap(args[0])).value() + Integer(unwrap(args[1])).value());
  }));
  static_cast<lambda_callable*>(add.object())->set_result_type(Integer::getType());
  Any now = Computed_Generic::multiMapImpl(add, {Any(1), Any(2)});
  EXPECT_EQ(Integer(now).value(), 3);

  Computed_Generic pending =
      Computed_Generic::make(Policy::LAZY, source_of(Integer::getType(), nullptr, Any(5)));
  for (Any const& given : {Any(pending), Any(weak_ref(pending))}) {
    Any later = Computed_Generic::multiMapImpl(add, {Any(1), given});
    ASSERT_TRUE(later.is_kind(ObjectType::COMPUTED));
    Computed_Generic made(later);
    I_Callable_Generic source(made.sourceFunction());
    EXPECT_EQ(source.parameterCount(), 0);
    EXPECT_TRUE(source.resultType() == Integer::getType());
    EXPECT_EQ(List_Generic(made.sourceArguments()).length(), 0u);
    object_value_callable* copy = source.object()->clone();
    I_Callable_Generic cloned(Any(instance_ptr{copy}));
    EXPECT_FALSE(cloned.object()->is_same(*source.object()));
    EXPECT_EQ(Integer(cloned()).value(), 6);
  }
  Any plain_weak = Computed_Generic::multiMapImpl(add, {Any(1), Any(weak_ref(Any(2)))});
  EXPECT_FALSE(plain_weak.is_kind(ObjectType::COMPUTED));
}

// ---- the script class ---------------------------------------------------------

TEST(ComputedClass, MakeAndTheTypedFactoryMakePendingLazyValues) {
  Class_Generic const& cls = Computed_Generic::getClass();
  EXPECT_TRUE(cls.isFinalized());
  Union<I_Callable_Generic, None> make = cls.definedMethod(meta_method_untyped("make"));
  ASSERT_FALSE(make.isNone());
  Any made = I_Callable_Generic(static_cast<Any const&>(make))(source_of(Integer::getType()), Any(1), Any(2));
  ASSERT_TRUE(made.is_kind(ObjectType::COMPUTED)) << message_of(made);
  EXPECT_EQ(List_Generic(Computed_Generic(made).sourceArguments()).length(), 2u);
  Any policy = property_of(made, "policy");
  ASSERT_TRUE(policy.is_kind(ObjectType::INTEGER)) << message_of(policy);
  EXPECT_EQ(Integer(policy).value(), 3);

  Any typed = unwrap(cls(Integer::getType()));
  ASSERT_TRUE(typed.is_kind(ObjectType::CLASS)) << message_of(typed);
  Any from_integer = Class_Generic(typed)(source_of(Integer::getType()));
  ASSERT_TRUE(from_integer.is_kind(ObjectType::COMPUTED)) << message_of(from_integer);
  EXPECT_EQ(Computed_Generic(from_integer).policy(), Policy::LAZY);
  EXPECT_EQ(message_of(Class_Generic(typed)(source_of(String::getType()))), "Type mismatch!");
}

TEST(ComputedClass, PropertiesAndMethodsReachTheValue) {
  Class_Generic const& cls = Computed_Generic::getClass();
  Any make = cls.definedMethod(meta_method_untyped("make"));
  std::atomic<int> calls{0};
  Any value = I_Callable_Generic(make)(source_of(Integer::getType(), &calls, Any(8)));
  EXPECT_FALSE(Boolean(property_of(value, "requested")).value());
  EXPECT_EQ(Integer(call_method(value, "evaluate", {})).value(), 8);
  EXPECT_TRUE(Boolean(property_of(value, "requested")).value());
  EXPECT_TRUE(Boolean(property_of(value, "evaluated")).value());
  EXPECT_TRUE(property_of(value, "sourceFunction").is_kind(ObjectType::NONE) ||
              property_of(value, "sourceFunction").empty());
  EXPECT_TRUE(Boolean(call_method(value, "waitFor", {Any(1)})).value());
  Any mapped = call_method(
      value, "map",
      {make_callable(1, [](std::span<Any const> args) { return Any(-Integer(args[0]).value()); })});
  EXPECT_EQ(Integer(mapped).value(), -8);
  EXPECT_EQ(message_of(call_method(value, "waitFor", {Any("soon")})),
            "Expected argument of type 'Int32' but got 'soon' instead.\n");
  EXPECT_EQ(message_of(call_method(value, "waitFor", {Any(4294967296LL)})),
            "Expected argument of type 'Int32' but got '4294967296' instead.\n")
      << "a wait beyond 32 bits is refused, not cut to 0";
  Union<Property, None> policy =
      Computed_Generic::getClass().definedProperty(meta_property_untyped("policy"));
  ASSERT_FALSE(policy.empty());
  EXPECT_TRUE(Property(Any(policy)).getter().resultType() == UInt32::getType()) << "the policy is unsigned";
  EXPECT_EQ(calls.load(), 1);
}

TEST(ComputedClass, IsComputedIsTrueOnlyForAPendingValue) {
  Computed_Generic pending = Computed_Generic::make(Policy::LAZY, source_of(Integer::getType()));
  EXPECT_TRUE(is_computed(pending));
  EXPECT_TRUE(is_computed(weak_ref(pending)));
  pending.evaluate();
  EXPECT_FALSE(is_computed(pending));
  EXPECT_FALSE(is_computed(Any(1)));
  EXPECT_FALSE(is_computed(None::value()));
  EXPECT_FALSE(is_computed(source_of(Integer::getType())));
}

}  // namespace
}  // namespace computed_class_test
