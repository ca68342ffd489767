#include <gtest/gtest.h>

#include <thread>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace overload_set_test {
namespace {

I_Callable_Generic set_of(std::initializer_list<I_Callable_Generic> functions) {
  I_Callable_Generic set = make_overload_set(String("f"));
  for (I_Callable_Generic const& f : functions) as_overload_set(set)->add_function(f);
  return set;
}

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

// A callable of the parameters named and typed by `signature` that answers
// `answer`.
I_Callable_Generic described(char const* signature, int parameters, int answer) {
  I_Callable_Generic fn = named("f", parameters, answer);
  fn.object()->set_signature(String(signature));
  return fn;
}

Type either(Type const& a, Type const& b) {
  internal::small_vector<Any, 6> parts;
  parts.push_back(a);
  parts.push_back(b);
  return Type::unionOf(List_Generic::create(std::move(parts)));
}

// A variadic overload that answers 7 for whatever it is given.
class variadic_callable : public object_value_callable {
 public:
  explicit variadic_callable(char const* text) : m_signature(Signature::fromString(String(text))) {}
  std::vector<Type> generate_signature(std::vector<String>*) const override { return {}; }
  bool has_variadic_parameters() const override { return true; }
  int parameter_count() const override { return m_signature.parameterCount(); }
  Type result_type() const override { return m_signature.resultType(); }
  Signature signature() const override { return m_signature; }
  bool is_same(object_value_callable const& other) const override { return &other == this; }
  Any call_span(std::span<Any const>) override { return Any(7); }

