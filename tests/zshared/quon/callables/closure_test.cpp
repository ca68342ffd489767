#include <gtest/gtest.h>

#include <stdexcept>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/builtin_classes.h"

using namespace quon;
using namespace quon::internal;

namespace closure_test {
namespace {

String repeat(String text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text.u8();
  return String(std::string_view(out));
}

int64_t fails(int64_t) {
  throw std::runtime_error("native failure");
}

std::string message(Any const& result) {
  Error error = Error::cast(result);
  return error.hasError() ? std::string(error.message().u8()) : std::string();
}

// A handle whose member is not const: the instance is taken by value.
class Counter : public Integer {
 public:
  explicit Counter(Any v) noexcept : Integer(std::move(v)) {}
  int64_t plus(int64_t step) { return value() + step; }
  static Union<Counter, None> cast(Any const& v) {
    return v.is_kind(ObjectType::INTEGER) ? Union<Counter, None>(v) : Union<Counter, None>();
  }
  static Type const& getType() { return Integer::getType(); }
};

TEST(NativeClosures, ConvertArgumentsAndBoxTheResult) {
  I_Callable_Generic fn = make_closure(&repeat, String("repeat"));
  EXPECT_EQ(fn.parameterCount(), 2);
  EXPECT_EQ(String(fn(Any("ab"), Any(2))).u8(), "abab");
  EXPECT_TRUE(fn.resultType() == String::getType());
}

TEST(NativeClosures, AValueThatDoesNotConvertIsABadArgument) {
  I_Callable_Generic fn = make_closure(&repeat, String("repeat"));
  Any result = fn(Any(5), Any(2));
  EXPECT_EQ(message(result), "Expected argument of type 'String' but got '5' instead.\n");
  EXPECT_TRUE(kind_of(result, builtin_class_handle(builtin::BAD_ARGUMENT)));
  EXPECT_EQ(message(fn(Any("a"), Any("b"))), "Expected argument of type 'Int32' but got 'b' instead.\n");
  EXPECT_EQ(message(fn(Any(5), Any("b"))), "Expected argument of type 'Int32' but got 'b' instead.\n")
      << "the last argument is converted first, so the rightmost unsuitable one is named";
}

TEST(NativeClosures, AnErrorArgumentIsTheResultUnwrapped) {
  I_Callable_Generic fn = make_closure(&repeat, String("repeat"));
  Error given(String("given"));
  EXPECT_TRUE(fn(given, Any(1)).same_object(given));
}

TEST(NativeClosures, ANativeExceptionBecomesTheErrorResult) {
  I_Callable_Generic fn = make_closure(&fails, String("fails"));
  EXPECT_EQ(message(fn(Any(1))), "native failure");
}

TEST(NativeClosures, ClosuresOverOneFunctionAreTheSame) {
  I_Callable_Generic a = make_closure(&repeat, String("repeat"));
  I_Callable_Generic b = make_closure(&repeat, String("repeat"));
  EXPECT_TRUE(a.object()->is_same(*b.object()));
  I_Callable_Generic lambda =
      make_closure_of<int64_t, int64_t>([](int64_t v) { return v + 1; }, String("inc"));
  EXPECT_EQ(Integer(lambda(Any(4))).value(), 5);
  EXPECT_FALSE(lambda.object()->is_same(*a.object()));
  EXPECT_FALSE(lambda.object()->is_same(*lambda.object()));
}

TEST(NativeClosures, AMethodClosureTakesTheInstanceFirst) {
  I_Callable_Generic value = make_method_closure(&Integer::value, String("value"));
  EXPECT_EQ(value.parameterCount(), 1);
  EXPECT_EQ(Integer(value(Any(41))).value(), 41);
  EXPECT_TRUE(value.object()->is_method_pointer());

  I_Callable_Generic length = make_method_closure(&String::length, String("length"));
  EXPECT_EQ(Integer(length(Any("abc"))).value(), 3);
  EXPECT_TRUE(length.resultType() == Int32::getType()) << "an int result is an Int32";

  auto conforms = static_cast<bool (Type::*)(Type const&) const>(&Type::conformsTo);
  I_Callable_Generic fits = make_method_closure(conforms, String("conformsTo"));
  EXPECT_EQ(fits.parameterCount(), 2);
  EXPECT_TRUE(Boolean(fits(Any(Integer::getType()), Any(Integer::getType()))).value());
}

TEST(NativeClosures, AMethodClosureRefusesAnInstanceOfAnotherClass) {
  I_Callable_Generic value = make_method_closure(&Integer::value, String("value"));
  EXPECT_EQ(message(value(Any("x"))), "Expected argument of type 'Integer' but got 'x' instead.\n");
  auto conforms = static_cast<bool (Type::*)(Type const&) const>(&Type::conformsTo);
  I_Callable_Generic fits = make_method_closure(conforms, String("conformsTo"));
  EXPECT_FALSE(message(fits(Any(Integer::getType()), Any(7))).empty());
}

TEST(NativeClosures, MethodClosuresAreNeverTheSameAndClonesStillCall) {
  I_Callable_Generic a = make_method_closure(&Integer::value, String("value"));
  I_Callable_Generic b = make_method_closure(&Integer::value, String("value"));
  I_Callable_Generic other = make_method_closure(&String::length, String("length"));
  EXPECT_FALSE(a.object()->is_same(*b.object()));
  EXPECT_FALSE(a.object()->is_same(*a.object()));
  EXPECT_FALSE(a.object()->is_same(*other.object()));
  I_Callable_Generic copy(Any(instance_ptr{a.object()->clone()}));
  EXPECT_TRUE(copy.object()->is_method_pointer());
  EXPECT_EQ(Integer(copy(Any(5))).value(), 5);
  EXPECT_EQ(std::string(copy.name().u8()), "value");
}

TEST(NativeClosures, MethodAdaptersTellConstAndNoexcept) {
  function_from_method_const_noexcept<int64_t, Integer> value(&Integer::value);
  EXPECT_TRUE(value.is_const());
  EXPECT_TRUE(value.is_noexcept());
  function_from_method_const<int, String> length(&String::length);
  EXPECT_TRUE(length.is_const());
  EXPECT_FALSE(length.is_noexcept());
  function_from_method<int64_t, Counter, int64_t> plus(&Counter::plus);
  EXPECT_FALSE(plus.is_const());
  EXPECT_FALSE(plus.is_noexcept());
}

TEST(NativeClosures, AMethodClosureOverANonConstMember) {
  I_Callable_Generic plus = make_method_closure(&Counter::plus, String("plus"));
  EXPECT_EQ(plus.parameterCount(), 2);
  EXPECT_EQ(Integer(plus(Any(40), Any(2))).value(), 42);
  EXPECT_EQ(message(plus(Any("x"), Any(2))), "Expected argument of type 'Integer' but got 'x' instead.\n");
}

// The class's name and how many values followed it.
String describe_call(Class_Generic cls, Ellipsis_Generic rest) {
  std::string out = std::string(cls.name().u8()) + ":" + std::to_string(rest.length());
  for (unsigned i = 0; i < rest.length(); ++i) out += "," + std::string(display(rest.at(i)).u8());
  return String(std::string_view(out));
}

int64_t count_rest(Ellipsis_Generic rest) {
  return rest.length();
}

int64_t twice(int64_t v) {
  return 2 * v;
}

TEST(NativeClosures, AVariadicClosureGathersTheRestIntoAPack) {
  Class_Generic alpha = quon::testing::kept_class("VariadicAlpha");
  I_Callable_Generic fn = make_closure(&describe_call, String("call"));
  EXPECT_TRUE(fn.hasVariadicParameters());
  EXPECT_EQ(fn.parameterCount(), 2);
  EXPECT_EQ(String(fn(alpha, Any(1), Any("two"))).u8(), "VariadicAlpha:2,1,'two'");
  EXPECT_EQ(String(fn(alpha)).u8(), "VariadicAlpha:0");
  std::vector<Any> eleven(11, Any(3));
  eleven[0] = alpha;
  EXPECT_EQ(String(fn.object()->call_with(eleven.data(), 11)).u8().substr(0, 17), "VariadicAlpha:10,");
  EXPECT_EQ(message(fn()).substr(0, 24), "Unable to call function ");
  EXPECT_NE(message(fn()).find("with 0 arguments"), std::string::npos) << message(fn());
  // The fixed parameter is converted like any other.
  EXPECT_EQ(message(fn(Any(5), Any(1))).substr(0, 27), "Expected argument of type '");
}

TEST(NativeClosures, AVariadicClosureTakesMissingFixedValuesFromItsDefaults) {
  Class_Generic alpha = quon::testing::kept_class("VariadicAlpha2");
  Class_Generic beta = quon::testing::kept_class("VariadicBeta");
  I_Callable_Generic fn = make_closure(&describe_call, String("call"));
  fn.object()->set_defaults(std::vector<Any>{beta});
  EXPECT_EQ(String(fn()).u8(), "VariadicBeta:0");
  EXPECT_EQ(String(fn(alpha, Any(1))).u8(), "VariadicAlpha2:1,1");

  I_Callable_Generic only_pack = make_closure(&count_rest, String("count"));
  EXPECT_EQ(only_pack.parameterCount(), 1);
  EXPECT_EQ(Integer(only_pack()).value(), 0);
  std::vector<Any> twelve(12, Any(1));
  EXPECT_EQ(Integer(only_pack.object()->call_with(twelve.data(), 12)).value(), 12);
}

TEST(NativeClosures, AsPointerGivesTheStoredFunction) {
  I_Callable_Generic plain = make_closure(&twice, String("twice"));
  EXPECT_EQ(plain.object()->as_pointer(), reinterpret_cast<void*>(&twice));
  I_Callable_Generic lambda = make_closure_of<int64_t, int64_t>([](int64_t v) { return v; }, String("id"));
  EXPECT_NE(lambda.object()->as_pointer(), nullptr);
  I_Callable_Generic copy(Any(instance_ptr{lambda.object()->clone()}));
  EXPECT_NE(copy.object()->as_pointer(), lambda.object()->as_pointer());  // the clone holds its own copy
  I_Callable_Generic method = make_method_closure(&Integer::value, String("value"));
  EXPECT_NE(method.object()->as_pointer(), nullptr);
  EXPECT_EQ(make_constant_callable(Any(1)).object()->as_pointer(), nullptr);
}

TEST(NativeClosures, AMethodClosureBuiltInTheCallersMemory) {
  closure_place<method_closure_t<decltype(&Integer::value)>> place;
  {
    I_Callable_Generic value = make_method_closure_at(place, &Integer::value, String("value"));
    EXPECT_EQ(static_cast<void*>(value.get()), static_cast<void*>(place.bytes));
    EXPECT_TRUE(value.object()->is_method_pointer());
    EXPECT_EQ(Integer(value(Any(12))).value(), 12);
    EXPECT_EQ(message(value(Any("x"))), "Expected argument of type 'Integer' but got 'x' instead.\n");
    WeakRef_Generic weak = weak_ref(value);
    EXPECT_FALSE(weak.lock().empty());
    value = I_Callable_Generic();
    // Destroyed with its last handle; the memory stays the caller's.
    EXPECT_TRUE(weak.lock().empty());
  }
  // The same memory takes a new closure once the old one is gone.
  I_Callable_Generic again = make_method_closure_at(place, &Integer::value, String("again"));
  EXPECT_EQ(Integer(again(Any(3))).value(), 3);
}

}  // namespace
}  // namespace closure_test
