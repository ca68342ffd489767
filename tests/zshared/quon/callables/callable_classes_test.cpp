// The native callable, constant callable, overload set and signal handles
// with their script classes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace callable_classes_test {
namespace {

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

// A callable of `parameters` parameters declared to return `type`, giving
// its first argument (or `answer` without arguments).
I_Callable_Generic typed(int parameters, Type const& type, Any answer = Any(0)) {
  auto* fn = new lambda_callable(
      parameters, [answer](std::span<Any const> args) { return args.empty() ? answer : args[0]; });
  fn->set_result_type(type);
  return I_Callable_Generic(Any(instance_ptr{fn}));
}

Any call_method(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

Any property_of(Any const& self, char const* name) {
  return unwrap(Any(self.propertyValue(meta_property_untyped(name))));
}

bool accepts(Type const& type, Any const& value) {
  return type.predicate()(value).get() == Any(true).get();
}

Any twelve_args[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// ---- native callables ----------------------------------------------------------------

TEST(CppCallables, AFreshCallableHasEmptyDataAndScriptsReachIt) {
  CppCallable_Generic fn(typed(1, Integer::getType()));
  EXPECT_EQ(fn.name().u8(), "");
  EXPECT_EQ(fn.doc().u8(), "");
  EXPECT_EQ(fn.code().u8(), "");
  EXPECT_EQ(fn.annotations().length(), 0u);
  EXPECT_TRUE(fn.annotationValue(String("absent")).isNone());
  EXPECT_FALSE(fn.hasAnnotation(String("absent")));
  fn.removeAnnotation(String("absent"));
  fn.setAnnotation(String(""), Any(1));
  EXPECT_EQ(fn.annotations().length(), 0u);
  fn.setAnnotation(String("k"), Any(1));
  fn.setAnnotation(String("k"), Any(2));
  EXPECT_EQ(Integer(fn.annotationValue(String("k"))).value(), 2);

  Class_Generic cls = class_of(fn);
  ASSERT_FALSE(cls.empty());
  EXPECT_TRUE(cls.object()->parent_generic() == CppCallable_Generic::getClass().object());
  ASSERT_TRUE(Any(fn).setPropertyValue(meta_property_untyped("name"), Any("renamed")).isNone());
  EXPECT_EQ(fn.name().u8(), "renamed");
  EXPECT_EQ(String(property_of(fn, "name")).u8(), "renamed");
  EXPECT_EQ(Integer(property_of(fn, "parameterCount")).value(), 1);
  EXPECT_EQ(Integer(call_method(fn, "call", {List_Generic::create({Any(5)})})).value(), 5);
}

TEST(CppCallables, ACloneCopiesTheDataAndThenGoesItsOwnWay) {
  CppCallable_Generic fn(make_closure(
      +[](int64_t a, int64_t b) { return a + b; }, String("add")));
  fn.setDoc(String("adds"));
  fn.setAnnotation(String("@tag"), Any(1));
  fn.setParameterDefaults({Any(2)});
  Any copy = call_method(fn, "clone");
  ASSERT_TRUE(copy.is_kind(ObjectType::CALLABLE)) << message_of(copy);
  CppCallable_Generic made(copy);
  EXPECT_FALSE(made.same_object(fn));
  EXPECT_EQ(made.name().u8(), "add");
  EXPECT_EQ(made.doc().u8(), "adds");
  EXPECT_TRUE(made.hasAnnotation(String("@tag")));
  EXPECT_EQ(made.parameterDefaults().length(), 1u);
  EXPECT_EQ(Integer(made(Any(5))).value(), 7);
  made.rename(String("other"));
  EXPECT_EQ(fn.name().u8(), "add");
  fn.setParameterDefaults(Any(List_Generic::create({})));
  EXPECT_EQ(fn.parameterDefaults().length(), 0u);
}

TEST(CppCallables, FromValueGivesTheValueItself) {
  I_Callable_Generic inner = typed(0, Integer::getType());
  CppCallable_Generic of_callable = CppCallable_Generic::fromValue(inner);
  EXPECT_TRUE(of_callable().same_object(inner));
  CppCallable_Generic of_number = CppCallable_Generic::fromValue(Any(42));
  EXPECT_EQ(Integer(of_number()).value(), 42);
  EXPECT_EQ(Integer(of_number(Any(1))).value(), 42);
  EXPECT_EQ(Integer(of_number.call_n(twelve_args, 11)).value(), 42);
}

TEST(CppCallables, CastTakesEveryCallableObject) {
  EXPECT_FALSE(CppCallable_Generic::cast(Any(Multimethod_Generic::make({}))).isNone());
  EXPECT_FALSE(CppCallable_Generic::cast(Any(ConstantCallable_Generic::make(Any(1)))).isNone());
  I_Callable_Generic fn = typed(0, Integer::getType());
  Computed_Generic computed = Computed_Generic::make(Any(fn));
  EXPECT_TRUE(Any(CppCallable_Generic::cast(computed)).same_object(fn));
  EXPECT_TRUE(CppCallable_Generic::cast(Any("text")).isNone());
  Any dead;
  {
    I_Callable_Generic gone = typed(0, Integer::getType());
    dead = weak_ref(gone);
  }
  EXPECT_TRUE(CppCallable_Generic::cast(dead).isNone());
  EXPECT_TRUE(accepts(CppCallable_Generic::getType(), fn));
  EXPECT_FALSE(accepts(CppCallable_Generic::getType(), Any(42)));
}

// ---- constant callables ---------------------------------------------------------------

TEST(ConstantCallables, AValueForUpToElevenArgumentsAndTheCountErrorAtTwelve) {
  ConstantCallable_Generic constant = ConstantCallable_Generic::make(Any(42));
  EXPECT_EQ(Integer(constant()).value(), 42);
  EXPECT_EQ(Integer(constant(Any("ignored"))).value(), 42);
  EXPECT_EQ(Integer(constant.call_n(twelve_args, 11)).value(), 42);
  EXPECT_EQ(message_of(constant.call_n(twelve_args, 12)).rfind("Unable to call function '", 0), 0u);
  EXPECT_EQ(Integer(constant.value()).value(), 42);
  EXPECT_EQ(constant.parameterCount(), 0);
  EXPECT_EQ(constant.requiredParameterCount(), 0);
  EXPECT_TRUE(constant.hasVariadicParameters());
  EXPECT_TRUE(constant.resultType() == Type(builtin_class_handle(builtin::INTEGER)));
  ConstantCallable_Generic of_none = ConstantCallable_Generic::make(None::value());
  EXPECT_TRUE(of_none.resultType() == Type(builtin_class_handle(builtin::NONE)));
  static Class_Generic const holder = define({Any("HoldsAConstant")});
  constant.setDeclaringContext(holder);
  EXPECT_EQ(constant.parameterCount(), 1) << "in a class it takes the instance";
}

TEST(ConstantCallables, CastAndTypesTellConstantsFromOtherCallables) {
  I_Callable_Generic closure = typed(0, Integer::getType(), Any(42));
  EXPECT_TRUE(ConstantCallable_Generic::cast(closure).isNone());
  EXPECT_FALSE(CppCallable_Generic::cast(closure).isNone());
  ConstantCallable_Generic constant = ConstantCallable_Generic::make(Any(42));
  Computed_Generic later = Computed_Generic::make(Any(constant));
  EXPECT_TRUE(Any(ConstantCallable_Generic::cast(later)).same_object(constant));

  Class_Generic of_integer = instantiated(ConstantCallable_Generic::getClass(), Integer::getType());
  Type type(of_integer);
  EXPECT_TRUE(type.matches(constant));
  EXPECT_FALSE(type.matches(ConstantCallable_Generic::make(Any("s"))));
  EXPECT_FALSE(type.matches(closure));
}

TEST(ConstantCallables, TheScriptClassMakesConstantsWithoutInit) {
  Class_Generic of_integer = instantiated(ConstantCallable_Generic::getClass(), Integer::getType());
  Any made = of_integer(Any(42));
  ASSERT_TRUE(made.is_kind(ObjectType::CALLABLE)) << message_of(made);
  EXPECT_EQ(Integer(I_Callable_Generic(made)()).value(), 42);
  Any list = List_Generic::create({Any(1)});
  ConstantCallable_Generic holding = ConstantCallable_Generic::make(list);
  Any deep = call_method(holding, "deepClone");
  ASSERT_TRUE(deep.is_kind(ObjectType::CALLABLE)) << message_of(deep);
  EXPECT_FALSE(deep.same_object(holding));
  EXPECT_TRUE(I_Callable_Generic(deep)().same_object(list));
}

TEST(ConstantCallables, EqualScalarsMakeTheSameFunction) {
  auto same = [](Any a, Any b) {
    return ConstantCallable_Generic::make(a).object()->is_same(*ConstantCallable_Generic::make(b).object());
  };
  EXPECT_TRUE(same(Any(1000), Any(1000)));
  EXPECT_FALSE(same(List_Generic::create({}), List_Generic::create({})));
  I_Callable_Generic closure = typed(0, Integer::getType(), Any(1000));
  EXPECT_FALSE(ConstantCallable_Generic::make(Any(1000)).object()->is_same(*closure.object()));
}

// ---- overload sets -----------------------------------------------------------------------

TEST(Multimethods, TheTypedClassMakesASetOfItsResultType) {
  Class_Generic of_integer = instantiated(Multimethod_Generic::getClass(), Integer::getType());
  Any made = of_integer();
  ASSERT_FALSE(Multimethod_Generic::cast(made).isNone()) << message_of(made);
  Multimethod_Generic mm(made);
  EXPECT_TRUE(mm.resultType() == Integer::getType());
  EXPECT_TRUE(is_none(call_method(mm, "addOverload", {typed(0, Integer::getType(), Any(0))})));
  EXPECT_TRUE(is_none(call_method(mm, "addOverload", {typed(1, Integer::getType())})));
  EXPECT_EQ(Integer(mm(Any(123))).value(), 123);
  EXPECT_EQ(Integer(mm()).value(), 0);
  Any refused = call_method(mm, "addOverload", {typed(0, String::getType())});
  EXPECT_EQ(message_of(refused).rfind("Return type of the function doesn't match: ", 0), 0u)
      << message_of(refused);
  EXPECT_EQ(mm.overloads().length(), 2u);
  EXPECT_EQ(message_of(call_method(mm, "addOverload", {Any(5)})).rfind("Expected argument of type", 0), 0u);
}

TEST(Multimethods, MakeAndCloneAndTheListOfOverloads) {
  Any make = Multimethod_Generic::getClass().definedMethod(meta_method_untyped("make"));
  ASSERT_TRUE(make.is_kind(ObjectType::CALLABLE));
  Multimethod_Generic empty{I_Callable_Generic(make)()};
  EXPECT_EQ(empty.overloads().length(), 0u);
  I_Callable_Generic f0 = typed(0, Integer::getType(), Any(0)), f1 = typed(1, Integer::getType());
  Multimethod_Generic both(I_Callable_Generic(make)(f0, f1));
  EXPECT_EQ(Integer(both(Any(123))).value(), 123);
  List_Generic listed = both.overloads();
  ASSERT_EQ(listed.length(), 2u);
  EXPECT_TRUE(listed.at(0).same_object(f0));
  Multimethod_Generic copy(call_method(both, "clone"));
  copy.addOverloadChecked(typed(2, Integer::getType()));
  EXPECT_EQ(both.overloads().length(), 2u);
  EXPECT_EQ(copy.overloads().length(), 3u);
  Multimethod_Generic outer = Multimethod_Generic::make({});
  outer.addOverloadChecked(both);
  EXPECT_EQ(outer.overloads().length(), 2u) << "a set adds its overloads, not itself";
}

TEST(Multimethods, CastAndIsNone) {
  Multimethod_Generic mm = Multimethod_Generic::make({});
  EXPECT_TRUE(Any(Multimethod_Generic::cast(Computed_Generic::make(Any(mm)))).same_object(mm));
  EXPECT_TRUE(Multimethod_Generic::cast(typed(0, Integer::getType())).isNone());
  Any expired;
  { expired = weak_ref(List_Generic::create({})); }
  EXPECT_TRUE(is_none(Any()));
  EXPECT_TRUE(is_none(None::value()));
  EXPECT_TRUE(is_none(expired));
  EXPECT_FALSE(is_none(Undefined()));
  EXPECT_FALSE(is_none(Any(0)));
  EXPECT_FALSE(is_none(Any("")));
}

TEST(Multimethods, AnEmptySetNamesItselfWhenNothingMatches) {
  Multimethod_Generic mm = Multimethod_Generic::create(Integer::getType());
  mm.rename(String("lonely"));
  EXPECT_EQ(message_of(mm()), "Unable to find matched overload for lonely with 0 argument(s).");
}

// An overload's signature that asks the same set while the set builds its
// dispatch data must not find the set locked.
TEST(Multimethods, AnOverloadsSignatureMayAskTheSetItself) {
  Multimethod_Generic mm = Multimethod_Generic::make({});
  std::atomic<int> asked{0};
  I_Callable_Generic plain = typed(1, Integer::getType());
  I_Callable_Generic producer = make_callable(0, [&](std::span<Any const>) -> Any {
    ++asked;
    static_cast<void>(mm.parameterCount());
    return Signature::fromString(String("( x: Integer ) -> Integer")).unwrap();
  });
  plain.object()->set_signature_stored_unsafe(producer);
  mm.addOverloadChecked(plain);
  mm.addOverloadChecked(typed(2, Integer::getType()));
  EXPECT_EQ(Integer(mm(Any(9))).value(), 9);
  EXPECT_GE(asked.load(), 1);
  plain.object()->set_signature_stored_unsafe(Any());  // the producer holds the set
}

// ---- signals -----------------------------------------------------------------------------

struct counting_slot {
  std::shared_ptr<std::vector<int>> seen = std::make_shared<std::vector<int>>();
  I_Callable<None> make(int parameters) const {
    auto log = seen;
    return I_Callable<None>(make_callable(parameters, [log](std::span<Any const> args) {
      log->push_back(static_cast<int>(args.size()));
      return Any();
    }));
  }
};

TEST(Signals, SlotsRunInOrderWithAsManyArgumentsAsTheyTake) {
  Signal signal;
  ASSERT_FALSE(Signal::cast(signal).isNone()) << message_of(signal);
  counting_slot log;
  I_Callable<None> one = log.make(1), three = log.make(3);
  EXPECT_TRUE(signal.connect(one).isNone());
  EXPECT_TRUE(signal.connect(three).isNone());
  EXPECT_TRUE(signal.connect(one).isNone());
  signal.emit({Any(1), Any(2)});
  EXPECT_EQ(*log.seen, (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(signal.disconnect(one));
  log.seen->clear();
  signal.emit({Any(1), Any(2)});
  EXPECT_EQ(*log.seen, (std::vector<int>{2, 1}));
  EXPECT_FALSE(signal.disconnect(log.make(1)));
  List_Generic copy = signal.connectedSlots();
  copy.append(one);
  EXPECT_EQ(signal.connectedSlots().length(), 2u);
  signal.disconnectAll();
  log.seen->clear();
  EXPECT_TRUE(signal.emit({}).is_kind(ObjectType::NONE));
  EXPECT_TRUE(log.seen->empty());
}

TEST(Signals, ASignatureRefusesSlotsThatDoNotMatch) {
  Union<Signature, Computed<Signature>, Error> parsed = Signature::fromString(String("( n: Integer )"));
  Signal typed_signal(parsed.unwrap());
  ASSERT_FALSE(Signal::cast(typed_signal).isNone()) << message_of(typed_signal);
  I_Callable<None> wrong(make_callable(3, [](std::span<Any const>) { return Any(); }));
  EXPECT_EQ(message_of(typed_signal.connect(wrong)), "The slot doesn't match to the signal's signature.");
  EXPECT_EQ(typed_signal.connectedSlots().length(), 0u);
  Signal plain;
  EXPECT_TRUE(plain.connect(wrong).isNone());
  EXPECT_EQ(plain.parameterCount(), 0);
  EXPECT_EQ(plain.requiredParameterCount(), 0);
  EXPECT_FALSE(plain.hasVariadicParameters());
  EXPECT_NE(Signature(property_of(plain, "signature")).toString().u8().find("args"), std::string::npos);
  plain.swap(typed_signal);
  EXPECT_EQ(typed_signal.connectedSlots().length(), 1u) << "a swap moves slots past the signature";
  EXPECT_EQ(plain.connectedSlots().length(), 0u);
}

TEST(Signals, AnUnreadableSignatureIsRefused) {
  Any made = Signal::getClass()(Any("( n: ((("));
  EXPECT_EQ(message_of(made).rfind("Unable to parse the signal's signature: ", 0), 0u) << message_of(made);
}

TEST(Signals, ASignalConnectedToItselfEmitsOnce) {
  Signal signal;
  counting_slot log;
  signal.connect(log.make(0));
  signal.connect(signal);
  signal.connect(log.make(0));
  signal.emit({});
  EXPECT_EQ(log.seen->size(), 2u);
  signal.disconnectAll();  // the signal holds itself
}

TEST(Signals, ChangesDuringAnEmissionCountFromTheNextOne) {
  Signal signal;
  counting_slot log;
  I_Callable<None> late = log.make(0);
  auto self_removing = std::make_shared<I_Callable<None>>();
  *self_removing =
      I_Callable<None>(make_callable(0, [signal, self_removing, late, log](std::span<Any const>) {
        log.seen->push_back(100);
        signal.disconnect(*self_removing);
        signal.connect(late);
        return Any();
      }));
  signal.connect(*self_removing);
  signal.emit({});
  EXPECT_EQ(*log.seen, (std::vector<int>{100}));
  signal.emit({});
  EXPECT_EQ(*log.seen, (std::vector<int>{100, 0}));
  signal.disconnectAll();
  *self_removing = I_Callable<None>();
}

}  // namespace
}  // namespace callable_classes_test
