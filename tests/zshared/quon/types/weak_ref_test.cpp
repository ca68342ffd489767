#include <gtest/gtest.h>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace weak_ref_test {
namespace {

Any computed(Any value) {
  I_Callable_Generic fn = make_callable(0, [value](std::span<Any const>) { return value; });
  return Any(instance_ptr{new object_value_computed(fn, {}, Type(), Computed_Generic::Policy::LAZY)});
}

Class_Generic weak_of(Type const& target) {
  object_value_class::type_arguments args{target};
  return Class_Generic(WeakRef_Generic::getClass().object()->instantiate(std::move(args)).unwrap());
}

TEST(Undefined, IsOneObjectOfItsOwnKind) {
  EXPECT_TRUE(Undefined().same_object(Undefined()));
  EXPECT_FALSE(is_undefined(None::value()));
  EXPECT_FALSE(is_undefined(Any()));
  EXPECT_TRUE(is_undefined(Undefined()));
  EXPECT_TRUE(is_undefined(computed(Undefined())));
  EXPECT_TRUE(Undefined::cast(None::value()).isNone());
  EXPECT_TRUE(Undefined::cast(computed(Undefined())).same_object(Undefined()));
  EXPECT_TRUE(Undefined::getType().matches(Undefined()));
  EXPECT_FALSE(Undefined::getType().matches(None::value()));
}

TEST(WeakReferences, ResolveWhileTheTargetLives) {
  Any target = List_Generic::create({});
  WeakRef_Generic w = weak_ref(target);
  EXPECT_TRUE(is_weak_ref(w));
  EXPECT_TRUE(w.resolve().same_object(target));
  WeakRef_Generic twice = weak_ref(w);
  EXPECT_TRUE(twice.resolve().same_object(target));  // never a reference to a reference
  EXPECT_TRUE(WeakRef_Generic::getType().matches(w));
  EXPECT_FALSE(WeakRef_Generic::getType().matches(target));
  target = Any();
  EXPECT_TRUE(w.resolve().empty());
  EXPECT_TRUE(unwrap(w).empty());
  EXPECT_TRUE(is_weak_ref(w));
  EXPECT_FALSE(is_weak_ref(computed(w)));
  EXPECT_TRUE(WeakRef_Generic::cast(computed(w)).same_object(w));
}

TEST(WeakReferences, TypedReferencesAndTheirFactory) {
  Class_Generic of_integers = weak_of(Integer::getType());
  EXPECT_EQ(of_integers.name().u8(), "WeakRef<Integer>");
  Any five(1000005);
  WeakRef_Generic to_five = weak_ref(five);
  Type typed(of_integers);
  EXPECT_TRUE(typed.matches(to_five));
  EXPECT_FALSE(typed.matches(weak_ref(Any("text"))));
  EXPECT_TRUE(WeakRef_Generic::castInstance(to_five, Integer::getType()).same_object(to_five));
  EXPECT_TRUE(WeakRef_Generic::castInstance(weak_ref(Any("text")), Integer::getType()).isNone());

  auto const& factory = of_integers.object()->factory();
  ASSERT_TRUE(factory.has_value());
  Any made = (*factory)(five);
  EXPECT_TRUE(WeakRef_Generic(Any()).same_object(WeakRef_Generic()));
  EXPECT_TRUE(WeakRef_Generic::cast(made).same_object(made));
  EXPECT_TRUE(static_cast<weak_ref_builtin*>(made.get())->resolve().same_object(five));
  EXPECT_EQ(std::string(Error::cast((*factory)(Any("x"))).what()), "Invalid argument: x");
  EXPECT_TRUE((*factory)(None::value()).same_object(WeakRef_Generic()));
  EXPECT_TRUE((*factory)().same_object(WeakRef_Generic()));
  auto const& initial = of_integers.object()->initial_value();
  ASSERT_TRUE(initial.has_value());
  EXPECT_TRUE(initial->same_object(WeakRef_Generic()));

  Any gone = weak_ref(List_Generic::create({}));
  EXPECT_TRUE(WeakRef_Generic::castInstance(gone, Integer::getType()).same_object(gone));
  EXPECT_FALSE(typed.matches(gone));
}

}  // namespace
}  // namespace weak_ref_test