 private:
  Signature m_signature;
};

std::vector<std::string> combined_names(I_Callable_Generic const& set) {
  std::vector<String> names;
  set.object()->generate_signature(&names);
  std::vector<std::string> out;
  for (String const& n : names) out.emplace_back(n.u8());
  return out;
}

class EmptyOverloadSetCalls : public ::testing::TestWithParam<unsigned> {};

TEST_P(EmptyOverloadSetCalls, NoOverloadMatches) {
  I_Callable_Generic set = make_overload_set(String("empty"));
  EXPECT_EQ(set.parameterCount(), 0);
  EXPECT_FALSE(set.hasVariadicParameters());
  std::vector<Any> args(GetParam(), Any(1));
  EXPECT_EQ(Error::cast(set.object()->call_with(args.data(), GetParam())).message().u8(),
            "Unable to find matched overload for empty with " + std::to_string(GetParam()) + " argument(s).");
}

INSTANTIATE_TEST_SUITE_P(OverloadSets, EmptyOverloadSetCalls, ::testing::Values(0u, 1u, 5u, 11u),
                         [](::testing::TestParamInfo<unsigned> const& row) {
                           return "Arguments" + std::to_string(row.param);
                         });

TEST(OverloadSets, TwelveArgumentsGiveTheArgumentCountError) {
  I_Callable_Generic set = set_of({named("f", 1, 1)});
  std::vector<Any> args(12, Any(1));
  EXPECT_EQ(Error::cast(set.object()->call_with(args.data(), 12)).message().u8().substr(0, 27),
            "Unable to call function 'f(");
}

TEST(OverloadSets, APositionOnlySomeOverloadsHaveIsOptional) {
  // (x: Integer) then (): a position the later overload lacks becomes
  // optional; in the other order the position only exists after the empty
  // overload was seen, so it stays as it is.
  I_Callable_Generic one_then_none = set_of({described("( x: Integer ) -> Integer", 1, 1), named("f", 0, 0)});
  std::vector<Type> types = one_then_none.object()->generate_signature(nullptr);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_TRUE(types[1] == either(Integer::getType(), None::getType())) << types[1].name().u8();
  EXPECT_EQ(one_then_none.object()->defaults_count(), 1u);
  EXPECT_EQ(Integer(one_then_none()).value(), 0);

  I_Callable_Generic none_then_one = set_of({named("f", 0, 0), described("( x: Integer ) -> Integer", 1, 1)});
  types = none_then_one.object()->generate_signature(nullptr);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_TRUE(types[1] == Integer::getType()) << types[1].name().u8();
  EXPECT_EQ(none_then_one.object()->defaults_count(), 1u);
  EXPECT_EQ(Integer(none_then_one()).value(), 0);
  EXPECT_EQ(Integer(none_then_one(Any(5))).value(), 1);
}

TEST(OverloadSets, AnOverloadWithAnOptionalParameterTakesBothCounts) {
  I_Callable_Generic three = named("f", 3, 3);
  three.object()->set_defaults({Any(0)});
  I_Callable_Generic set = set_of({described("( a: String ) -> Integer", 1, 1), three});
  EXPECT_EQ(Integer(set(Any(1), Any(2))).value(), 3);
  EXPECT_EQ(Integer(set(Any(1), Any(2), Any(3))).value(), 3);
  EXPECT_EQ(Integer(set(Any("a"))).value(), 1);
  EXPECT_EQ(Error::cast(set(Any(1), Any(2), Any(3), Any(4))).message().u8(),
            "Unable to find matched overload for f with 4 argument(s).");
}

TEST(OverloadSets, AVariadicOverloadTakesOnlyTheCountsOfItsList) {
  // Its variadic parameter is one position: two listed parameters make it a
  // candidate for one or two arguments, never for more.
  I_Callable_Generic variadic(
      Any(instance_ptr{new variadic_callable("( a: Integer, rest...: Any ) -> Integer")}));
  ASSERT_TRUE(variadic.hasVariadicParameters());
  I_Callable_Generic set = set_of({named("f", 0, 0), variadic});
  EXPECT_TRUE(set.hasVariadicParameters());
  EXPECT_EQ(Integer(set()).value(), 0);
  EXPECT_EQ(Integer(set(Any(1), Any(2))).value(), 7);
  for (unsigned count : {3u, 4u, 11u}) {
    std::vector<Any> args(count, Any(1));
    EXPECT_EQ(Error::cast(set.object()->call_with(args.data(), count)).message().u8(),
              "Unable to find matched overload for f with " + std::to_string(count) + " argument(s).")
        << count << " arguments";
  }
}

TEST(OverloadSets, ATypeVariableAcceptsEveryArgument) {
  // Two candidates of one count: the first whose checks pass is called,
  // and a type variable passes whatever it is given.
  I_Callable_Generic set =
      set_of({described("( x: String ) -> Integer", 1, 1), described("( x: @T ) -> Integer", 1, 2)});
  EXPECT_EQ(Integer(set(Any("s"))).value(), 1);
  EXPECT_EQ(Integer(set(Any(7))).value(), 2);
  EXPECT_EQ(Integer(set(list_of({}))).value(), 2);
}

struct names_row {
  char const* name;
  std::vector<char const*> signatures;
  std::vector<std::string> expected;
};

class CombinedParameterNames : public ::testing::TestWithParam<names_row> {};

TEST_P(CombinedParameterNames, OneNamePerPosition) {
  I_Callable_Generic set = make_overload_set(String("f"));
  int answer = 0;
  for (char const* text : GetParam().signatures) {
    I_Callable_Generic fn = named("f", 0, ++answer);
    if (*text) fn.object()->set_signature(String(text));
    as_overload_set(set)->add_function(fn);
  }
  EXPECT_EQ(combined_names(set), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    OverloadSets, CombinedParameterNames,
    ::testing::Values(names_row{"DifferentNamesAreJoined", {"( a: Integer )", "( b: String )"}, {"a_b"}},
                      names_row{"ASharedNameIsListedOnce",
                                {"( a: Integer, b: Integer )", "( a: String )", "( c: String, b: String )"},
                                {"a_c", "b"}},
                      names_row{"ThreeNamesInFirstSeenOrder",
                                {"( x: Integer )", "( y: String )", "( x: Float )", "( z: Boolean )"},
                                {"x_y_z"}},
                      names_row{"ALongerOverloadAddsPositions",
                                {"( a: Integer )", "( a: Integer, b: Integer )"},
                                {"a", "b"}},
                      names_row{"NoOverloadsNoNames", {}, {}}),
    [](::testing::TestParamInfo<names_row> const& row) { return std::string(row.param.name); });

TEST(OverloadSets, UnnamedParametersAreNamedByPosition) {
  I_Callable_Generic two = named("f", 2, 2);
  internal::small_vector<Any, 6> parameters;
  parameters.push_back(Parameter(String(), Integer::getType()));
  parameters.push_back(Parameter(String(), String::getType()));
  two.object()->set_signature(Signature(Any::getType(), parameters));
  I_Callable_Generic set = set_of({two, described("( a: Integer )", 1, 1)});
  EXPECT_EQ(combined_names(set), (std::vector<std::string>{"arg1_a", "arg2"}));
  EXPECT_EQ(set.signature().toString(Signature::REMOVE_RESULT_TYPE | Signature::WITH_DEFAULTS).u8(),
            "( arg1_a: Integer, arg2: None | String = none )");
}

TEST(OverloadSets, TheSetsDocReachesOnlyOverloadsWithoutOne) {
  I_Callable_Generic bare = named("f", 0, 0);
  I_Callable_Generic documented = named("f", 1, 1);
  documented.object()->set_doc(String("Own."));
  I_Callable_Generic set = make_overload_set(String("f"));
  set.object()->set_doc(String("Shared."));
  as_overload_set(set)->add_function(bare);
  as_overload_set(set)->add_function(documented);
  EXPECT_EQ(String(bare.object()->doc()).u8(), "Shared.");
  EXPECT_EQ(String(documented.object()->doc()).u8(), "Own.");

  // Set afterwards, the doc reaches the overloads that still lack one.
  I_Callable_Generic later = named("f", 2, 2);
  I_Callable_Generic other = set_of({later, documented});
  other.object()->set_doc(String("Later."));
  EXPECT_EQ(String(later.object()->doc()).u8(), "Later.");
  EXPECT_EQ(String(documented.object()->doc()).u8(), "Own.");
}

TEST(OverloadSets, GivenDefaultsReachOverloadsWithoutDefaults) {
  I_Callable_Generic plain = named("f", 2, 2);
  I_Callable_Generic own = named("f", 3, 3);
  own.object()->set_defaults({Any(9)});
  I_Callable_Generic set = set_of({plain, own});
  set.object()->set_defaults({Any(5)});
  ASSERT_EQ(plain.object()->defaults_count(), 1u);
  EXPECT_EQ(Integer(plain.object()->defaults()[0]).value(), 5);
  EXPECT_EQ(Integer(own.object()->defaults()[0]).value(), 9);

  I_Callable_Generic added = named("f", 4, 4);
  as_overload_set(set)->add_function(added);
  ASSERT_EQ(added.object()->defaults_count(), 1u);
  EXPECT_EQ(Integer(added.object()->defaults()[0]).value(), 5);
}

TEST(OverloadSets, DerivedDefaultsAreNotHandedDown) {
  // The rebuild gives the set empty defaults for the positions beyond its
  // shortest overload; an overload added later must not receive them.
  I_Callable_Generic set = set_of({named("f", 0, 0), named("f", 1, 1)});
  EXPECT_EQ(set.parameterCount(), 1);
  EXPECT_EQ(set.object()->defaults_count(), 1u);
  I_Callable_Generic added = named("f", 2, 2);
  as_overload_set(set)->add_function(added);
  EXPECT_EQ(added.object()->defaults_count(), 0u);
  EXPECT_EQ(Integer(set(Any(1), Any(2))).value(), 2);
}

TEST(OverloadSets, ASignatureTextReachesOverloadsWithoutOne) {
  I_Callable_Generic bare = named("f", 1, 1);
  I_Callable_Generic own = named("f", 1, 2);
  own.object()->set_signature(String("( mine: Integer )"));
  I_Callable_Generic set = set_of({bare, own});
  set.object()->set_signature_stored_unsafe(String("( value: Any )"));
  EXPECT_EQ(String(bare.object()->signature_stored()).u8(), "( value: Any )");
  EXPECT_EQ(String(own.object()->signature_stored()).u8(), "( mine: Integer )");
}

TEST(OverloadSets, TheDeclaringContextReachesOverloadsWithoutOne) {
  Class_Generic owner = kept_class("OverloadOwner");
  Class_Generic elsewhere = kept_class("OverloadElsewhere");
  I_Callable_Generic bare = named("f", 0, 0);
  I_Callable_Generic placed = named("f", 1, 1);
  placed.object()->set_declaring_context(elsewhere);
  I_Callable_Generic set = set_of({bare, placed});
  set.object()->set_declaring_context(owner);
  EXPECT_TRUE(bare.object()->declaring_context().same_object(owner));
  EXPECT_TRUE(placed.object()->declaring_context().same_object(elsewhere));
  I_Callable_Generic added = named("f", 2, 2);
  as_overload_set(set)->add_function(added);
  EXPECT_TRUE(added.object()->declaring_context().same_object(owner));
}

TEST(OverloadSets, ResultTypes) {
  I_Callable_Generic numbers = make_closure_of<int64_t, int64_t>([](int64_t v) { return v; }, String("f"));
  I_Callable_Generic texts = make_closure_of<String, String>([](String v) { return v; }, String("f"));
  I_Callable_Generic set = set_of({numbers, texts});
  Type both = set.resultType();
  EXPECT_TRUE(both == either(Int64::getType(), String::getType())) << both.name().u8();
  // Kept once derived: a later overload does not widen it.
  as_overload_set(set)->add_function(make_closure_of<bool>([] { return true; }, String("f")));
  EXPECT_TRUE(set.resultType() == both);

  auto* declared = new object_value_multimethod(Union<Type, None>(String::getType()));
  I_Callable_Generic declared_set(Any(instance_ptr{declared}));
  declared->add_function(numbers);
  EXPECT_TRUE(declared_set.resultType() == String::getType());
}

TEST(OverloadSets, CloneIsAnotherSetWithTheSameOverloads) {
  I_Callable_Generic set = set_of({named("f", 0, 0), named("f", 1, 1)});
  I_Callable_Generic copy(Any(instance_ptr{set.object()->clone()}));
  EXPECT_FALSE(set.object()->is_same(*copy.object()));
  EXPECT_TRUE(set.object()->is_same(*set.object()));
  EXPECT_EQ(Integer(copy(Any(1))).value(), 1);
  as_overload_set(copy)->add_function(named("f", 2, 2));
  EXPECT_EQ(as_overload_set(set)->size(), 2u);
}

TEST(OverloadSets, SevenOverloadsComeBackInOrder) {
  I_Callable_Generic set = make_overload_set(String("f"));
  for (int i = 0; i < 7; ++i) as_overload_set(set)->add_function(named("f", i, i));
  std::vector<I_Callable_Generic> all = as_overload_set(set)->functions();
  ASSERT_EQ(all.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(all[static_cast<std::size_t>(i)].parameterCount(), i) << "overload " << i;
}

TEST(OverloadSets, PartitionsAnswerWhetherTheyHaveOverloads) {
  I_Callable_Generic free_fn = named("f", 0, 0);
  free_fn.object()->set_independent(true);
  I_Callable_Generic mixed = set_of({free_fn, named("f", 1, 1)});
  EXPECT_TRUE(as_overload_set(mixed)->has_dependent_functions());
  EXPECT_TRUE(as_overload_set(mixed)->has_independent_functions());
  I_Callable_Generic only_free = set_of({free_fn});
  EXPECT_FALSE(as_overload_set(only_free)->has_dependent_functions());
  EXPECT_TRUE(only_free.isIndependent());
}

TEST(OverloadSets, BindInstanceOfAPlainCallablePassesTheInstanceFirst) {
  I_Callable_Generic fn = make_callable(2, [](std::span<Any const> args) {
    return Any(Integer(args[0]).value() * 10 + Integer(args[1]).value());
  });
  fn.object()->rename(String("g"));
  I_Callable_Generic bound = fn.bindInstance(Any(4));
  EXPECT_FALSE(bound.same_object(fn));
  EXPECT_TRUE(bound.isIndependent());
  EXPECT_EQ(bound.parameterCount(), 1);
  EXPECT_EQ(bound.name().u8(), "g");
  EXPECT_EQ(Integer(bound(Any(2))).value(), 42);
  EXPECT_EQ(Integer(fn(Any(1), Any(2))).value(), 12);  // the source is unchanged
  EXPECT_TRUE(I_Callable_Generic().bindInstance(Any(1)).empty());
}

TEST(OverloadSets, AChecksPredicateMayCallTheSetItself) {
  I_Callable_Generic set = make_overload_set(String("f"));
  int inner_calls = 0;
  I_Callable_Generic predicate = make_callable(1, [&](std::span<Any const> args) {
    ++inner_calls;
    Any inner = set();  // the set's data lock must not be held here
    return Any(Integer(inner).value() == 0 && args[0].is_kind(ObjectType::INTEGER));
  });
  auto with_parameter = [](Type const& type, int answer) {
    I_Callable_Generic fn = named("f", 1, answer);
    internal::small_vector<Any, 6> parameters;
    parameters.push_back(Parameter(String("x"), type));
    fn.object()->set_signature(Signature(Any::getType(), parameters));
    return fn;
  };
  as_overload_set(set)->add_function(named("f", 0, 0));
  as_overload_set(set)->add_function(with_parameter(Type(I_Callable<Boolean>(predicate)), 1));
  as_overload_set(set)->add_function(with_parameter(String::getType(), 2));
  EXPECT_EQ(Integer(set(Any(5))).value(), 1);
  EXPECT_EQ(Integer(set(Any("s"))).value(), 2);
  EXPECT_GE(inner_calls, 2);
}

// A documented overload that is no callable object takes the set's text
// through its own "doc" property, once.
TEST(OverloadSets, DocReachesADocumentedValueThroughItsProperty) {
  static Class_Generic const cls = define({Any("DocCarrier"), list_of({Any(10), Any("text")})});
  Any carrier(instance_ptr{object_value_instance::create(cls.object())});
  auto* raw = static_cast<object_value_instance*>(carrier.get());
  raw->set_raw_field_unsafe(0, String(""));
  I_Callable_Generic getter = make_callable(1, [](std::span<Any const> args) {
    return static_cast<object_value_instance*>(args[0].get())->raw_field_unsafe(0);
  });
  I_Callable_Generic setter = make_callable(2, [](std::span<Any const> args) {
    static_cast<object_value_instance*>(args[0].get())->set_raw_field_unsafe(0, args[1]);
    return Any(None::value());
  });
  carrier.get()->insert_property_unsafe(meta_property_untyped("doc"), Property::create(getter, setter));

  object_value_multimethod::update_child_doc(carrier, String("first"));
  EXPECT_EQ(String(raw->raw_field_unsafe(0)).u8(), "first");
  object_value_multimethod::update_child_doc(carrier, String("second"));
  EXPECT_EQ(String(raw->raw_field_unsafe(0)).u8(), "first");
}

}  // namespace
}  // namespace overload_set_test
