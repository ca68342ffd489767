#include <gtest/gtest.h>

#include "zshared/quon/boxes/boxed.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/object_value_boxed.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::lambda_callable;
using quon::testing::make_callable;

TEST(Callables, FreshCallableHasDefaultState) {
  I_Callable_Generic c = make_callable(0, [](std::span<Any const>) { return Any(); });
  auto* obj = c.object();
  EXPECT_EQ(obj->type(), ObjectType::CALLABLE);
  EXPECT_EQ(obj->importance(), 30);
  EXPECT_FALSE(obj->is_independent());
  EXPECT_EQ(obj->name().length(), 0);
  EXPECT_TRUE(obj->doc().empty());
  EXPECT_TRUE(obj->code().empty());
  EXPECT_TRUE(obj->declaring_context().empty());
  EXPECT_TRUE(obj->defaults_unsafe().empty());
  EXPECT_TRUE(obj->signature_stored().empty());
  EXPECT_EQ(obj->clone(), nullptr);
}

TEST(Callables, RenameReleasesThePreviousName) {
  I_Callable_Generic c = make_callable(0, [](std::span<Any const>) { return Any(); });
  String first(std::string_view("first"));
  c.object()->rename_unsafe(first);
  EXPECT_EQ(first.get()->strong_count(), 2);
  c.object()->rename_unsafe(String("second"));
  EXPECT_EQ(first.get()->strong_count(), 1);
  EXPECT_EQ(String(c.object()->name()).u8(), "second");
}

TEST(Callables, ArgumentsReachTheBodyForEveryArity) {
  I_Callable_Generic count =
      make_callable(-1, [](std::span<Any const> args) { return Any(static_cast<int>(args.size())); });
  EXPECT_EQ(Integer(count()).value(), 0);
  EXPECT_EQ(Integer(count(1, 2, 3)).value(), 3);
  EXPECT_EQ(Integer(count(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)).value(), 12);
}

TEST(Callables, ConstantGivesItsValueAndClonesItself) {
  auto* constant = new object_value_callable_constant(Any(4000));
  I_Callable_Generic c{Any(instance_ptr{constant})};
  constant->rename_unsafe(String("answer"));
  EXPECT_EQ(Integer(c(1, 2)).value(), 4000);
  Any copy{instance_ptr{constant->clone()}};
  auto* cloned = static_cast<object_value_callable_constant*>(copy.get());
  EXPECT_TRUE(cloned->is_same(*constant));
  EXPECT_EQ(String(cloned->name()).u8(), "answer");
  EXPECT_TRUE(cloned->is_value());
}

TEST(Callables, BoxedBaseIsItsOwnKind) {
  Any boxed{instance_ptr{new object_value_boxed<int>(5)}};
  EXPECT_EQ(boxed.get()->type(), ObjectType::BOXED);
}
