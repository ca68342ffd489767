#include <gtest/gtest.h>

#include <thread>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

I_Callable_Generic set_of(std::initializer_list<I_Callable_Generic> functions) {
  I_Callable_Generic set = make_overload_set(String("f"));
  for (I_Callable_Generic const& f : functions) as_overload_set(set)->add_function(f);
  return set;
}

}  // namespace

TEST(OverloadSets, DispatchByArgumentCount) {
  I_Callable_Generic set = set_of({named("f", 0, 10), named("f", 1, 11), named("f", 2, 12)});
  EXPECT_EQ(Integer(set()).value(), 10);
  EXPECT_EQ(Integer(set(Any(1))).value(), 11);
  EXPECT_EQ(Integer(set(Any(1), Any(2))).value(), 12);
  EXPECT_EQ(Error::cast(set(Any(1), Any(2), Any(3))).message().u8(),
            "Unable to find matched overload for f with 3 argument(s).");
}

TEST(OverloadSets, ParameterTypesChooseTheOverload) {
  I_Callable_Generic numbers =
      make_closure_of<int64_t, int64_t>([](int64_t v) { return v + 1; }, String("f"));
  I_Callable_Generic texts = make_closure_of<String, String>([](String v) { return v; }, String("f"));
  I_Callable_Generic set = set_of({numbers, texts});
  EXPECT_EQ(Integer(set(Any(1))).value(), 2);
  EXPECT_EQ(String(set(Any("t"))).u8(), "t");
  // Neither accepts a list: each is tried and the last refusal is not taken.
  EXPECT_EQ(Error::cast(set(list_of({}))).message().u8(),
            "Unable to find matched overload for f with 1 argument(s).");
}

TEST(OverloadSets, AddingASetToItselfOrTheSameFunctionTwiceAddsNothing) {
  I_Callable_Generic f = named("f", 1, 1);
  I_Callable_Generic set = set_of({f, f});
  as_overload_set(set)->add_function(set);
  EXPECT_EQ(as_overload_set(set)->size(), 1u);
  I_Callable_Generic other = set_of({named("f", 2, 2), f});
  as_overload_set(set)->add_function(other);
  EXPECT_EQ(as_overload_set(set)->size(), 2u);
  EXPECT_EQ(as_overload_set(other)->size(), 2u);  // the added set is not changed
}

TEST(OverloadSets, OppositeMergesDoNotDeadlock) {
  I_Callable_Generic a = set_of({named("f", 0, 1)});
  I_Callable_Generic b = set_of({named("f", 1, 2)});
  std::thread one([&] {
    for (int i = 0; i < 2000; ++i) as_overload_set(a)->add_function(b);
  });
  std::thread two([&] {
    for (int i = 0; i < 2000; ++i) as_overload_set(b)->add_function(a);
  });
  one.join();
  two.join();
  EXPECT_EQ(as_overload_set(a)->size(), 2u);
  EXPECT_EQ(as_overload_set(b)->size(), 2u);
}

TEST(OverloadSets, DependentAndIndependentSubsetsAreNewSets) {
  I_Callable_Generic free_fn = named("f", 0, 20);
  free_fn.object()->set_independent(true);
  I_Callable_Generic set = set_of({named("f", 1, 21), free_fn, named("f", 2, 22)});
  set.object()->set_doc(Any("Both kinds."));

  Union<I_Callable_Generic, None> dependent = as_overload_set(set)->dependent_functions();
  ASSERT_FALSE(dependent.empty());
  object_value_multimethod* deps = as_overload_set(dependent);
  ASSERT_NE(deps, nullptr);
  EXPECT_FALSE(deps == as_overload_set(set));
  EXPECT_EQ(deps->size(), 2u);
  EXPECT_FALSE(deps->is_independent());
  EXPECT_EQ(std::string(deps->name().u8()), "f");
  EXPECT_EQ(Integer(I_Callable_Generic(dependent)(Any(1), Any(2))).value(), 22);

  Union<I_Callable_Generic, None> independent = as_overload_set(set)->independent_functions();
  ASSERT_FALSE(independent.empty());
  EXPECT_EQ(as_overload_set(independent)->size(), 1u);
  EXPECT_TRUE(as_overload_set(independent)->is_independent());
  EXPECT_EQ(Integer(I_Callable_Generic(independent)()).value(), 20);
  EXPECT_EQ(as_overload_set(set)->size(), 3u);  // the source keeps every overload

  I_Callable_Generic only_dependent = set_of({named("f", 1, 1)});
  EXPECT_TRUE(as_overload_set(only_dependent)->independent_functions().empty());
}

TEST(OverloadSets, BindingAnInstanceGivesAnIndependentSetOfBoundOverloads) {
  auto echo_first = [](int parameters) {
    I_Callable_Generic fn = make_callable(parameters, [](std::span<Any const> args) {
      return Any(Integer(args[0]).value() * 10 + static_cast<long long>(args.size()));
    });
    fn.object()->rename(String("f"));
    return fn;
  };
  I_Callable_Generic set = set_of({echo_first(1), echo_first(2)});
  I_Callable_Generic bound = as_overload_set(set)->bind_instance(Any(7));
  ASSERT_NE(as_overload_set(bound), nullptr);
  EXPECT_FALSE(as_overload_set(bound) == as_overload_set(set));
  EXPECT_TRUE(bound.object()->is_independent());
  EXPECT_EQ(Integer(bound()).value(), 71);        // the one-parameter overload, given the instance
  EXPECT_EQ(Integer(bound(Any(0))).value(), 72);  // the two-parameter overload
  EXPECT_EQ(as_overload_set(set)->size(), 2u);
  EXPECT_EQ(Integer(set(Any(3))).value(), 31);  // the source set is unchanged
}
