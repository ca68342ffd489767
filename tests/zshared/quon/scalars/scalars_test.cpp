// Booleans, integers and floats as script values: truth, casts, the
// operators and conversions of their classes, and calling the classes.
#include "zshared/quon/core/scalars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/decimal.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace scalars_test {
namespace {

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

Any call_method(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

// What a result is, for a table: "I:5", "F:3.5", "NaN", "None", "B:TRUE",
// "S:text" or "E:message".
std::string shape(Any const& value) {
  if (value.empty() || value.is_kind(ObjectType::NONE)) return "None";
  if (value.is_kind(ObjectType::INTEGER)) return "I:" + std::to_string(Integer(value).value());
  if (value.is_kind(ObjectType::FLOAT)) {
    double d = Float(value).value();
    return std::isnan(d) ? "NaN" : "F:" + std::string(Float(value).toString().u8());
  }
  if (value.is_kind(ObjectType::BOOLEAN)) return Boolean(value).value() ? "B:TRUE" : "B:FALSE";
  if (value.is_kind(ObjectType::STRING)) return "S:" + std::string(String(value).u8());
  if (is_error_result(value)) return "E:" + message_of(value);
  return "?";
}

struct operator_row {
  char const* name;
  Any self;
  char const* method;
  Any other;
  char const* expected;
};

std::string row_name(::testing::TestParamInfo<operator_row> const& row) {
  return row.param.name;
}

class ScalarOperators : public ::testing::TestWithParam<operator_row> {};

Any computed_of(Any value) {
  return Computed_Generic::make(Computed_Generic::Policy::LAZY, make_constant_callable(std::move(value)));
}

TEST_P(ScalarOperators, GiveWhatTheOperandsViewDecides) {
  operator_row const& row = GetParam();
  EXPECT_EQ(shape(call_method(row.self, row.method, {row.other})), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Integers, ScalarOperators,
    ::testing::Values(operator_row{"AddIntegers", Any(2), "__add__", Any(3), "I:5"},
                      operator_row{"DivideToAFraction", Any(7), "__div__", Any(2), "F:3.5"},
                      operator_row{"DivideEvenly", Any(6), "__div__", Any(3), "I:2"},
                      operator_row{"DivideByZero", Any(5), "__div__", Any(0), "NaN"},
                      operator_row{"DivideByZeroFloat", Any(5), "__div__", Any(0.0), "NaN"},
                      operator_row{"DivideByNone", Any(5), "__div__", None::value(), "NaN"},
                      operator_row{"AddAFraction", Any(5), "__add__", Any(2.5), "F:7.5"},
                      operator_row{"MultiplyAnIntegralFloat", Any(5), "__mul__", Any(2.0), "I:10"},
                      operator_row{"AddNone", Any(5), "__add__", None::value(), "I:5"},
                      operator_row{"SubtractNone", Any(5), "__sub__", None::value(), "None"},
                      operator_row{"MultiplyNone", Any(5), "__mul__", None::value(), "None"},
                      operator_row{"AddTrue", Any(5), "__add__", Any(true), "I:6"},
                      operator_row{"MultiplyFalse", Any(5), "__mul__", Any(false), "I:0"},
                      operator_row{"DivideByTrue", Any(5), "__div__", Any(true), "I:5"},
                      operator_row{"DivideByFalse", Any(5), "__div__", Any(false), "NaN"},
                      operator_row{"AddANumberText", Any(5), "__add__", Any("2.5"), "F:7.5"},
                      operator_row{"AddAWordIsTrue", Any(5), "__add__", Any("x"), "I:6"},
                      operator_row{"SubtractAWordIsTrue", Any(5), "__sub__", Any("x"), "I:4"},
                      operator_row{"MultiplyAWord", Any(3), "__mul__", Any("ab"), "I:3"},
                      operator_row{"AddTheEmptyText", Any(5), "__add__", Any(""), "I:5"},
                      operator_row{"AddAComputed", Any(5), "__add__", computed_of(Any(4)), "I:9"},
                      // Exact beyond 2^53: a double would give ...992.
                      operator_row{"AddBeyondTwoToThe53", Any(1), "__add__", Any(9007199254740993LL),
                                   "I:9007199254740994"},
                      operator_row{"MultiplyBeyondTwoToThe53", Any(3), "__mul__", Any(3002399751580331LL),
                                   "I:9007199254740993"},
                      operator_row{"MinimumByMinusOneWraps", Any(std::numeric_limits<long long>::min()),
                                   "__div__", Any(-1), "I:-9223372036854775808"},
                      operator_row{"AddWraps", Any(std::numeric_limits<long long>::max()), "__add__", Any(1),
                                   "I:-9223372036854775808"}),
    row_name);

INSTANTIATE_TEST_SUITE_P(
    Floats, ScalarOperators,
    ::testing::Values(operator_row{"AddAnInteger", Any(1.5), "__add__", Any(2), "F:3.5"},
                      operator_row{"AddNone", Any(1.5), "__add__", None::value(), "F:1.5"},
                      operator_row{"SubtractNone", Any(1.5), "__sub__", None::value(), "F:1.5"},
                      operator_row{"MultiplyNone", Any(1.5), "__mul__", None::value(), "None"},
                      operator_row{"DivideByNone", Any(1.5), "__div__", None::value(), "NaN"},
                      operator_row{"DivideByZero", Any(3.0), "__div__", Any(0), "NaN"},
                      operator_row{"ZeroByZero", Any(0.0), "__div__", Any(0.0), "NaN"},
                      operator_row{"DivideByAnInteger", Any(3.0), "__div__", Any(2), "F:1.5"},
                      operator_row{"AddTrue", Any(1.5), "__add__", Any(true), "F:2.5"},
                      operator_row{"SubtractTrue", Any(1.5), "__sub__", Any(true), "F:.5"},
                      operator_row{"MultiplyFalse", Any(1.5), "__mul__", Any(false), "F:0"},
                      operator_row{"DivideByTrue", Any(1.5), "__div__", Any(true), "F:1.5"},
                      operator_row{"DivideByFalse", Any(1.5), "__div__", Any(false), "NaN"},
                      operator_row{"SubtractItself", Any(1.0), "__sub__", Any(1.0), "F:0"},
                      operator_row{"AddANumberText", Any(1.5), "__add__", Any("2.5"), "F:4"},
                      operator_row{"AddAWord", Any(1.5), "__add__", Any("x"), "F:2.5"},
                      operator_row{"AddTheEmptyText", Any(1.5), "__add__", Any(""), "F:1.5"}),
    row_name);

TEST(Floats, ZeroIsSharedAndTheTextHasNoExponent) {
  EXPECT_TRUE(Float(0.0).same_object(Float(-0.0)));
  EXPECT_FALSE(Float(std::nan("")).same_object(Float(std::nan(""))));
  EXPECT_TRUE(Any(1.0).get() != Float(1.0 - 1.0).get() || Float(1.0 - 1.0).same_object(Float(0.0)));
  struct row {
    double value;
    char const* text;
  };
  row const rows[] = {{1.5, "1.5"},
                      {2.0, "2"},
                      {0.5, ".5"},
                      {-0.5, "-0.5"},
                      {0.1, ".1"},
                      {1234567.891, "1234567.891"},
                      {0.0000015, ".000002"},
                      {1e-7, "0"},
                      {-1e-7, "-0"},
                      {1e20, "100000000000000000000"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(Float(r.value).toString().u8(), r.text);
  }
}

TEST(Floats, AnIntegerBecomesAFloatOnlyWhereItIsExact) {
  EXPECT_EQ(shape(Float::tryFromInteger(9007199254740991LL)), "F:9007199254740991");
  EXPECT_EQ(shape(Float::tryFromInteger(-9007199254740992LL)), "F:-9007199254740992");
  EXPECT_EQ(shape(Float::tryFromInteger(9007199254740992LL)),
            "E:Integer value is out of range for Float conversion.");
  EXPECT_EQ(shape(Float::tryFromInteger(-9007199254740993LL)),
            "E:Integer value is out of range for Float conversion.");
  EXPECT_TRUE(Any(Float::tryFromInteger(0)).same_object(Float(0.0)));
}

TEST(Floats, ConversionsAndSameness) {
  struct row {
    double value;
    builtin target;
    char const* expected;
  };
  row const rows[] = {{0.0, builtin::BOOLEAN, "B:FALSE"},
                      {-0.0, builtin::BOOLEAN, "B:FALSE"},
                      {std::nan(""), builtin::BOOLEAN, "B:TRUE"},
                      {0.25, builtin::BOOLEAN, "B:TRUE"},
                      {2.9, builtin::INTEGER, "I:2"},
                      {-2.9, builtin::INTEGER, "I:-2"},
                      {1e19, builtin::INTEGER, "E:Unsupported conversion"},
                      {std::nan(""), builtin::INTEGER, "E:Unsupported conversion"},
                      {3.0, builtin::STRING, "S:3"},
                      {3.0, builtin::FLOAT, "E:Unsupported conversion"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.expected);
    EXPECT_EQ(shape(call_method(Any(r.value), "__tryConvertTo__", {builtin_class_handle(r.target)})),
              r.expected);
  }
  EXPECT_EQ(shape(call_method(Any(1.5), "__isSame__", {Any(1.5)})), "B:TRUE");
  EXPECT_EQ(shape(call_method(Any(std::nan("")), "__isSame__", {Any(std::nan(""))})), "B:FALSE");
  EXPECT_EQ(shape(call_method(Any(2.0), "__isSame__", {Any(2)})), "B:FALSE");
  EXPECT_EQ(shape(call_method(Any(0.0), "__isSame__", {Any(-0.0)})), "B:TRUE");
}

TEST(Integers, ConversionsSamenessAndParsing) {
  Class_Generic const& integer = Integer::getClass();
  EXPECT_EQ(shape(call_method(Any(0), "__tryConvertTo__", {Boolean::getClass()})), "B:FALSE");
  EXPECT_EQ(shape(call_method(Any(-1), "__tryConvertTo__", {Boolean::getClass()})), "B:TRUE");
  EXPECT_EQ(shape(call_method(Any(42), "__tryConvertTo__", {builtin_class_handle(builtin::STRING)})), "S:42");
  EXPECT_EQ(shape(call_method(Any(42), "__tryConvertTo__", {Float::getClass()})), "F:42");
  EXPECT_EQ(shape(call_method(Any(42), "__tryConvertTo__", {integer})), "E:Unsupported conversion");
  EXPECT_EQ(shape(call_method(Any(3), "__isSame__", {Any(3)})), "B:TRUE");
  EXPECT_EQ(shape(call_method(Any(3), "__isSame__", {Any(3.0)})), "B:FALSE");
  EXPECT_EQ(shape(call_method(Any(3), "__isSame__", {computed_of(Any(3))})), "B:TRUE");
  Any try_from = integer.definedMethod(meta_method_untyped("__tryFrom__"));
  ASSERT_TRUE(try_from.is_kind(ObjectType::CALLABLE));
  EXPECT_EQ(shape(I_Callable_Generic(try_from)(Any("42"), integer)), "I:42");
  EXPECT_EQ(shape(I_Callable_Generic(try_from)(Any(" -7"), integer)), "I:-7");
  for (Any refused : {Any("abc"), Any(""), Any(42.0)})
    EXPECT_EQ(shape(I_Callable_Generic(try_from)(refused, integer)), "None");
  EXPECT_EQ(Integer(Any()).toString().u8(), "0");
  EXPECT_TRUE(Integer(255).same_object(Integer(255)));
  EXPECT_FALSE(Integer(256).same_object(Integer(256)));
  EXPECT_FALSE(Integer(-129).same_object(Integer(-129)));
}

TEST(ScalarClasses, CallingAClassMakesOrConvertsItsValue) {
  EXPECT_EQ(shape(Integer::getClass()()), "I:0");
  EXPECT_EQ(shape(Integer::getClass()(Any(7))), "I:7");
  EXPECT_EQ(shape(Integer::getClass()(Any(true))), "I:1");
  EXPECT_EQ(shape(Integer::getClass()(List_Generic::create({}))).rfind("E:Invalid argument: ", 0), 0u);
  EXPECT_EQ(shape(Float::getClass()()), "F:0");
  EXPECT_TRUE(Float::getClass()().same_object(Float(0.0)));
  EXPECT_EQ(shape(Float::getClass()(Any(2))), "F:2");
  EXPECT_EQ(shape(Float::getClass()(List_Generic::create({}))).rfind("E:Invalid argument: ", 0), 0u);
  EXPECT_EQ(shape(Boolean::getClass()()), "B:FALSE");
  EXPECT_EQ(shape(Boolean::getClass()(Any(""))), "B:FALSE");
  EXPECT_EQ(shape(Boolean::getClass()(Any("FALSE"))), "B:TRUE");
  EXPECT_EQ(shape(Boolean::getClass()(Any(1), Any(2))),
            "E:Unable to find matched overload for  with 2 argument(s).");
  for (Class_Generic const* parent : {&Float::getClass(), &Boolean::getClass()}) {
    SCOPED_TRACE(std::string(parent->name().u8()));
    Union<Class_Generic, Error> derived =
        defclass(List_Generic(list_of({Any("FromAFinal"), list_of({Any(9), *parent})})));
    EXPECT_TRUE(derived.isError());
  }
}

TEST(Booleans, EveryValueHasATruth) {
  Class_Generic plain = define({Any("TruthPlain")});
  auto with_convert = [](Any answer) {
    I_Callable_Generic convert = make_callable(2, [answer](std::span<Any const>) { return answer; });
    convert.object()->rename(String("__tryConvertTo__"));
    I_Callable_Generic empty = make_callable(1, [](std::span<Any const>) { return Any(true); });
    return define({Any("TruthConverting"), list_of({Any(18), convert}),
                   list_of({Any(27), pair_of(Any("__isEmpty__"), Property::create(empty))})})();
  };
  auto with_empty = [](Any answer) {
    I_Callable_Generic empty = make_callable(1, [answer](std::span<Any const>) { return answer; });
    return define(
        {Any("TruthEmptiness"), list_of({Any(27), pair_of(Any("__isEmpty__"), Property::create(empty))})})();
  };
  Any expired;
  { expired = weak_ref(List_Generic::create({})); }
  struct row {
    char const* name;
    Any value;
    bool truth;
  };
  row const rows[] = {
      {"Zero", Any(0), false},
      {"MinusOne", Any(-1), true},
      {"ZeroFloat", Any(0.0), false},
      {"NegativeZero", Any(-0.0), false},
      {"NaN", Any(std::nan("")), true},
      {"EmptyText", Any(""), false},
      {"Blank", Any(" "), true},
      {"EmptyList", List_Generic::create({}), false},
      {"OneItemList", List_Generic::create({Any(1)}), true},
      {"EmptyBytes", ByteArray(), false},
      {"Bytes", ByteArray("a", 1), true},
      {"None", None::value(), false},
      {"Undefined", Undefined(), false},
      {"Nothing", Any(), false},
      {"AnError", Error(String("x")), false},
      {"AFunction", make_callable(0, [](std::span<Any const>) { return Any(); }), true},
      {"AClass", plain, true},
      {"AMultimethod", Multimethod_Generic::make({}), true},
      {"AComputedZero", computed_of(Any(0)), false},
      {"AnExpiredWeakReference", expired, false},
      {"ConvertsToTrueThoughEmpty", with_convert(Any(true)), true},
      {"ConvertsToAnIntegerIsJudgedByEmptiness", with_convert(Any(5)), false},
      {"NeitherIsTrue", plain(), true},
      {"EmptinessIsAnInteger", with_empty(Any(3)), false},
      {"EmptinessIsFalse", with_empty(Any(false)), true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Boolean::from(r.value).value(), r.truth);
  }
}

TEST(Booleans, OperatorsConversionsAndArguments) {
  Any yes(true), no(false);
  EXPECT_EQ(shape(call_method(yes, "__xor__", {yes})), "B:FALSE");
  EXPECT_EQ(shape(call_method(no, "__not__")), "B:TRUE");
  EXPECT_EQ(shape(call_method(yes, "__and__", {no})), "B:FALSE");
  EXPECT_EQ(shape(call_method(no, "__or__", {yes})), "B:TRUE");
  EXPECT_EQ(shape(call_method(yes, "__tryConvertTo__", {builtin_class_handle(builtin::STRING)})), "S:TRUE");
  EXPECT_EQ(shape(call_method(no, "__tryConvertTo__", {Integer::getClass()})), "I:0");
  EXPECT_EQ(shape(call_method(yes, "__tryConvertTo__", {Float::getClass()})), "F:1");
  EXPECT_EQ(shape(call_method(yes, "__tryConvertTo__", {Decimal::getClass()})), "E:Unsupported conversion");
  I_Callable_Generic takes_boolean = make_closure(
      +[](bool b) { return b; }, String("takes"));
  EXPECT_EQ(shape(takes_boolean(Any(5))), "B:TRUE");
  EXPECT_EQ(shape(takes_boolean(Error(String("passed on")))), "E:passed on");
}

TEST(Decimals, TheOrderHeedsTheSign) {
  struct row {
    Any a;
    Any b;
    int expected;
  };
  row const rows[] = {{Decimal(int64_t(-5)), Decimal(int64_t(3)), -1},
                      {Decimal(int64_t(3)), Decimal(int64_t(-5)), 1},
                      {Decimal(int64_t(-10)), Decimal(int64_t(-9)), -1},
                      {Decimal(-0.5), Decimal(0.25), -1},
                      {Decimal(0.5), Decimal(int64_t(0)), 1},
                      {Decimal(-0.5), Decimal(-0.25), -1},
                      {Decimal(-0.0), Decimal(int64_t(0)), 0},
                      {Decimal(int64_t(10)), Decimal(int64_t(9)), 1}};
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(Decimal(r.a).toString().u8()) + " vs " +
                 std::string(Decimal(r.b).toString().u8()));
    Any order = call_method(r.a, "__compare__", {r.b});
    ASSERT_TRUE(order.is_kind(ObjectType::INTEGER)) << message_of(order);
    EXPECT_EQ(Integer(order).value(), r.expected);
  }
}

// The built-in value classes show their documentation, which their member
// bindings (extensions) cannot set.
TEST(ScalarClasses, ShowTheirDocumentationAndNativeName) {
  struct row {
    char const* name;
    Class_Generic const& cls;
    char const* starts;
    char const* native;  // the "@cppNativeName" annotation; nullptr for none
  };
  row const rows[] = {
      {"Boolean", Boolean::getClass(), "Boolean type with two values: TRUE or FALSE.", "bool"},
      {"Integer", Integer::getClass(), "\n            64-bit signed integer.", "int64_t"},
      {"Float", Float::getClass(), "Primitive type to manage floating point numbers.", "double"},
      {"String", String::getClass(), "The 'String' class represents character strings.", "std::string"},
      {"ByteArray", ByteArray::getClass(), "A sequence of bytes, which may or may not be null-terminated.",
       nullptr},
      {"None", None::getClass(), "No object.", nullptr},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(std::string(r.cls.doc().u8()).rfind(r.starts, 0), 0u) << r.cls.doc().u8();
    Any native = unwrap(r.cls.annotationValue(String("@cppNativeName")));
    if (!r.native) {
      EXPECT_FALSE(native.is_kind(ObjectType::STRING));
      continue;
    }
    ASSERT_TRUE(native.is_kind(ObjectType::STRING));
    EXPECT_EQ(String(native).u8(), r.native);
  }
}

}  // namespace
}  // namespace scalars_test
