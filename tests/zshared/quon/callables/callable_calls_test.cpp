// Calls through the callable handle (callables, classes, instances, other
// values), the bindings it makes and the metadata it answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace callable_calls_test {
namespace {

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

// The arguments as the digits of one number: (1, 2, 3) gives 123.
I_Callable_Generic digits(int parameters, char const* signature = nullptr, int* calls = nullptr) {
  I_Callable_Generic fn = make_callable(parameters, [calls](std::span<Any const> args) {
    if (calls) ++*calls;
    int64_t made = 0;
    for (Any const& a : args) made = made * 10 + Integer(a).value();
    return Any(static_cast<long long>(made));
  });
  fn.object()->rename(String("digits"));
  if (signature) fn.object()->set_signature(String(signature));
  return fn;
}

List_Generic list_of_ints(int count) {
  small_vector<Any, 6> v;
  for (int i = 0; i < count; ++i) v.push_back(Any(i % 10));
  return List_Generic::create(std::move(v));
}

HashMap_Generic named_map(std::vector<std::pair<char const*, Any>> const& entries) {
  HashMap_Generic map(Any(instance_ptr{object_value_hash_map::create(Any(), Any(), immutable_map())}));
  for (auto const& [name, value] : entries) map.set(Any(name), value);
  return map;
}

I_Callable_Generic throwing(char const* name, int parameters) {
  I_Callable_Generic fn = make_callable(
      parameters, [](std::span<Any const>) -> Any { throw std::runtime_error("native failure"); });
  fn.object()->rename(String(name));
  return fn;
}

TEST(CallableCalls, WhatCannotBeCalledSaysSo) {
  Any const twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct row {
    char const* name;
    Any callee;
    unsigned count;
    char const* message;
  };
  Class_Generic plain = define({Any("PlainForCalls")});
  row const rows[] = {
      {"EmptyNoArguments", Any(), 0, "Internal error"},
      {"EmptyTwelve", Any(), 12, "Internal error"},
      {"StringThree", Any("text"), 3, "Internal error"},
      {"StringTwelve", Any("text"), 12, "The object doesn't provide 'invoke' method"},
      {"ClassTwelve", plain, 12, "The object doesn't provide 'invoke' method"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(message_of(r.callee.call_n(twelve, r.count)), r.message);
  }
}

TEST(CallableCalls, ASequenceGivesAtMostTwelveArguments) {
  int calls = 0;
  I_Callable_Generic fn = digits(12, nullptr, &calls);
  EXPECT_EQ(Integer(fn.callWith(list_of_ints(12))).value(), 12345678901);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(message_of(fn.callWith(list_of_ints(13))), "[digits] Too many arguments.");
  EXPECT_EQ(message_of(fn.callWith(I_Sequence_Generic(Any(list_of_ints(13))))),
            "[digits] Too many arguments.");
  EXPECT_EQ(calls, 1) << "a refused call calls nothing";
  EXPECT_EQ(Integer(digits(0).callWith(list_of_ints(0))).value(), 0);
}

TEST(CallableCalls, TheErrorPrefixNamesTheDeclaringModuleOrClass) {
  I_Callable_Generic fn = digits(1);
  Module module(get_module(String("calls.prefix")).unwrap());
  fn.setDeclaringContext(module);
  EXPECT_EQ(callable_error_prefix(fn).u8(), "[calls.prefix.digits] ");
  Class_Generic cls = define({Any("PrefixOwner")});
  fn.setDeclaringContext(cls);
  EXPECT_EQ(callable_error_prefix(fn).u8(), "[PrefixOwner.digits] ");
  I_Callable_Generic anonymous = make_callable(0, [](std::span<Any const>) { return Any(); });
  EXPECT_EQ(message_of(anonymous.errorTooManyArguments()), "[<anonymous function>] Too many arguments.");
}

// A native exception of an initializer, a factory or a "call" method
// becomes the call's Error instead of leaving the call.
TEST(CallableCalls, NativeFailuresOfClassesAndInstancesBecomeErrors) {
  Class_Generic with_init = define({Any("ThrowingInit"), list_of({Any(18), throwing("__init__", 1)})});
  EXPECT_EQ(message_of(with_init()), "native failure");
  Class_Generic with_factory = define({Any("ThrowingFactory")});
  with_factory.object()->set_factory_unsafe(I_Callable<Any>(throwing("factory", 0)));
  EXPECT_EQ(message_of(with_factory()), "native failure");
  Class_Generic with_call = define({Any("ThrowingCall"), list_of({Any(18), throwing("call", 2)})});
  Any instance = with_call();
  ASSERT_TRUE(instance.is_kind(ObjectType::INSTANCE)) << message_of(instance);
  EXPECT_EQ(message_of(instance(Any(1))), "native failure");
}

TEST(CallableCalls, AnInstanceIsCalledThroughItsCallMethodWithAList) {
  Any seen_self, seen_list;
  I_Callable_Generic call = make_callable(2, [&](std::span<Any const> args) {
    seen_self = args[0];
    seen_list = args[1];
    return Any(7);
  });
  call.object()->rename(String("call"));
  Class_Generic cls = define({Any("CallableThing"), list_of({Any(18), call})});
  Any instance = cls();
  EXPECT_EQ(Integer(instance(Any(1), Any(2))).value(), 7);
  EXPECT_TRUE(seen_self.same_object(instance));
  ASSERT_TRUE(seen_list.is_kind(ObjectType::LIST));
  EXPECT_EQ(List_Generic(seen_list).length(), 2u);
  EXPECT_EQ(Integer(instance()).value(), 7);
  EXPECT_EQ(List_Generic(seen_list).length(), 0u);

  I_Callable_Generic own = make_callable(2, [](std::span<Any const>) { return Any(8); });
  ASSERT_TRUE(instance.get()->insert_method(meta_method_untyped("call"), own));
  EXPECT_EQ(Integer(instance()).value(), 8) << "a method of its own comes first";

  Any silent = define({Any("NotCallableThing")})();
  EXPECT_EQ(message_of(silent()), "NotCallableThing: Method not found: call");
  seen_self = seen_list = Any();
}

TEST(CallableCalls, AbstractPropertiesAreNamedWhenNoMethodIsAbstract) {
  Class_Generic cls = define({Any("HalfDone"), list_of({Any(1)}),
                              list_of({Any(28), pair_of(Any("size"), Property::create(returning(0)))})});
  EXPECT_EQ(message_of(cls()),
            "[HalfDone] Unable to create instance of the abstract class, unimplemented properties:\n - size");
}

// ---- bindings ---------------------------------------------------------------------

TEST(CallableBindings, AConstantCallableTakesNoValuesExceptFromASequence) {
  I_Callable_Generic constant = make_constant_callable(Any(42));
  EXPECT_TRUE(constant.bindSingleArgumentImpl(Any(1)).same_object(constant));
  EXPECT_TRUE(constant.bindMultipleArgumentsImpl({Any(1), Any(2)}).same_object(constant));
  EXPECT_TRUE(constant.bindInstance(Any(1)).same_object(constant));
  I_Callable_Generic wrapped = constant.bindArgumentsFrom(list_of_ints(1));
  EXPECT_FALSE(wrapped.same_object(constant));
  EXPECT_EQ(Integer(wrapped()).value(), 42);
}

TEST(CallableBindings, AnInstanceIsBoundOnlyToADependentCallable) {
  I_Callable_Generic method = digits(2);
  I_Callable_Generic bound = method.bindInstance(Any(4));
  EXPECT_EQ(Integer(bound(Any(2))).value(), 42);
  EXPECT_TRUE(bound.isIndependent());
  EXPECT_TRUE(bound.bindInstance(Any(9)).same_object(bound));
  EXPECT_EQ(bound.parameterCount(), 1);
  I_Callable_Generic independent = digits(1);
  independent.setIndependent(true);
  EXPECT_TRUE(independent.bindInstance(Any(1)).same_object(independent));
  I_Callable_Generic by_name = method.bindNamedArgumentsFrom(named_map({{"arg1", Any(1)}}));
  EXPECT_TRUE(by_name.isIndependent());
  EXPECT_TRUE(by_name.bindInstance(Any(1)).same_object(by_name));
}

TEST(CallableBindings, PositionalBindingsDropTheirParametersAndDefaults) {
  I_Callable_Generic fn = digits(3, "( a: Integer, b: Integer = 5, c: Integer = 6 ) -> Integer");
  fn.object()->set_defaults({Any(5), Any(6)});
  I_Callable_Generic bound = fn.bindSingleArgumentImpl(Any(1));
  EXPECT_EQ(bound.parameterCount(), 2);
  Signature signature = bound.signature();
  ASSERT_EQ(signature.parameterCount(), 2);
  EXPECT_EQ(Parameter(signature.parameter_items()[0]).name().u8(), "b");
  EXPECT_EQ(signature.default_items().size(), 2u);
  EXPECT_EQ(Integer(bound(Any(2), Any(3))).value(), 123);
  I_Callable_Generic twice = fn.bindMultipleArgumentsImpl({Any(1), Any(2)});
  EXPECT_EQ(twice.signature().parameterCount(), 1);
  EXPECT_EQ(twice.signature().default_items().size(), 1u);
  EXPECT_EQ(digits(0).bindSingleArgumentImpl(Any(1)).parameterCount(), 0);
  I_Callable_Generic unknown = digits(-1);
  EXPECT_EQ(unknown.bindSingleArgumentImpl(Any(1)).parameterCount(), -1);
}

TEST(CallableBindings, TwelveGivenArgumentsAreRefusedByEveryKind) {
  Any const twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  I_Callable_Generic fn = digits(12);
  for (I_Callable_Generic const& bound :
       {fn.bindMultipleArgumentsImpl({}), fn.bindSingleArgumentImpl(Any(1)),
        fn.bindNamedArgumentsFrom(named_map({})), fn.bindResultType(Integer::getType())}) {
    SCOPED_TRACE(bound.object()->parameter_count());
    std::string message = message_of(bound.call_n(twelve, 12));
    EXPECT_EQ(message.rfind("Unable to call function '", 0), 0u) << message;
    EXPECT_NE(message.find("' with 12 arguments"), std::string::npos) << message;
  }
  I_Callable_Generic overfull = fn.bindMultipleArgumentsImpl({Any(1), Any(2)});
  EXPECT_EQ(message_of(overfull.call_n(twelve, 11)), "[digits] Too many arguments.");
}

TEST(CallableBindings, NamedKeysThatNameNoParameterOnlyLowerTheCount) {
  I_Callable_Generic fn = digits(2, "( a: Integer, b: Integer ) -> Integer");
  I_Callable_Generic bound = fn.bindNamedArgumentsFrom(named_map({{"zz", Any(9)}}));
  EXPECT_EQ(bound.parameterCount(), 1);
  EXPECT_EQ(bound.signature().parameterCount(), 2);
  EXPECT_EQ(Integer(bound(Any(1), Any(2))).value(), 12);
  I_Callable_Generic last = fn.bindNamedArgumentsFrom(named_map({{"b", Any(2)}}));
  EXPECT_EQ(Integer(last(Any(1), Any(7))).value(), 12) << "the left-over 7 is dropped";
  EXPECT_EQ(Integer(fn.bindNamedArgumentsFrom(named_map({{"a", Any(1)}, {"b", Any(2)}}))()).value(), 12);
}

TEST(CallableBindings, AResultTypeBindingChecksEveryResult) {
  I_Callable_Generic text = make_callable(0, [](std::span<Any const>) { return Any("text"); });
  text.object()->rename(String("texty"));
  I_Callable_Generic bound = text.bindResultType(Integer::getType());
  EXPECT_EQ(message_of(bound()).rfind("A result doesn't match to binded result type: ", 0), 0u);
  EXPECT_NE(message_of(bound()).find(" - <Type Integer>."), std::string::npos) << message_of(bound());
  EXPECT_TRUE(bound.resultType() == Integer::getType());
  I_Callable_Generic failing =
      make_callable(0, [](std::span<Any const>) { return Any(Error(String("own"))); });
  EXPECT_EQ(message_of(failing.bindResultType(Integer::getType())()), "own");
  EXPECT_EQ(Integer(digits(1).bindResultType(Integer::getType())(Any(5))).value(), 5);
}

TEST(CallableBindings, EqualBindingsAreTheSameAndClonesForgetTheirOwnName) {
  I_Callable_Generic fn = digits(2);
  I_Callable_Generic a = fn.bindSingleArgumentImpl(Any(1));
  I_Callable_Generic b = fn.bindSingleArgumentImpl(Any(1));
  EXPECT_TRUE(a.object()->is_same(*b.object()));
  EXPECT_FALSE(a.object()->is_same(*fn.bindSingleArgumentImpl(Any(2)).object()));
  EXPECT_FALSE(a.object()->is_same(*fn.bindMultipleArgumentsImpl({Any(1)}).object()));
  I_Callable_Generic named_a = fn.bindNamedArgumentsFrom(named_map({{"arg1", Any(3)}}));
  I_Callable_Generic named_b = fn.bindNamedArgumentsFrom(named_map({{"arg1", Any(3)}}));
  EXPECT_TRUE(named_a.object()->is_same(*named_b.object()));

  a.object()->rename(String("own"));
  EXPECT_EQ(a.name().u8(), "own");
  I_Callable_Generic copy(Any(instance_ptr{a.object()->clone()}));
  EXPECT_EQ(copy.name().u8(), "digits");
  I_Callable_Generic typed = fn.bindResultType(Integer::getType());
  typed.object()->rename(String("typed"));
  I_Callable_Generic typed_copy(Any(instance_ptr{typed.object()->clone()}));
  EXPECT_EQ(typed_copy.name().u8(), "typed");
}

TEST(CallableBindings, NamedBindingsAreTheSameOnlyForEqualTables) {
  I_Callable_Generic fn = digits(2);
  I_Callable_Generic two = fn.bindNamedArgumentsFrom(named_map({{"arg1", Any(3)}, {"arg2", Any(4)}}));
  struct row {
    char const* name;
    std::vector<std::pair<char const*, Any>> entries;
    bool same;
  };
  row const rows[] = {
      {"the same names and values in another order", {{"arg2", Any(4)}, {"arg1", Any(3)}}, true},
      {"one value differs", {{"arg1", Any(3)}, {"arg2", Any(5)}}, false},
      {"one name differs", {{"arg1", Any(3)}, {"arg3", Any(4)}}, false},
      {"one entry fewer", {{"arg1", Any(3)}}, false},
      // Values are compared by value, as the general comparison orders them.
      {"an equal value of another kind", {{"arg1", Any(3)}, {"arg2", Any(4.0)}}, true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(two.object()->is_same(*fn.bindNamedArgumentsFrom(named_map(r.entries)).object()), r.same);
  }
  EXPECT_FALSE(two.object()->is_same(
      *digits(2).bindNamedArgumentsFrom(named_map({{"arg1", Any(3)}, {"arg2", Any(4)}})).object()))
      << "tables are compared only once the wrapped callables are the same";
}

TEST(CallableCalls, AnArgumentArrayPassesAtMostTwelveValues) {
  int calls = 0;
  I_Callable_Generic fn = digits(12, nullptr, &calls);
  small_vector<Any, 6> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(Any(i % 10));
  EXPECT_EQ(Integer(fn.callWithSpan(twelve)).value(), 123456789012);
  small_vector<Any, 6> thirteen = twelve;
  thirteen.push_back(Any(3));
  EXPECT_EQ(message_of(fn.callWithSpan(thirteen)), "[digits] Too many arguments.");
  EXPECT_EQ(calls, 1) << "a refused call calls nothing";
  EXPECT_EQ(Integer(digits(0).callWithSpan(small_vector<Any, 6>())).value(), 0)
      << "an empty array calls with none";
  EXPECT_EQ(message_of(digits(1).callWithSpan(small_vector<Any, 6>())).find("Too many"), std::string::npos);
}

// ---- metadata ----------------------------------------------------------------------

TEST(CallableMetadata, CountsOfCallablesAndClasses) {
  I_Callable_Generic fn = digits(3);
  fn.object()->set_defaults({Any(1)});
  EXPECT_EQ(fn.parameterCount(), 3);
  EXPECT_EQ(fn.requiredParameterCount(), 2);
  fn.object()->set_defaults({Any(1), Any(2), Any(3)});
  EXPECT_EQ(fn.requiredParameterCount(), 0);
  EXPECT_EQ(digits(-1).requiredParameterCount(), 0);

  I_Callable_Generic init = named("__init__", 3);
  Class_Generic dependent = define({Any("TwoArguments"), list_of({Any(18), init})});
  EXPECT_EQ(dependent.parameterCount(), 2);
  I_Callable_Generic independent_init = named("__init__", 2);
  independent_init.setIndependent(true);
  Class_Generic independent = define({Any("TwoIndependent"), list_of({Any(18), independent_init})});
  EXPECT_EQ(independent.parameterCount(), 2);
  EXPECT_EQ(define({Any("NoInitAtAll")}).parameterCount(), 0);
  static Class_Generic const pair = defined(defgeneric(List_Generic(list_of({Any("PairOf<A, B>")}))));
  EXPECT_EQ(pair.parameterCount(), 2);
  EXPECT_TRUE(dependent.isIndependent());
}

TEST(CallableMetadata, AnEmptyHandleAnswersItsFallbacks) {
  I_Callable_Generic none;
  EXPECT_EQ(none.parameterCount(), 0);
  EXPECT_FALSE(none.hasVariadicParameters());
  EXPECT_EQ(none.importance(), 30);
  EXPECT_TRUE(none.declaringContext().is_kind(ObjectType::NONE));
  EXPECT_TRUE(none.resultType() == Undefined::getType());
  EXPECT_EQ(none.signature().parameterCount(), 0);
}

TEST(CallableMetadata, ImportanceAndAContextPassedThroughAConstant) {
  I_Callable_Generic fn = digits(1);
  EXPECT_EQ(fn.importance(), 30);
  EXPECT_FALSE(fn.isIndependent());
  fn.setImportance(50);
  EXPECT_EQ(fn.importance(), 50);

  Module module(get_module(String("calls.context")).unwrap());
  I_Callable_Generic inner = digits(1);
  I_Callable_Generic constant = make_constant_callable(inner);
  constant.setDeclaringContext(module);
  EXPECT_TRUE(constant.declaringContext().same_object(module));
  EXPECT_TRUE(inner.declaringContext().same_object(module));
  Module other(get_module(String("calls.other")).unwrap());
  I_Callable_Generic owned = digits(1);
  owned.setDeclaringContext(other);
  make_constant_callable(owned).setDeclaringContext(module);
  EXPECT_TRUE(owned.declaringContext().same_object(other)) << "a context of its own is kept";
}

}  // namespace
}  // namespace callable_calls_test
