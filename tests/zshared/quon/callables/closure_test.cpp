#include <gtest/gtest.h>

#include <stdexcept>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/builtin_classes.h"

using namespace quon;
using namespace quon::internal;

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

}  // namespace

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
  EXPECT_EQ(message(fn(Any("a"), Any("b"))), "Expected argument of type 'Integer' but got 'b' instead.\n");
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
}

TEST(NativeClosures, AMethodClosureTakesTheInstanceFirst) {
  I_Callable_Generic value = make_method_closure(&Integer::value, String("value"));
  EXPECT_EQ(value.parameterCount(), 1);
  EXPECT_EQ(Integer(value(Any(41))).value(), 41);
  EXPECT_TRUE(value.object()->is_method_pointer());

  I_Callable_Generic length = make_method_closure(&String::length, String("length"));
  EXPECT_EQ(Integer(length(Any("abc"))).value(), 3);
  EXPECT_TRUE(length.resultType() == Integer::getType());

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

TEST(NativeClosures, MethodClosuresOverOneMemberAreTheSameAndClonesKeepIt) {
  I_Callable_Generic a = make_method_closure(&Integer::value, String("value"));
  I_Callable_Generic b = make_method_closure(&Integer::value, String("value"));
  I_Callable_Generic other = make_method_closure(&String::length, String("length"));
  EXPECT_TRUE(a.object()->is_same(*b.object()));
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
